#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/macros.h"

namespace engine {

// The phases of one frame, in order.
enum class Phase {
  Time,
  Dispatch,
  Start,
  Update,
  Tasks,
  Tweens,
  LateUpdate,
  Layout,
  EndOfFrame,
  Destroy,
  Render,
};

class Engine {
 public:
  // Runs one frame of dt seconds of unscaled time.
  static void Tick(float dt);
  // Destroys every object, drops every pending task and post, and runs every static reset, so
  // a test starts clean. Registered types, scene builders and phase hooks stay.
  static void Reset();

  // Work of the layers above the core, run in its phase after the core's own work. Kept across
  // Reset.
  static uint64_t AddPhaseHook(Phase phase, std::function<void()> hook);
  static void RemovePhaseHook(uint64_t id);

  static bool inFrame();
  static Phase currentPhase();

  // Application notifications, sent to every active and enabled component.
  static void SendApplicationFocus(bool hasFocus);
  static void SendApplicationPause(bool paused);
  static void SendApplicationQuit();
};

// Static state that Engine::Reset puts back to its first value: the singletons' Current and
// the like. Register once, at static initialisation.
class StaticResets {
 public:
  static bool Add(std::function<void()> reset);
  static void RunAll();
};

}  // namespace engine

// Registers a function of this file to run on every Engine::Reset.
#define ENGINE_STATIC_RESET(fn)                                                  \
  [[maybe_unused]] static const bool ENGINE_CONCAT(engine_reset_, __COUNTER__) = \
      ::engine::StaticResets::Add(fn)
