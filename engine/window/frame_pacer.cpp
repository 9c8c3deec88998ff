/*
 * Paces frames by the start time kept in last_: BeginFrame sets it and measures from it, and
 * EndFrame sleeps until one period after it.
 */
#include "engine/window/frame_pacer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace engine {

FramePacer::FramePacer(double rate, bool vsync, Clock clock, Sleep sleep)
    : rate_(rate > 0 ? rate : kDefaultRate),
      vsync_(vsync),
      clock_(std::move(clock)),
      sleep_(std::move(sleep)) {}

FramePacer FramePacer::ForDisplay(double rate, bool vsync) {
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  return FramePacer(
      rate, vsync,
      [frequency] { return static_cast<double>(SDL_GetPerformanceCounter()) / frequency; },
      [](double seconds) {
        // SDL_Delay takes whole milliseconds, so the wait is rounded down: 0.0167 s sleeps 16 ms.
        if (seconds > 0) SDL_Delay(static_cast<Uint32>(std::floor(seconds * 1000)));
      });
}

float FramePacer::BeginFrame() {
  const double now = clock_();
  // A negative last_ means no frame has begun yet, so the first delta is one nominal period.
  const double delta = last_ < 0 ? 1 / rate_ : std::clamp(now - last_, 0.0, kMaxDelta);
  last_ = now;
  return static_cast<float>(delta);
}

void FramePacer::EndFrame(bool presented) {
  if ((vsync_ && presented) || last_ < 0) return;
  // Time already spent counts: at rate 50, a frame begun at 2.000 and ending at 2.015 waits 0.005
  // s.
  const double left = last_ + 1 / rate_ - clock_();
  if (left > 0) sleep_(left);
}

}  // namespace engine
