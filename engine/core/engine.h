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

// Where a phase hook runs among the hooks of its phase: lower keys first, equal keys in the
// order they were added. The engine's own hooks use the named keys; a hook added without a key
// gets kDefault and so runs after them.
struct PhaseHookOrder {
  static constexpr int kInput = 100;    // time: this frame's key presses
  static constexpr int kTasks = 200;    // tasks, end of frame, destroy: the task scheduler
  static constexpr int kNetwork = 300;  // dispatch: web request completions
  // dispatch: content completions, after the network so that a download finished in this
  // frame completes its load in it; destroy: freed assets and data-asset copies
  static constexpr int kContent = 400;
  static constexpr int kTweens = 500;  // tweens
  static constexpr int kLayout = 600;  // layout: canvases, groups, texts
  static constexpr int kFlow = 700;    // destroy: retired flow-graph copies
  static constexpr int kDefault = 1000;
};

class Engine {
 public:
  // Runs one frame of dt seconds of unscaled time.
  static void Tick(float dt);
  // Destroys every object, drops every pending task and post, and runs every static reset, so
  // a test starts clean. Registered types, scene builders and phase hooks stay.
  static void Reset();

  // Work of the layers above the core, run in its phase after the core's own work, in the
  // order of `order` (PhaseHookOrder). Kept across Reset. A hook may remove any hook, itself
  // included; a removed hook does not run again, not even later in the same pass, and a hook
  // added during a pass runs from the next one.
  static uint64_t AddPhaseHook(Phase phase, int order, std::function<void()> hook);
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
