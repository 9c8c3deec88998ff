#pragma once

// The program run as its own process, for the tests of its command line.
#include <poll.h>
#include <signal.h>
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
#include <variant>
#include <vector>

#include "app/program_process.h"
#include "engine/core/file_io.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/game_server.h"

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

// The program run with --control, for a test: a failure of the channel fails the test.
class Controlled {
 public:
  using Json = app::ControlChannel::Json;
  using Clock = std::chrono::steady_clock;

  explicit Controlled(app::ControlChannel channel) : channel_(std::move(channel)) {}

  pid_t pid() const { return channel_.pid(); }
  void CloseInput() { channel_.CloseInput(); }

  // Sends the line and gives its answer; none, with a failure, when no whole line of JSON
  // comes within the limit.
  std::optional<Json> Ask(const std::string& command,
                          std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::variant<Json, std::string> answer = channel_.Ask(command, limit);
    if (const std::string* why = std::get_if<std::string>(&answer)) {
      ADD_FAILURE() << *why;
      return std::nullopt;
    }
    return std::get<Json>(std::move(answer));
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
  app::ControlChannel channel_;
};

class PorrelTest : public porrel::testing::EngineTest {
 protected:
  using Clock = std::chrono::steady_clock;

  // Starts the program with these arguments, its data folder in the test's own, its output
  // into out() and err().
  pid_t Start(std::vector<std::string> args) const {
    // Made before the program starts, so that its standard error can be watched from the first.
    std::ofstream(out()).flush();
    std::ofstream(err()).flush();
    app::ProgramStreams streams;
    streams.outputFile = out();
    streams.errorFile = err();
    const pid_t pid = app::StartProgram(PORREL_PROGRAM, args, streams, Environment());
    EXPECT_GT(pid, 0) << "could not start " << PORREL_PROGRAM;
    return pid;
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

  // Ends the program with quit; it exits by itself, cleanly (with no error line, unless the
  // test brought on the errors).
  void Quit(Controlled& program, bool errorsExpected = false) const {
    const std::optional<Controlled::Json> answer = program.Ask("quit");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->value("quit", false), true) << answer->dump();
    EXPECT_GT(answer->value("frame", 0), 0);
    const Outcome run = Finish(program.pid());
    EXPECT_EQ(run.status, 0) << run.err;
    if (!errorsExpected) {
      EXPECT_EQ(run.err.find("[error]"), std::string::npos) << run.err;
    }
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
  }

  // Starts the program with --control and these arguments.
  Controlled StartControlled(std::vector<std::string> args) const {
    std::ofstream(err()).flush();
    app::ControlChannel channel =
        app::ControlChannel::Start(PORREL_PROGRAM, std::move(args), err(), Environment());
    EXPECT_GT(channel.pid(), 0) << "could not start " << PORREL_PROGRAM;
    return Controlled(std::move(channel));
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

  // The sample content's start-up looks for a game server at once; a run that must stay quiet
  // gets a live one, for the whole test program.
  static std::string LiveServerUrl() {
    static const FakeGameServer server;
    return server.baseUrl();
  }

  // The program's data folder is the test's own; its sound goes to SDL's dummy device, since
  // the test machine may have no sound card. A test adds its own to `environment`.
  std::vector<std::string> Environment() const {
    std::vector<std::string> variables = {"XDG_DATA_HOME=" + (dataDir() / "data").string(),
                                          "SDL_AUDIODRIVER=dummy"};
    variables.insert(variables.end(), environment.begin(), environment.end());
    return variables;
  }
  std::vector<std::string> environment;

  std::filesystem::path out() const { return dataDir() / "stdout.txt"; }
  std::filesystem::path err() const { return dataDir() / "stderr.txt"; }
  std::string settings() const { return (dataDir() / "settings.json").string(); }
};

}  // namespace porrel::testing
