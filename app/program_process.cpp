/*
 * Launches child processes with posix_spawnp and talks to them over pipes. StartProgram does the
 * spawning for both classes: VirtualDisplay reads a display number from an Xvfb child, and
 * ControlChannel sends a command line and waits for one line of JSON. Both classes keep the
 * child's pid and reap the child when they are destroyed. The parent closes its copies of the
 * child's pipe ends right after the spawn, since end of file is how it learns that the child has
 * gone.
 */
#include "app/program_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string_view>
#include <utility>

extern char** environ;

namespace porrel::app {
namespace {

using Clock = std::chrono::steady_clock;

void AddStream(posix_spawn_file_actions_t& actions, int target, int fd,
               const std::filesystem::path& file, int flags) {
  // The duplicate made by dup2 does not carry close-on-exec, so a pipe end opened with O_CLOEXEC
  // still reaches the child, but only as this standard stream.
  if (fd >= 0)
    posix_spawn_file_actions_adddup2(&actions, fd, target);
  else
    posix_spawn_file_actions_addopen(&actions, target, file.empty() ? "/dev/null" : file.c_str(),
                                     flags, 0600);
}

}  // namespace

pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                   const ProgramStreams& streams, const std::vector<std::string>& environment) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  AddStream(actions, STDIN_FILENO, streams.input, {}, O_RDONLY);
  AddStream(actions, STDOUT_FILENO, streams.output, streams.outputFile,
            O_WRONLY | O_CREAT | O_TRUNC);
  AddStream(actions, STDERR_FILENO, -1, streams.errorFile, O_WRONLY | O_CREAT | O_TRUNC);
  std::vector<std::string> env;
  // Inherited entries that the caller sets anew are left out, so that no name appears twice in the
  // child's environment.
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    bool replaced = false;
    // The compared part includes the '=', so "PATH=/x" replaces "PATH=/bin" but leaves "PATHS=/y"
    // alone.
    for (const std::string& set : environment)
      replaced |= entry.substr(0, entry.find('=') + 1) == set.substr(0, set.find('=') + 1);
    if (!replaced) env.emplace_back(entry);
  }
  env.insert(env.end(), environment.begin(), environment.end());
  std::vector<std::string> all = args;
  all.insert(all.begin(), program);
  // These hold bare pointers into the strings of all and env, so neither vector may change between
  // here and the spawn. Both lists must end with a null pointer.
  std::vector<char*> argv, envp;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  // A name without a slash is looked for on the PATH.
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

