#pragma once

// The program run as its own process, for its tests and benchmarks: started with its standard
// streams where the caller wants them, and driven through --control.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

namespace porrel::app {

// Where a started program's standard streams go: a descriptor of the caller's, else a file
// (truncated), else /dev/null.
struct ProgramStreams {
  int input = -1, output = -1;
  std::filesystem::path outputFile, errorFile;
};

// Starts `program` (looked for on the PATH when it has no slash) with the arguments, in this
// process's environment with `environment` (NAME=value) set over it; -1 when it cannot be started.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                   const ProgramStreams& streams, const std::vector<std::string>& environment);

// An X display of a given size for a started program: an Xvfb server of its own, which picks a
// free display number itself and says which (so that two of them never race for one), ended
// when this goes. Throws std::runtime_error when it does not come up within 20 seconds.
class VirtualDisplay {
 public:
  VirtualDisplay(int width, int height);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // ":N", for DISPLAY.
  const std::string& name() const { return name_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// The other end of --control: commands go to the program's standard input, and each answer
// line comes back from its standard output, through pipes of the caller's.
class ControlChannel {
 public:
  using Json = nlohmann::json;

  // Starts the program with --control before the arguments; a channel whose pid is -1 when it
  // cannot be started. Writes to a program that has ended fail instead of ending the caller.
  static ControlChannel Start(const std::string& program, std::vector<std::string> args,
                              const std::filesystem::path& errorFile,
                              const std::vector<std::string>& environment);

  ControlChannel(ControlChannel&& other) noexcept;
  ControlChannel& operator=(ControlChannel&&) = delete;
  // A program still running is killed: a failed caller leaves none behind.
  ~ControlChannel();

  pid_t pid() const { return pid_; }
  // The end of the program's input.
  void CloseInput();
  // Sends the line and gives its answer, or why there is none: the program ended, no whole
  // line came within the limit, or the line is no JSON.
  std::variant<Json, std::string> Ask(const std::string& command, std::chrono::milliseconds limit);

 private:
  ControlChannel(pid_t pid, int commands, int answers)
      : pid_(pid), commands_(commands), answers_(answers) {}
  bool ReadLine(std::chrono::milliseconds limit, std::string& line);

  pid_t pid_;
  int commands_, answers_;
  std::string buffered_;
};

}  // namespace porrel::app
