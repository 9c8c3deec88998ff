#include "app/frame_loop.h"

#include <algorithm>
#include <csignal>
#include <thread>

#include "engine/core/application.h"
#include "engine/core/engine.h"

namespace porrel::app {
namespace {
using Clock = std::chrono::steady_clock;
constexpr auto kFrame = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / 60;
constexpr float kLongestFrame = 0.1f;

volatile std::sig_atomic_t closed = 0;
void Close(int) { closed = 1; }
}  // namespace

HeadlessHost::HeadlessHost() {
  closed = 0;
  std::signal(SIGINT, Close);
  std::signal(SIGTERM, Close);
}

HeadlessHost::~HeadlessHost() {
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

// The wait for a frame comes before it, so that the program ends as soon as its last frame has
// run.
bool HeadlessHost::BeginFrame() {
  if (next_) std::this_thread::sleep_until(*next_);
  return closed == 0;
}

void HeadlessHost::EndFrame() {
  const Clock::time_point now = Clock::now();
  next_ = next_ ? *next_ + kFrame : now + kFrame;
  // A frame that ran long starts the pace again rather than hurrying the next ones.
  if (*next_ < now) next_ = now + kFrame;
}

int64_t RunFrames(FrameHost& host, std::optional<int64_t> maxFrames) {
  int64_t frames = 0;
  Clock::time_point last = host.Now();
  while (!engine::Application::quitRequested() && (!maxFrames || frames < *maxFrames)) {
    if (!host.BeginFrame()) break;
    const Clock::time_point now = host.Now();
    const float dt = std::min(std::chrono::duration<float>(now - last).count(), kLongestFrame);
    // The full time is used up even when dt was cut, so a stall is not made up later.
    last = now;
    engine::Engine::Tick(dt);
    ++frames;
    host.EndFrame();
  }
  return frames;
}

}  // namespace porrel::app
