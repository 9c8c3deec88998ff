/*
 * Runs a test server script as a child process and learns its port from the first line it prints.
 * The constructor ties the child's stdin and stdout to two pipes, spawns the interpreter and waits
 * for that line. Stop closes the stdin pipe as the request to end, waits for the exit and kills
 * the child if it takes too long. The constructor's failure paths use Stop as well, and it resets
 * what it has released, so a second call does nothing.
 */
#include "tests/support/script_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

#include "engine/core/dispatcher.h"
#include "engine/net/web_request.h"
#include "tests/support/engine_fixture.h"

extern char** environ;

namespace porrel::testing {
namespace {

using Clock = std::chrono::steady_clock;
// Generous: a busy machine starts Python and its web framework slowly.
constexpr auto kStartLimit = std::chrono::seconds(30);
constexpr auto kStopLimit = std::chrono::seconds(3);

// Reads up to the first line break; empty when the deadline passes or the pipe ends first.
std::string ReadLine(int fd, Clock::time_point deadline) {
  std::string line;
  while (Clock::now() < deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd, POLLIN, 0};
    // A timeout and an interruption by a signal both go back to the loop's check of the clock. The
    // wait is at least 1 ms, so a remainder rounded down to 0 does not spin.
    if (poll(&p, 1, static_cast<int>(std::max<int64_t>(left, 1))) <= 0) continue;
    char c = 0;
    // Reads single bytes so that nothing after the line break is taken from the pipe.
    const ssize_t n = read(fd, &c, 1);
    if (n <= 0) return {};
    if (c == '\n') return line;
    line.push_back(c);
  }
  return {};
}

}  // namespace

std::filesystem::path ServerScript(const std::string& name) {
  return SourceDir() / "tests" / "servers" / name;
}

namespace {
// A test with a server waits between frames for the network too.
bool WaitForTrafficOrPosts(std::chrono::milliseconds slice) {
  return engine::WebRequest::WaitForTraffic(slice) || engine::Dispatcher::WaitForPost(slice);
}
}  // namespace

ScriptServer::ScriptServer(const std::string& script, std::vector<std::string> args) {
  EngineTest::SetPeerWait(&WaitForTrafficOrPosts);
  int in[2], out[2];
  // Close-on-exec keeps the parent's pipe ends out of the child. If the child inherited the write
  // end of its own stdin, closing it in Stop would never show up as end of file. The copies made
  // by dup2 on descriptors 0 and 1 stay open.
  if (pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);

  const bool node = std::filesystem::path(script).extension() == ".js";
  std::vector<std::string> words = {node ? "node" : "python3", node ? "--no-warnings" : "-B",
                                    script, "--stop-on-stdin-close"};
  words.insert(words.end(), args.begin(), args.end());
  // Points into the strings of `words`, which must not change until the spawn is done.
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const int rc = posix_spawnp(&pid_, words[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The child has its own copies of these ends. If the parent kept out[1] open, a script that died
  // early would not end the pipe, and ReadLine would wait for the full limit.
  close(in[0]);
  close(out[1]);
  stdinFd_ = in[1];
  stdoutFd_ = out[0];
  if (rc != 0) {
    // No process was started, so Stop must only close the pipes and not wait for or kill anything.
    pid_ = -1;
    Stop();
    throw std::runtime_error("could not start " + words[0] + ": " + std::string(strerror(rc)) +
                             " (the Debian package " + (node ? "nodejs" : "python3") +
                             "; scripts/setup installs it)");
  }

  const std::string line = ReadLine(stdoutFd_, Clock::now() + kStartLimit);
  // "PORT 8123" gives 8123, read from offset 5; text that is not a number gives 0 and counts as a
  // failed start.
  if (line.rfind("PORT ", 0) == 0) port_ = std::atoi(line.c_str() + 5);
  if (port_ <= 0) {
    Stop();
    throw std::runtime_error(script + " did not start (said \"" + line + "\")");
  }
}

ScriptServer::~ScriptServer() { Stop(); }

std::string ScriptServer::baseUrl(const std::string& scheme) const {
  return scheme + "://127.0.0.1:" + std::to_string(port_);
}

void ScriptServer::Stop() {
  if (stdinFd_ >= 0) close(stdinFd_);  // the script's signal to stop
  stdinFd_ = -1;
  if (pid_ > 0) {
    // Waits on the child's process descriptor, readable once it has exited.
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    pollfd exited{fd, POLLIN, 0};
    const int limit =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(kStopLimit).count());
    // Without a process descriptor there is nothing to wait on, so the child is killed at once.
    if (fd < 0 || poll(&exited, 1, limit) != 1) kill(pid_, SIGKILL);
    if (fd >= 0) close(fd);
    int status = 0;
    // Collects the exit status, without which the child would remain as a zombie.
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  // Closed only after the exit, so that the script can still write while it shuts down.
  if (stdoutFd_ >= 0) close(stdoutFd_);
  stdoutFd_ = -1;
}

}  // namespace porrel::testing
