/*
 * Turns a tap into pointer events and holds the pointer position, the selected object and the key
 * presses. A tap collects raycast hits, ranks them by canvas order and then by place in the
 * hierarchy, and offers the front-most object to handlers up its parent chain. Key presses wait in
 * one set until the frame's start moves them to the set that queries read.
 */
#include "engine/ui/event_system.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace engine {
namespace {
struct InputState {
  Vector2 pointer;
  Ref<GameObject> selected;
  std::set<KeyCode> pressed;  // since the last frame began
  std::set<KeyCode> down;     // in this frame
};
InputState& State() {
  static InputState state;
  return state;
}

void ResetInput() { State() = InputState{}; }
ENGINE_STATIC_RESET(ResetInput);

// Pre-order positions of every object of every loaded scene, the persistent one last; built
// again only when the hierarchy changed.
const std::unordered_map<const GameObject*, int>& HierarchyOrder() {
  static uint64_t builtAt = 0;
  static std::unordered_map<const GameObject*, int> order;
  if (builtAt == HierarchyVersion()) return order;
  builtAt = HierarchyVersion();
  order.clear();
  // A parent visited first gets 0 and its two children 1 and 2, so children rank in front of their
  // parent.
  int next = 0;
  SceneManager::VisitHierarchy([&](GameObject* o) {
    order[o] = next++;
    return true;
  });
  return order;
}

// Sends an event to the nearest object at or above `from` that has enabled handlers for it,
// to all of them; returns that object, or null.
template <class Handler>
GameObject* SendUp(GameObject* from, PointerEventData& data,
                   void (Handler::*method)(PointerEventData&)) {
  for (GameObject* o = from; o; o = o->parent()) {
    // Collected before any is called, since a handler may change the object's components. Each
    // reference is resolved again just before its call, and one that has become null is skipped.
    std::vector<Ref<Component>> handlers;
    o->ForEachComponent<Component>([&](Component* c) {
      if (c->isActiveAndEnabled() && ComponentCast<Handler>(c)) handlers.emplace_back(c);
    });
    if (handlers.empty()) continue;
    for (const Ref<Component>& c : handlers)
      if (Component* live = c.get())
        LogExceptions(
            "a pointer handler", [&] { (ComponentCast<Handler>(live)->*method)(data); }, live);
    return o;
  }
  return nullptr;
}
}  // namespace

ENGINE_REGISTER_COMPONENT(EventTrigger, "engine.EventTrigger");
ENGINE_REGISTER_COMPONENT(EventSystem, "engine.EventSystem");

void EventTrigger::Raise(EventTriggerType type, PointerEventData& data) {
  // The copy shares ownership of the entries: one removed by a callback still runs in this round,
  // one added waits for the next event.
  const auto entries = triggers_;  // a callback may change the list
  for (const auto& entry : entries)
    if (entry && entry->eventID == type) entry->callback.Invoke(data);
}

EventSystem* EventSystem::current() {
  const std::vector<EventSystem*> all = All();
  return all.empty() ? nullptr : all.front();
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screenPoint) {
  std::vector<RaycastResult> results;
  GraphicRaycaster::RaycastEvery(screenPoint, results);
  if (results.empty()) return results;
  const auto& order = HierarchyOrder();
  for (RaycastResult& r : results) {
    auto it = order.find(r.gameObject);
    // An object the hierarchy walk did not reach gets -1 and ranks behind the others of its
    // sorting order.
    r.depth = it == order.end() ? -1 : it->second;
  }
  // Sorting order 5 at depth 3 comes before order 0 at depth 40. Results equal in both keep the
  // order the raycast gave.
  std::stable_sort(results.begin(), results.end(),
                   [](const RaycastResult& a, const RaycastResult& b) {
                     if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
                     return a.depth > b.depth;
                   });
  return results;
}

GameObject* EventSystem::currentSelectedGameObject() { return State().selected.get(); }

void EventSystem::SetSelectedGameObject(GameObject* object) { State().selected = object; }

Vector3 Input::mousePosition() {
  const Vector2 p = State().pointer;
  return {p.x, p.y, 0};
}

void Input::SetPointerPosition(Vector2 position) { State().pointer = position; }

GameObject* Input::Tap(Vector2 screenPoint) {
  SetPointerPosition(screenPoint);
  // The pointer has already moved by now, but the selection stays as it was.
  if (!EventSystem::current()) {
    Log::Warning("Input.Tap: no EventSystem is active, so the tap goes nowhere");
    return nullptr;
  }
  const std::vector<RaycastResult> hits = EventSystem::RaycastAll(screenPoint);
  // A tap elsewhere takes the focus away; a click handler may give it again.
  State().selected = nullptr;
  if (hits.empty()) return nullptr;
  GameObject* hit = hits.front().gameObject;
  PointerEventData data{screenPoint, hit};
  // Each event searches upwards from the hit on its own, so a child may take the down and its
  // parent the click. Only the click's taker is returned.
  SendUp(hit, data, &IPointerDownHandler::OnPointerDown);
  SendUp(hit, data, &IPointerUpHandler::OnPointerUp);
  return SendUp(hit, data, &IPointerClickHandler::OnPointerClick);
}

void Input::BackKey() { State().pressed.insert(KeyCode::Escape); }

void Input::BeginFrame() {
  InputState& s = State();
  // A key pressed during frame 3 is down in frame 4 and gone in frame 5.
  s.down = std::move(s.pressed);
  s.pressed.clear();
}

bool Input::GetKeyDown(KeyCode key) { return State().down.contains(key); }

}  // namespace engine
