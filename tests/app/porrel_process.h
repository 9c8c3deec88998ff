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
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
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

// The program run with --control: commands go to its standard input, and each answer line
// comes back from its standard output, through pipes of the test's own.
class Controlled {
 public:
  using Json = nlohmann::json;
  using Clock = std::chrono::steady_clock;

  Controlled(pid_t pid, int commands, int answers)
      : pid_(pid), commands_(commands), answers_(answers) {}
  Controlled(Controlled&& other) noexcept
      : pid_(std::exchange(other.pid_, -1)),
        commands_(std::exchange(other.commands_, -1)),
        answers_(std::exchange(other.answers_, -1)),
        buffered_(std::move(other.buffered_)) {}
  Controlled& operator=(Controlled&&) = delete;
  // A program still running is killed: a failed test leaves none behind.
  ~Controlled() {
    CloseInput();
    if (answers_ >= 0) ::close(answers_);
    if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  pid_t pid() const { return pid_; }
  // The end of the program's input.
  void CloseInput() {
    if (commands_ >= 0) ::close(commands_);
    commands_ = -1;
  }

  // Sends the line and gives its answer; none, with a failure, when no whole line of JSON
  // comes within the limit.
  std::optional<Json> Ask(const std::string& command,
                          std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const std::string line = command + "\n";
    for (size_t sent = 0; sent < line.size();) {
      const ssize_t n = ::write(commands_, line.data() + sent, line.size() - sent);
      if (n <= 0) {
        ADD_FAILURE() << "cannot send \"" << command << "\"";
        return std::nullopt;
      }
      sent += static_cast<size_t>(n);
    }
    const std::optional<std::string> answer = ReadLine(limit);
    if (!answer) {
      ADD_FAILURE() << "no answer to \"" << command << "\"";
      return std::nullopt;
    }
    Json json = Json::parse(*answer, nullptr, false);
    if (json.is_discarded()) {
      ADD_FAILURE() << "the answer to \"" << command << "\" is not JSON: " << *answer;
      return std::nullopt;
    }
    return json;
  }

  // Asks for the objects again each frame until the answer satisfies the predicate; the last
  // answer, or none with a failure when the limit passes first.
  std::optional<Json> WaitFor(const std::function<bool(const Json&)>& satisfied,
                              std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const Clock::time_point deadline = Clock::now() + limit;
    std::optional<Json> last;
    while (Clock::now() < deadline) {
      last = Ask("objects",
                 std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
      if (!last) return std::nullopt;
      if (satisfied(*last)) return last;
    }
    ADD_FAILURE() << "the objects never came to what was waited for; the last answer: "
                  << (last ? last->dump() : "none");
    return std::nullopt;
  }

  // The object of that name in an objects answer, or null.
  static const Json* Find(const Json& objects, const std::string& name) {
    const auto list = objects.find("objects");
    if (list == objects.end() || !list->is_array()) return nullptr;
    for (const Json& object : *list)
      if (object.value("name", "") == name) return &object;
    return nullptr;
  }

 private:
  std::optional<std::string> ReadLine(std::chrono::milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    for (size_t end; (end = buffered_.find('\n')) == std::string::npos;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd readable{answers_, POLLIN, 0};
      if (left <= 0 || ::poll(&readable, 1, static_cast<int>(left)) != 1) return std::nullopt;
      char chunk[4096];
      const ssize_t n = ::read(answers_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;  // the program ended
      buffered_.append(chunk, static_cast<size_t>(n));
    }
    const size_t end = buffered_.find('\n');
    std::string line = buffered_.substr(0, end);
    buffered_.erase(0, end + 1);
    return line;
  }

  pid_t pid_;
  int commands_, answers_;
  std::string buffered_;
};

class PorrelTest : public porrel::testing::EngineTest {
 protected:
  using Clock = std::chrono::steady_clock;

  // Starts the program with these arguments, its data folder in the test's own; standard
  // input and output on the descriptors given, else from nothing and into out().
  pid_t Start(std::vector<std::string> args, int input = -1, int output = -1) const {
    // Made before the program starts, so that its standard error can be watched from the first.
    std::ofstream(out()).flush();
    std::ofstream(err()).flush();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0) posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    if (output >= 0)
      posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    else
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

  // Ends the program with quit; it exits by itself, cleanly.
  void Quit(Controlled& program) const {
    const std::optional<Controlled::Json> answer = program.Ask("quit");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->value("quit", false), true) << answer->dump();
    EXPECT_GT(answer->value("frame", 0), 0);
    const Outcome run = Finish(program.pid());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("[error]"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
  }

  // Starts the program with --control and these arguments.
  Controlled StartControlled(std::vector<std::string> args) const {
    // A program that has ended must fail the test's writes, not end the test.
    ::signal(SIGPIPE, SIG_IGN);
    int commands[2], answers[2];
    EXPECT_EQ(::pipe2(commands, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(answers, O_CLOEXEC), 0);
    args.insert(args.begin(), "--control");
    const pid_t pid = Start(std::move(args), commands[0], answers[1]);
    ::close(commands[0]);
    ::close(answers[1]);
    return Controlled(pid, commands[1], answers[0]);
  }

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
