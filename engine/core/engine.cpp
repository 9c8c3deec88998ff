/*
 * Holds two process-wide registries, phase hooks and static resets, and runs their entries through
 * World::Guard. Hooks stay until removed by id, while resets have no removal. Engine::Reset
 * destroys the objects first, then drops the posts, runs the resets and sets the clocks back. The
 * Send functions pass a notification to each component the world visits.
 */
#include "engine/core/engine.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/dispatcher.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace engine {
namespace {
struct Hook {
  Phase phase;
  int order;
  // Shared so that a hook removing itself while it runs is not destroyed under its own call.
  std::shared_ptr<std::function<void()>> run;
};
struct Hooks {
  std::map<uint64_t, Hook> byId;
  uint64_t lastId = 0;
};
Hooks& GetHooks() {
  static Hooks h;
  return h;
}

}  // namespace

void detail::RunPhaseHooks(Phase phase) {
  auto& byId = GetHooks().byId;
  // The pass walks this snapshot rather than the map, so hooks may add or remove hooks meanwhile.
  // Hooks added as (1000, id 1), (5, id 2), (1000, id 3) run as 2, 1, 3.
  std::vector<std::pair<int, uint64_t>> due;  // (order, id): equal orders by id, the order added
  for (const auto& [id, hook] : byId)
    if (hook.phase == phase) due.emplace_back(hook.order, id);
  std::sort(due.begin(), due.end());
  for (const auto& [order, id] : due) {
    auto found = byId.find(id);
    if (found == byId.end()) continue;  // removed by an earlier hook of this pass
    const std::shared_ptr<std::function<void()>> run = found->second.run;
    World::Guard(nullptr, "frame hook", *run);
  }
}

namespace {
// A function-local static is built on first use, so registering from another file's static
// initialisation works in whatever order the files initialise.
std::vector<std::function<void()>>& Resets() {
  static std::vector<std::function<void()>> r;
  return r;
}
}  // namespace

void Time::Advance(float dt) {
  // A negative step counts as zero but still counts a frame. With dt 0.02 and a scale of 0.5,
  // time_ gains 0.01 and unscaledTime_ 0.02.
  if (dt < 0) dt = 0;
  unscaledDeltaTime_ = dt;
  deltaTime_ = dt * timeScale_;
  unscaledTime_ += dt;
  realtime_ += dt;
  time_ += deltaTime_;
  ++frameCount_;
}

void Time::Reset() {
  deltaTime_ = unscaledDeltaTime_ = 0;
  timeScale_ = 1;
  time_ = unscaledTime_ = realtime_ = levelLoadTime_ = 0;
  frameCount_ = 0;
}

void Engine::Reset() {
  World& w = World::Get();
  w.DestroyEverything();
  // After the objects, so that posts made during their destruction are dropped too.
  Dispatcher::Clear();
  StaticResets::RunAll();
  w.RunDestroys();  // anything the resets destroyed
  Time::Reset();
  w.inFrame = false;
  w.phase = Phase::Time;
}

uint64_t Engine::AddPhaseHook(Phase phase, int order, std::function<void()> hook) {
  Hooks& h = GetHooks();
  // Ids start at 1 and are not reused, so removing a hook twice does nothing.
  const uint64_t id = ++h.lastId;
  h.byId.emplace(id, Hook{phase, order, std::make_shared<std::function<void()>>(std::move(hook))});
  return id;
}

uint64_t Engine::AddPhaseHook(Phase phase, std::function<void()> hook) {
  return AddPhaseHook(phase, PhaseHookOrder::kDefault, std::move(hook));
}

void Engine::RemovePhaseHook(uint64_t id) { GetHooks().byId.erase(id); }

bool Engine::inFrame() { return World::Get().inFrame; }
Phase Engine::currentPhase() { return World::Get().phase; }

void Engine::SendApplicationFocus(bool hasFocus) {
  World::Get().ForEachActiveComponent([&](Component* c) {
    World::Guard(c, "OnApplicationFocus", [&] { c->OnApplicationFocus(hasFocus); });
  });
}

void Engine::SendApplicationPause(bool paused) {
  World::Get().ForEachActiveComponent([&](Component* c) {
    World::Guard(c, "OnApplicationPause", [&] { c->OnApplicationPause(paused); });
  });
}

void Engine::SendApplicationQuit() {
  World::Get().ForEachActiveComponent(
      [](Component* c) { World::Guard(c, "OnApplicationQuit", [c] { c->OnApplicationQuit(); }); });
}

bool StaticResets::Add(std::function<void()> reset) {
  Resets().push_back(std::move(reset));
  return true;
}

// Runs in the order registered, which across source files is not fixed: a reset must not rely on
// another having run.
void StaticResets::RunAll() {
  for (auto& r : Resets()) World::Guard(nullptr, "static reset", r);
}

}  // namespace engine