VirtualDisplay::VirtualDisplay(int width, int height) {
  int said[2];
  // Close-on-exec keeps the read end out of Xvfb, which gets the write end only as its standard
  // output.
  if (::pipe2(said, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for Xvfb");
  ProgramStreams streams;
  streams.output = said[1];
  // It writes the display's number on its standard output once it takes connections.
  pid_ = StartProgram("Xvfb",
                      {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0",
                       std::to_string(width) + "x" + std::to_string(height) + "x24"},
                      streams, {});
  ::close(said[1]);
  std::string number;
  pollfd ready{said[0], POLLIN, 0};
  char c = 0;
  // Reads byte by byte up to the newline, so "99\n" gives "99". End of file, a failed read or a
  // wait of 20 seconds ends the loop too; a failed start never enters it.
  while (pid_ > 0 && ::poll(&ready, 1, 20'000) == 1 && ::read(said[0], &c, 1) == 1 && c != '\n')
    number.push_back(c);
  ::close(said[0]);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
    // The destructor does not run for an object whose constructor throws, so the child has to be
    // ended and reaped here.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    throw std::runtime_error("Xvfb did not start (xvfb is the Debian package)");
  }
  name_ = ":" + number;
}

// A finished constructor implies a positive pid_, because digits are read only after a successful
// start. The signal can therefore not go out to pid -1, which would mean every process the caller
// may signal.
VirtualDisplay::~VirtualDisplay() {
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

ControlChannel ControlChannel::Start(const std::string& program, std::vector<std::string> args,
                                     const std::filesystem::path& errorFile,
                                     const std::vector<std::string>& environment) {
  ::signal(SIGPIPE, SIG_IGN);
  int commands[2], answers[2];
  // Without close-on-exec the child would inherit the write end of its own input and would never
  // see that input end.
  if (::pipe2(commands, O_CLOEXEC) != 0) return ControlChannel(-1, -1, -1);
  if (::pipe2(answers, O_CLOEXEC) != 0) {
    ::close(commands[0]);
    ::close(commands[1]);
    return ControlChannel(-1, -1, -1);
  }
  args.insert(args.begin(), "--control");
  ProgramStreams streams;
  streams.input = commands[0];
  streams.output = answers[1];
  streams.errorFile = errorFile;
  // With the child's ends closed below, a failed start needs no special case: nobody reads the
  // commands, so the first write fails and Ask reports it.
  const pid_t pid = StartProgram(program, args, streams, environment);
  ::close(commands[0]);
  ::close(answers[1]);
  return ControlChannel(pid, commands[1], answers[0]);
}

// The source is left with -1 in all three fields, so its destructor closes nothing and kills
// nobody.
ControlChannel::ControlChannel(ControlChannel&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      commands_(std::exchange(other.commands_, -1)),
      answers_(std::exchange(other.answers_, -1)),
      buffered_(std::move(other.buffered_)) {}

ControlChannel::~ControlChannel() {
  CloseInput();
  if (answers_ >= 0) ::close(answers_);
  // With WNOHANG, 0 means still running. A child that has exited is reaped by this very call, and
  // one the caller has already waited for gives -1, so neither is signalled.
  if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

// May be called again, and the destructor does so; after it, Ask fails at the write.
void ControlChannel::CloseInput() {
  if (commands_ >= 0) ::close(commands_);
  commands_ = -1;
}

std::variant<ControlChannel::Json, std::string> ControlChannel::Ask(
    const std::string& command, std::chrono::milliseconds limit) {
  const std::string line = command + "\n";
  // A pipe may take only part of a long line, so the rest is sent in further rounds.
  for (size_t sent = 0; sent < line.size();) {
    const ssize_t n = ::write(commands_, line.data() + sent, line.size() - sent);
    if (n <= 0) return "cannot send \"" + command + "\"";
    sent += static_cast<size_t>(n);
  }
  std::string answer;
  if (!ReadLine(limit, answer)) return "no answer to \"" + command + "\"";
  // The false turns off parse exceptions; bad text comes back as a discarded value instead.
  Json json = Json::parse(answer, nullptr, false);
  if (json.is_discarded()) return "the answer to \"" + command + "\" is not JSON: " + answer;
  return json;
}

// Takes the next line from buffered_, reading more only while no newline is there. What follows
// the newline stays for the next call: from "{}\n{" it returns "{}" and keeps "{".
bool ControlChannel::ReadLine(std::chrono::milliseconds limit, std::string& line) {
  // One deadline covers all reads, so an answer trickling in by pieces cannot stretch the limit.
  const Clock::time_point deadline = Clock::now() + limit;
  for (size_t end; (end = buffered_.find('\n')) == std::string::npos;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A closed pipe also counts as ready, so a program that ends is noticed at once by the read
    // returning 0.
    pollfd readable{answers_, POLLIN, 0};
    if (left <= 0 || ::poll(&readable, 1, static_cast<int>(left)) != 1) return false;
    char chunk[4096];
    const ssize_t n = ::read(answers_, chunk, sizeof chunk);
    if (n <= 0) return false;  // the program ended
    buffered_.append(chunk, static_cast<size_t>(n));
  }
  const size_t end = buffered_.find('\n');
  line = buffered_.substr(0, end);
  buffered_.erase(0, end + 1);
  return true;
}

}  // namespace porrel::app
