/*
 * Takes components from waking through starting and updating to destruction, and moves objects
 * between the scenes and parents that own them. Activation wakes a component and queues its start;
 * RunStarts or RunStartsSince then puts it in the update lists, which RunUpdates and
 * RunLateUpdates walk. Destruction takes two steps: ScheduleDestroy marks, and RunDestroys later
 * calls the hooks, frees and compacts the lists. Hooks can change the hierarchy under a walk, so
 * the activation walks hold Ref copies and check each one again before using it.
 */
#include "engine/core/world.h"

#include <algorithm>
#include <string>

#include "engine/base/linked_files.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {

uint64_t HierarchyVersion() { return World::Get().hierarchyVersion(); }

World& World::Get() {
  static World* world = new World();  // never destroyed: objects may outlive static teardown
  return *world;
}

// Awake runs once, even for a disabled component. The flag is set before the hook, so a nested
// activation does not wake it again.
void World::ActivateComponent(Component* c) {
  GameObject* go = c->gameObject_;
  if (!c->awoken_) {
    c->awoken_ = true;
    Guard(c, "Awake", [&] { c->Awake(); });
  }
  // Checked after Awake, which may have disabled the component, deactivated its object or asked
  // for destruction. enabledState_ records that OnEnable was given, so each OnDisable answers one
  // OnEnable.
  if (c->enabled_ && !c->enabledState_ && go->activeInHierarchy_ && !c->destroyRequested_) {
    c->enabledState_ = true;
    HierarchyChanged();
    Guard(c, "OnEnable", [&] { c->OnEnable(); });
    QueueStart(c);
  }
}

void World::DeactivateComponent(Component* c) {
  if (!c->enabledState_) return;
  c->enabledState_ = false;
  HierarchyChanged();
  Guard(c, "OnDisable", [&] { c->OnDisable(); });
}

void World::SetEnabled(Component* c, bool enabled) {
  if (c->enabled_ == enabled) return;
  c->enabled_ = enabled;
  GameObject* go = c->gameObject_;
  // Under an inactive object only the wish is stored; PropagateActive acts on it when the object
  // becomes active.
  if (!go || !go->activeInHierarchy_) return;
  if (enabled)
    ActivateComponent(c);
  else
    DeactivateComponent(c);
}

void World::PropagateActive(GameObject* go, bool active) {
  if (go->activeInHierarchy_ == active) return;
  go->activeInHierarchy_ = active;
  HierarchyChanged();
  // Hooks may add or remove components and children; walk what was there when we began.
  std::vector<Ref<Component>> components;
  for (auto& c : go->components_) components.emplace_back(c.get());
  for (auto& ref : components) {
    Component* c = ref.get();
    // A hook may have switched the object back. The nested call has then dealt with the
    // components, so the rest of this walk must do nothing.
    if (!c || go->activeInHierarchy_ != active) continue;
    if (active)
      ActivateComponent(c);
    else
      DeactivateComponent(c);
  }
  std::vector<Ref<GameObject>> children;
  for (auto& child : go->children_) children.emplace_back(child.get());
  for (auto& ref : children) {
    GameObject* child = ref.get();
    // A hook may also have moved the child to another parent or switched it off since the copy was
    // taken.
    if (child && child->parent_ == go && child->activeSelf_ && go->activeInHierarchy_ == active)
      PropagateActive(child, active);
  }
}

void World::QueueStart(Component* c) {
  if (c->started_ || c->startQueued_) return;
  c->startQueued_ = true;
  startQueue_.push_back({Ref<Component>(c), Time::frameCount()});
}

// Keeps the list in attach order, though starts may come in another order. With 3, 7, 9 in the
// list, 8 is not past the last, so the search finds 9 and 8 goes before it; 10 would simply be
// appended.
void World::InsertBySeq(std::vector<Component*>& list, Component* c) {
  const uint64_t order = c->attachOrder();
  if (list.empty() || (list.back() && list.back()->attachOrder() < order)) {
    list.push_back(c);
    return;
  }
  auto it = std::upper_bound(list.begin(), list.end(), order,
                             [](uint64_t at, Component* e) { return e && at < e->attachOrder(); });
  list.insert(it, c);
}

// Leaves a null in place of the component instead of erasing it, so the other entries keep their
// positions until Compact runs.
void World::RemoveFromList(std::vector<Component*>& list, Component* c, bool& dirty) {
  auto it = std::find(list.rbegin(), list.rend(), c);
  if (it != list.rend()) {
    *it = nullptr;
    dirty = true;
  }
}

void World::Compact(std::vector<Component*>& list, bool& dirty) {
  if (!dirty) return;
  list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
  dirty = false;
}

void World::StartNow(Component* c) {
  c->startQueued_ = false;
  // Dropping the entry is enough: startQueued_ is already cleared, so the next activation can
  // queue the component anew.
  if (!c->enabledState_) return;  // queued again when enabled again
  c->started_ = true;
  // Listed before Start runs, so a Start that throws does not cost the component its updates.
  // started_ keeps QueueStart from queuing it again, so it enters each list once.
  if (c->hasUpdate_) InsertBySeq(updateList_, c);
  if (c->hasLateUpdate_) InsertBySeq(lateUpdateList_, c);
  Guard(c, "Start", [&] { c->Start(); });
}

