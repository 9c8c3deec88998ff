#include "app/frame_loop.h"

#include <algorithm>
#include <thread>

#include "engine/core/application.h"
#include "engine/core/engine.h"

namespace porrel::app {
namespace {
using Clock = std::chrono::steady_clock;
constexpr auto kFrame = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / 60;
constexpr float kLongestFrame = 0.1f;
}  // namespace

void HeadlessHost::EndFrame() {
  const Clock::time_point now = Clock::now();
  next_ = next_ ? *next_ + kFrame : now + kFrame;
  // A frame that ran long starts the pace again rather than hurrying the next ones.
  if (*next_ < now) next_ = now + kFrame;
  std::this_thread::sleep_until(*next_);
}

int64_t RunFrames(FrameHost& host, std::optional<int64_t> maxFrames) {
  int64_t frames = 0;
  Clock::time_point last = Clock::now();
  while (!engine::Application::quitRequested() && (!maxFrames || frames < *maxFrames)) {
    if (!host.BeginFrame()) break;
    const Clock::time_point now = Clock::now();
    const float dt = std::min(std::chrono::duration<float>(now - last).count(), kLongestFrame);
    last = now;
    engine::Engine::Tick(dt);
    ++frames;
    host.EndFrame();
  }
  return frames;
}

}  // namespace porrel::app
