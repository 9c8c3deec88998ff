#include "app/sdl_host.h"

#include <utility>

#include "engine/audio/audio_source.h"
#include "engine/audio/sdl_audio_backend.h"
#include "engine/window/window.h"

namespace porrel::app {

std::unique_ptr<SdlHost> SdlHost::Open(std::optional<std::string> screenshot,
                                       int64_t screenshotFrame) {
  std::unique_ptr<engine::Window> window = engine::Window::Open("Porrel");
  if (!window) return nullptr;
  if (std::unique_ptr<engine::SdlAudioBackend> audio = engine::SdlAudioBackend::Open())
    engine::Audio::SetBackend(std::move(audio));
  return std::unique_ptr<SdlHost>(
      new SdlHost(std::move(window), std::move(screenshot), screenshotFrame));
}

SdlHost::SdlHost(std::unique_ptr<engine::Window> window, std::optional<std::string> screenshot,
                 int64_t screenshotFrame)
    : window_(std::move(window)),
      screenshot_(std::move(screenshot)),
      screenshotFrame_(screenshotFrame) {}

// The sound goes with the window, so that no voice outlives the host that opened the device.
SdlHost::~SdlHost() { engine::Audio::SetBackend(nullptr); }

bool SdlHost::BeginFrame() {
  if (screenshotFailed_ || !window_->PumpEvents()) return false;
  // The frame loop measures its own delta time; the pacer only needs to know the frame began.
  window_->pacer().BeginFrame();
  return true;
}

bool SdlHost::ScreenshotNextFrame(std::string path, std::function<void(bool)> done) {
  requested_.push_back({std::move(path), std::move(done)});
  return true;
}

void SdlHost::EndFrame() {
  // Read before presenting: what was presented is gone from the renderer.
  if (screenshot_ && ++frames_ == screenshotFrame_ && !window_->SaveScreenshot(*screenshot_))
    screenshotFailed_ = true;
  for (Request& request : std::exchange(requested_, {}))
    request.done(window_->SaveScreenshot(request.path));
  window_->Present();
}

}  // namespace porrel::app
