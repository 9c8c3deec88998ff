/*
 * Holds the frame clock in static values that other code reads through getters. Apart from
 * SetTimeScale, only the friends Engine and SceneManager can change them; MarkLevelLoad stores the
 * current time as the zero point of timeSinceLevelLoad.
 */
#pragma once

#include <cstdint>

namespace engine {

class Time {
 public:
  static float deltaTime() { return deltaTime_; }
  static float unscaledDeltaTime() { return unscaledDeltaTime_; }
  static float timeScale() { return timeScale_; }
  // A negative scale is stored as 0.
  static void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
  static double time() { return time_; }
  static double unscaledTime() { return unscaledTime_; }
  static double realtimeSinceStartup() { return realtime_; }
  static double timeSinceLevelLoad() { return time_ - levelLoadTime_; }
  static int64_t frameCount() { return frameCount_; }

 private:
  friend class Engine;
  friend class SceneManager;
  static void Advance(float dt);
  static void Reset();
  static void MarkLevelLoad() { levelLoadTime_ = time_; }

  static inline float deltaTime_ = 0;
  static inline float unscaledDeltaTime_ = 0;
  static inline float timeScale_ = 1;
  // A double, as a float grows too coarse in long runs: at 131072 seconds its steps are 1/64
  // second.
  static inline double time_ = 0;
  static inline double unscaledTime_ = 0;
  static inline double realtime_ = 0;
  static inline double levelLoadTime_ = 0;
  static inline int64_t frameCount_ = 0;
};

}  // namespace engine