void World::RunStarts() {
  // Each frame's start phase: start-up is over, so a library held in part stops the program.
  linkage::CheckLinkedWhole();
  const int64_t frame = Time::frameCount();
  std::vector<StartEntry> queue;
  // Swapped out first: what a Start hook queues lands in the fresh queue and does not disturb this
  // loop.
  queue.swap(startQueue_);
  for (auto& entry : queue) {
    Component* c = entry.component.get();
    if (!c || c->IsDestroyed()) continue;
    // A component enabled in frame 10 is put back by the start phase of frame 10 and started by
    // that of frame 11.
    if (entry.frame >= frame) {
      startQueue_.push_back(entry);  // became enabled in this frame: starts in the next
      continue;
    }
    StartNow(c);
  }
}

void World::RunStartsSince(size_t mark) {
  for (int round = 0; round < kMaxArrivalStartRounds && mark < startQueue_.size(); ++round) {
    std::vector<StartEntry> arrived(startQueue_.begin() + static_cast<std::ptrdiff_t>(mark),
                                    startQueue_.end());
    // With a mark of 2 and five entries, entries 2 to 4 are taken and the queue is cut back to 2.
    // Whatever their Starts queue begins at 2 again and forms the next round. The frame number is
    // not compared here, so they start in the frame that made them.
    startQueue_.resize(mark);
    for (auto& entry : arrived)
      if (Component* c = entry.component.get(); c && !c->IsDestroyed()) StartNow(c);
  }
}

void World::RunEach(const std::vector<Component*>& list,
                    detail::HookRun detail::TypeHookRuns::*run) {
  // Components are freed only in the destroy phase, so the list holds still during this loop.
  // It is in the order components joined their objects; each stretch of one type goes to that
  // type's run. A hook may make the first component of a new type, so the runs are looked up
  // afresh for each stretch.
  Component* const* items = list.data();
  const size_t n = list.size();
  for (size_t i = 0; i < n;) {
    Component* c = items[i];
    if (!c) {
      ++i;
      continue;
    }
    // The run returns how many items it handled, which must be at least one or the loop would not
    // advance.
    i += (detail::HookRunsByType()[c->typeId_].*run)(items + i, n - i);
  }
}

void World::RunUpdates() { RunEach(updateList_, &detail::TypeHookRuns::update); }

void World::RunLateUpdates() { RunEach(lateUpdateList_, &detail::TypeHookRuns::lateUpdate); }

void World::Unregister(Component* c) {
  if (tearingDown_) return;  // the lists are cleared whole
  if (c->started_) {
    if (c->hasUpdate_) RemoveFromList(updateList_, c, updateDirty_);
    if (c->hasLateUpdate_) RemoveFromList(lateUpdateList_, c, lateUpdateDirty_);
  }
}

// Marks the whole subtree at once but queues just the object given. A repeated request returns
// early; a child queued before its parent has its own entry, and whichever comes second finds an
// empty Ref.
void World::ScheduleDestroy(Object* o) {
  if (!o || o->destroyRequested_) return;
  if (auto* go = dynamic_cast<GameObject*>(o)) {
    std::function<void(GameObject*)> mark = [&](GameObject* g) {
      g->destroyRequested_ = true;
      for (auto& c : g->components_) c->destroyRequested_ = true;
      for (auto& child : g->children_) mark(child.get());
    };
    mark(go);
  } else if (auto* c = dynamic_cast<Component*>(o)) {
    if (ComponentCast<Transform>(c)) {
      Log::Error("A Transform cannot be destroyed; destroy its GameObject instead", c);
      return;
    }
    c->destroyRequested_ = true;
  } else {
    o->destroyRequested_ = true;
  }
  pendingDestroy_.emplace_back(o);
}

void World::RunHooksForDestroy(GameObject* go) {
  std::vector<Ref<Component>> components;
  for (auto& c : go->components_) components.emplace_back(c.get());
  for (auto& ref : components)
    if (Component* c = ref.get()) DeactivateComponent(c);
  // A second loop, so every component has been disabled before the first OnDestroy runs.
  // Components that never woke get no OnDestroy.
  for (auto& ref : components) {
    Component* c = ref.get();
    if (c && c->awoken_) Guard(c, "OnDestroy", [c] { c->OnDestroy(); });
  }
}

void World::DestroyChildren(GameObject* go) {
  // Children go before their parents. The parent gives them up all at once, so a large family
  // costs no search per child; a hook that makes new children gets them destroyed too.
  while (!go->children_.empty()) {
    std::vector<std::unique_ptr<GameObject>> children;
    children.swap(go->children_);
    for (auto& child : children) {
      DestroyChildren(child.get());
      RunHooksForDestroy(child.get());
      // Again, for children that the hooks just made.
      DestroyChildren(child.get());
      child->parent_ = nullptr;
      child.reset();
    }
  }
}

