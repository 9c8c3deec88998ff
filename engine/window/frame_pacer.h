#pragma once

#include <functional>

namespace engine {

// The frame's rhythm: each frame's delta time is the real time since the frame before,
// clamped at kMaxDelta (a stall or a breakpoint does not throw the game a huge step). Without
// vsync, or for a frame not presented, the pacer waits out the rest of each frame at its rate.
class FramePacer {
 public:
  static constexpr double kMaxDelta = 0.1;
  static constexpr double kDefaultRate = 60;

  using Clock = std::function<double()>;      // seconds, steadily rising
  using Sleep = std::function<void(double)>;  // waits about that many seconds
  // `rate` in frames a second; `vsync` when presenting already waits for the display.
  FramePacer(double rate, bool vsync, Clock clock, Sleep sleep);
  // On SDL's performance counter and delay.
  static FramePacer ForDisplay(double rate, bool vsync);

  // The delta time of the frame that begins now.
  float BeginFrame();
  // Waits until the next frame is due, unless a frame was presented with vsync, which waited
  // for the display already.
  void EndFrame(bool presented = true);
  double rate() const { return rate_; }
  bool vsync() const { return vsync_; }

 private:
  double rate_;
  bool vsync_;
  Clock clock_;
  Sleep sleep_;
  double last_ = -1;  // when the last frame began
};

}  // namespace engine
