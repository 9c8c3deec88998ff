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
// order they were added; a hook added without a key gets kDefault. Every hook of a phase runs
// after the engine's own work of that phase.
struct PhaseHookOrder {
  static constexpr int kDefault = 1000;
};

class Engine {
 public:
  // Runs one frame of dt seconds of unscaled time: every system of the engine in its written
  // order, each phase's hooks after it. The frame calls the systems above the core, so it is
  // defined by the library above them (engine/frame/engine.cpp, engine_frame): a program that
  // runs frames links engine_frame.
  static void Tick(float dt);
  // Destroys every object, drops every pending task and post, and runs every static reset, so
  // a test starts clean. Registered types, scene builders and phase hooks stay.
  static void Reset();

  // Work that a library adds on top of the engine, run in its phase after the engine's own
  // work, in the order of `order` (PhaseHookOrder). Kept across Reset. A hook may remove any
  // hook, itself included; a removed hook does not run again, not even later in the same pass,
  // and a hook added during a pass runs from the next one.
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
