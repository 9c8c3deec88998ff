#pragma once

// The program run as its own process, for the tests of its command line.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/file_io.h"
#include "tests/support/engine_fixture.h"

extern char** environ;

namespace porrel::testing {

struct Outcome {
  int status = -1;  // the exit status; -1 when it did not exit by itself
  std::string out, err;

  std::vector<std::string> errLines() const {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

class PorrelTest : public porrel::testing::EngineTest {
 protected:
  using Clock = std::chrono::steady_clock;

  // Starts the program with these arguments, its data folder in the test's own.
  pid_t Start(std::vector<std::string> args) const {
    // Made before the program starts, so that its standard error can be watched from the first.
    std::ofstream(out()).flush();
    std::ofstream(err()).flush();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out().c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err().c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::string_view(*e).rfind("XDG_DATA_HOME=", 0) != 0) env.emplace_back(*e);
    env.push_back("XDG_DATA_HOME=" + (dataDir() / "data").string());
    args.insert(args.begin(), PORREL_PROGRAM);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, PORREL_PROGRAM, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(rc, 0) << "could not start " << PORREL_PROGRAM;
    return rc == 0 ? pid : -1;
  }

  // Waits for the program to end (at most a minute: sanitized start-up is slow, and a hang is
  // a failure) and gives what it did.
  Outcome Finish(pid_t pid) const {
    Outcome outcome;
    if (pid <= 0) return outcome;
    // Waits on the child's process descriptor, which becomes readable when it exits.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    pollfd exited{fd, POLLIN, 0};
    if (fd < 0 || ::poll(&exited, 1, 60'000) != 1) {
      kill(pid, SIGKILL);
      ADD_FAILURE() << "the program did not end";
    }
    if (fd >= 0) ::close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    outcome.out = engine::ReadFileBytes(out()).value_or("");
    outcome.err = engine::ReadFileBytes(err()).value_or("");
    return outcome;
  }

  Outcome Run(std::vector<std::string> args) const { return Finish(Start(std::move(args))); }

  // Whether the program wrote the text to standard error within a minute: looked for again each
  // time the file is written to.
  bool Said(const std::string& text) const {
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, err().c_str(), IN_MODIFY) < 0) {
      if (watch >= 0) ::close(watch);
      return false;
    }
    const auto deadline = Clock::now() + std::chrono::minutes(1);
    bool said = false;
    while (!(said = engine::ReadFileBytes(err()).value_or("").find(text) != std::string::npos)) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd written{watch, POLLIN, 0};
      if (left <= 0 || ::poll(&written, 1, static_cast<int>(left)) != 1) break;
      char events[4096];
      [[maybe_unused]] const ssize_t n = ::read(watch, events, sizeof events);
    }
    ::close(watch);
    return said;
  }

  std::filesystem::path out() const { return dataDir() / "stdout.txt"; }
  std::filesystem::path err() const { return dataDir() / "stderr.txt"; }
  std::string settings() const { return (dataDir() / "settings.json").string(); }
};

}  // namespace porrel::testing
