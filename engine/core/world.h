#pragma once

// The engine's own state: scenes, the frame's lists and pending destructions. Internal to the
// core and the frame (engine/frame); the rest of the project goes through GameObject,
// SceneManager and Engine.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace engine {

namespace detail {
// Runs the hooks added to the phase (Engine::AddPhaseHook), in their order; the frame calls it
// after the engine's own work of each phase.
void RunPhaseHooks(Phase phase);
}  // namespace detail

class World {
 public:
  static World& Get();

  // Life cycle
  void ActivateComponent(Component* c);
  void DeactivateComponent(Component* c);
  void PropagateActive(GameObject* go, bool active);
  void QueueStart(Component* c);
  void ScheduleDestroy(Object* o);
  void Unregister(Component* c);
  // Grows by one per call; the first number handed out is 1.
  uint64_t NextSeq() { return ++lastSeq_; }
  // Called when objects are attached, detached or change active state and when components are
  // switched or removed, so a changed version tells a reader that a cached view of these is stale.
  void HierarchyChanged() { ++hierarchyVersion_; }
  uint64_t hierarchyVersion() const { return hierarchyVersion_; }
  void SetEnabled(Component* c, bool enabled);

  // Ownership
  std::unique_ptr<GameObject> DetachFromOwner(GameObject* go);
  void AttachTo(std::unique_ptr<GameObject> go, GameObject* parent, Scene* scene);
  Scene* EnsureActiveScene();

  // Frame phases
  void RunStarts();
  // Where the start queue ends now, and the start step of every component queued after it:
  // what a dispatch made starts before the frame draws it. What those starts make starts too,
  // up to kMaxArrivalStartRounds rounds; the rest waits for the next frame's start phase.
  size_t StartMark() const { return startQueue_.size(); }
  void RunStartsSince(size_t mark);
  static constexpr int kMaxArrivalStartRounds = 8;
  void RunUpdates();
  void RunLateUpdates();
  void RunDestroys();
  bool HasPendingDestroys() const { return !pendingDestroy_.empty(); }
  void ForEachActiveComponent(const std::function<void(Component*)>& fn);

  void DestroyEverything();

  // Calls a hook, turning an exception into one error line.
  template <class F>
  static void Guard(const Object* context, const char* hook, F&& f) {
    LogExceptions(hook, std::forward<F>(f), context);
  }

  std::vector<std::unique_ptr<Scene>> scenes;  // loaded, in load order
  // Scenes waiting for their roots to be destroyed; RunDestroys drops each one once it has none
  // left.
  std::vector<std::unique_ptr<Scene>> unloading;
  std::unique_ptr<Scene> persistent;
  // Not owning; DestroyEverything sets it to null after releasing the scenes.
  Scene* active = nullptr;
  Event<Scene*> sceneLoaded;
  bool inFrame = false;
  Phase phase = Phase::Time;

 private:
  void StartNow(Component* c);
  static void RunEach(const std::vector<Component*>& list,
                      detail::HookRun detail::TypeHookRuns::*run);
  void DestroyNow(GameObject* go);
  void DestroyChildren(GameObject* go);
  void DestroyComponentNow(Component* c);
  void RunHooksForDestroy(GameObject* go);
  static void InsertBySeq(std::vector<Component*>& list, Component* c);
  static void RemoveFromList(std::vector<Component*>& list, Component* c, bool& dirty);
  static void Compact(std::vector<Component*>& list, bool& dirty);

  struct StartEntry {
    Ref<Component> component;
    // The frame in which the component was queued; RunStarts starts it only in a later one.
    int64_t frame;
  };
  std::vector<StartEntry> startQueue_;
  // Started components in attach order; a null slot is a removed one, kept until RunDestroys
  // compacts the list.
  std::vector<Component*> updateList_;
  std::vector<Component*> lateUpdateList_;
  bool updateDirty_ = false;
  bool lateUpdateDirty_ = false;
  bool tearingDown_ = false;
  std::vector<Ref<Object>> pendingDestroy_;
  uint64_t lastSeq_ = 0;
  uint64_t hierarchyVersion_ = 1;
};

}  // namespace engine
