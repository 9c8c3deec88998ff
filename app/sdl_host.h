#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/frame_loop.h"

namespace engine {
class Window;
}

namespace porrel::app {

// Runs the frames in the SDL window: its events are the input, each frame is drawn and shown
// at the display's pace, and sound plays through SDL_mixer. Closing the window ends the run.
class SdlHost final : public FrameHost {
 public:
  // A window of the screen's configured size; null, with the window's error line, when it does
  // not open. With a screenshot, frame `screenshotFrame` is written to that PNG file. Without
  // a sound device the frames run silent.
  static std::unique_ptr<SdlHost> Open(std::optional<std::string> screenshot,
                                       int64_t screenshotFrame);
  ~SdlHost() override;

  bool BeginFrame() override;
  void EndFrame() override;
  int exitStatus() const override { return screenshotFailed_ ? 1 : 0; }
  bool ScreenshotNextFrame(std::string path, std::function<void(bool)> done) override;

 private:
  SdlHost(std::unique_ptr<engine::Window> window, std::optional<std::string> screenshot,
          int64_t screenshotFrame);

  std::unique_ptr<engine::Window> window_;
  std::optional<std::string> screenshot_;
  int64_t screenshotFrame_;
  int64_t frames_ = 0;
  bool screenshotFailed_ = false;
  struct Request {
    std::string path;
    std::function<void(bool)> done;
  };
  std::vector<Request> requested_;  // for the next frame shown
};

}  // namespace porrel::app
