#pragma once

// An X display of a given size for one test: an Xvfb server of its own, which picks a free
// display number itself and says which (so two tests never race for one), stopped when this
// object goes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/program_process.h"

namespace porrel::testing {

class VirtualDisplay {
 public:
  // Its output goes to `log`; `name()` is empty when it did not come up within 20 seconds.
  VirtualDisplay(int width, int height, const std::filesystem::path& log) {
    int said[2];
    if (::pipe2(said, O_CLOEXEC) != 0) return;
    app::ProgramStreams streams;
    streams.output = said[1];
    streams.errorFile = log;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // -displayfd: the display number, once it is ready, goes to its standard output.
    pid_ = app::StartProgram(
        "Xvfb", {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
        streams, {});
    ::close(said[1]);
    std::string number;
    pollfd ready{said[0], POLLIN, 0};
    while (pid_ > 0 && ::poll(&ready, 1, 20'000) == 1) {
      char c = 0;
      if (::read(said[0], &c, 1) != 1 || c == '\n') break;
      number.push_back(c);
    }
    ::close(said[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // ":N", for DISPLAY.
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace porrel::testing
