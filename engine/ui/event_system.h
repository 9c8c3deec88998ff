#pragma once

// Pointer and key input to the interface. A tap raycasts the graphics of every canvas that
// has a GraphicRaycaster: the front-most one hit (larger canvas sorting order first, then
// later in the hierarchy) takes pointer down, pointer up and click, each sent to the nearest
// object at or above it with a handler for it. Graphics under a canvas group that does not
// block raycasts are not hit; a hit on a button that is not interactable (itself, or through
// a canvas group) clicks nothing, and nothing behind it either.

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/canvas.h"
#include "engine/ui/listed.h"
#include "engine/ui/listener_event.h"

namespace engine {

struct PointerEventData {
  Vector2 position;
  GameObject* hit = nullptr;  // the object of the graphic hit
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& data) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& data) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& data) = 0;
};

enum class EventTriggerType { PointerDown = 2, PointerUp = 3, PointerClick = 4 };

// Pointer events to lists of callbacks. Entries are shared so that code can remove the entry
// it added; they are wired in code, not in templates.
class EventTrigger : public Component,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler {
 public:
  using TriggerEvent = ListenerEvent<PointerEventData&>;
  struct Entry {
    EventTriggerType eventID = EventTriggerType::PointerClick;
    TriggerEvent callback;
  };

  std::vector<std::shared_ptr<Entry>>& triggers() { return triggers_; }

  void OnPointerDown(PointerEventData& data) override {
    Raise(EventTriggerType::PointerDown, data);
  }
  void OnPointerUp(PointerEventData& data) override { Raise(EventTriggerType::PointerUp, data); }
  void OnPointerClick(PointerEventData& data) override {
    Raise(EventTriggerType::PointerClick, data);
  }

 private:
  void Raise(EventTriggerType type, PointerEventData& data);
  std::vector<std::shared_ptr<Entry>> triggers_;
};

// The dispatcher of input to the interface; without an enabled one, taps go nowhere.
class EventSystem : public Listed<EventSystem> {
 public:
  static EventSystem* current();
  // The object that took the last click (a tap that clicks nothing clears it), or null.
  static GameObject* currentSelectedGameObject();
  static void SetSelectedGameObject(GameObject* object);
  // Graphics under a screen point, front-most first.
  static std::vector<RaycastResult> RaycastAll(Vector2 screenPoint);
};

enum class KeyCode { None = 0, Escape = 27 };

class Input {
 public:
  static Vector3 mousePosition();
  static void SetPointerPosition(Vector2 position);
  // A tap at a screen point (pixels from the bottom left): moves the pointer there and sends
  // the pointer events. Returns the object that took the click, or null.
  static GameObject* Tap(Vector2 screenPoint);
  // Presses the back key; GetKeyDown(KeyCode::Escape) holds during the next frame.
  static void BackKey();
  // The key went down in this frame.
  static bool GetKeyDown(KeyCode key);
  // The key presses since the last frame become this frame's: the frame's first step after
  // the time (Engine::Tick).
  static void BeginFrame();
};

}  // namespace engine