void World::DestroyNow(GameObject* go) {
  DestroyChildren(go);
  RunHooksForDestroy(go);
  DestroyChildren(go);
  // The object is freed when this pointer leaves the function, after its hooks and its children.
  std::unique_ptr<GameObject> owned = DetachFromOwner(go);
  if (!owned) Log::Warning("Destroy of an object that no scene or parent holds", go);
}

void World::DestroyComponentNow(Component* c) {
  DeactivateComponent(c);
  if (c->awoken_) Guard(c, "OnDestroy", [c] { c->OnDestroy(); });
  GameObject* go = c->gameObject_;
  auto& list = go->components_;
  auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
  if (it != list.end()) {
    // Moved out before the erase, so the component's destructor runs when the list is already
    // whole.
    std::unique_ptr<Component> owned = std::move(*it);
    list.erase(it);
    HierarchyChanged();
  }
}

void World::RunDestroys() {
  // Hooks may schedule more destructions; these form further batches in the same phase.
  while (!pendingDestroy_.empty()) {
    std::vector<Ref<Object>> batch;
    batch.swap(pendingDestroy_);
    for (auto& ref : batch) {
      Object* o = ref.get();
      if (!o) continue;  // went with a parent earlier in this batch
      if (auto* go = dynamic_cast<GameObject*>(o))
        DestroyNow(go);
      else if (auto* c = dynamic_cast<Component*>(o))
        DestroyComponentNow(c);
    }
  }
  Compact(updateList_, updateDirty_);
  Compact(lateUpdateList_, lateUpdateDirty_);
  // An unloading scene is kept until its last root is gone.
  std::erase_if(unloading, [](auto& s) { return s->roots_.empty(); });
}

std::unique_ptr<GameObject> World::DetachFromOwner(GameObject* go) {
  std::vector<std::unique_ptr<GameObject>>* list = nullptr;
  if (go->parent_) {
    list = &go->parent_->children_;
  } else if (go->scene_) {
    list = &go->scene_->roots_;
  }
  if (!list) return nullptr;
  // From the back: the newest go first most often, and a whole scene is torn down that way.
  auto rit = std::find_if(list->rbegin(), list->rend(), [go](auto& p) { return p.get() == go; });
  if (rit == list->rend()) return nullptr;
  // A reverse iterator's base lies one past its element: for index 2 base() gives 3, so stepping
  // on first gives 2.
  auto it = std::next(rit).base();
  std::unique_ptr<GameObject> owned = std::move(*it);
  list->erase(it);
  HierarchyChanged();
  go->parent_ = nullptr;
  go->scene_ = nullptr;
  return owned;
}

// Sets either the parent or the scene and clears the other, which DetachFromOwner relies on to
// find the owning list. Without a parent, the scene must not be null.
void World::AttachTo(std::unique_ptr<GameObject> go, GameObject* parent, Scene* scene) {
  GameObject* raw = go.get();
  HierarchyChanged();
  if (parent) {
    raw->parent_ = parent;
    raw->scene_ = nullptr;
    parent->children_.push_back(std::move(go));
  } else {
    raw->parent_ = nullptr;
    raw->scene_ = scene;
    scene->roots_.push_back(std::move(go));
  }
}

Scene* World::EnsureActiveScene() {
  if (!active) SceneManager::CreateScene("Untitled");
  return active;
}

// Collects first and calls afterwards, so fn may change the hierarchy. A component that fn
// disables or destroys before its turn is skipped, and one that it creates is not visited.
void World::ForEachActiveComponent(const std::function<void(Component*)>& fn) {
  std::vector<Ref<Component>> all;
  std::function<void(GameObject*)> walk = [&](GameObject* go) {
    if (!go->activeInHierarchy_) return;
    for (auto& c : go->components_) all.emplace_back(c.get());
    for (auto& child : go->children_) walk(child.get());
  };
  for (auto& s : scenes)
    for (auto& root : s->roots_) walk(root.get());
  if (persistent)
    for (auto& root : persistent->roots_) walk(root.get());
  for (auto& ref : all)
    if (Component* c = ref.get(); c && c->enabledState_ && !c->destroyRequested_) fn(c);
}

void World::DestroyEverything() {
  auto destroyScene = [&](Scene* s) {
    for (auto it = s->roots_.rbegin(); it != s->roots_.rend(); ++it) ScheduleDestroy(it->get());
  };
  for (auto& s : scenes) destroyScene(s.get());
  for (auto& s : unloading) destroyScene(s.get());
  if (persistent) destroyScene(persistent.get());
  // Unregister now leaves the update lists alone, which saves a search per component. They hold
  // pointers to freed components until they are cleared below.
  tearingDown_ = true;
  RunDestroys();
  tearingDown_ = false;
  scenes.clear();
  unloading.clear();
  persistent.reset();
  active = nullptr;
  startQueue_.clear();
  updateList_.clear();
  lateUpdateList_.clear();
  pendingDestroy_.clear();
  sceneLoaded.Clear();
}

}  // namespace engine
