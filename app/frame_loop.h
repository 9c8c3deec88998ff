#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace porrel::app {

// Where the frames run: in a window or without one.
class FrameHost {
 public:
  virtual ~FrameHost() = default;
  // Takes the platform's input before a frame; false once the user has closed the program.
  virtual bool BeginFrame() = 0;
  // Shows the frame just run. Between this and the next BeginFrame the host waits until the
  // next frame is due.
  virtual void EndFrame() = 0;
  // The program's exit status for what the host was asked to do besides the frames.
  virtual int exitStatus() const { return 0; }
  // Saves the next frame shown as a PNG file, then tells `done` whether it was written; false
  // when the host shows no frames.
  virtual bool ScreenshotNextFrame(std::string /*path*/, std::function<void(bool)> /*done*/) {
    return false;
  }
  // The real time that frames are measured by.
  virtual std::chrono::steady_clock::time_point Now() const {
    return std::chrono::steady_clock::now();
  }
};

// Runs the frames at 60 a second of real time, showing nothing; each frame's wait comes
// before it, so none follows the last. An interrupt or a termination signal closes it, so that
// the program ends as if its window had been closed.
class HeadlessHost final : public FrameHost {
 public:
  HeadlessHost();
  ~HeadlessHost() override;
  bool BeginFrame() override;
  void EndFrame() override;

 private:
  std::optional<std::chrono::steady_clock::time_point> next_;
};

// Runs engine frames of the measured real time (at most 0.1 s, so a stall does not leap the
// game ahead) until the application quits, the host closes or `maxFrames` have run; gives the
// number of frames run.
int64_t RunFrames(FrameHost& host, std::optional<int64_t> maxFrames);

}  // namespace porrel::app
