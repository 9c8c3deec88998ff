#pragma once

// Small operations on an engine object: put a text, a font, a sprite, a colour or an alpha into
// whichever suitable component it has, wire click, toggle and pointer handlers, find children.
// Every caller gets the same order of tries and the same log line for a missing component.
// Most return the object, so that calls chain. The sprite-library operations are in
// ui_toolkit/sprites/sprite_extensions.h, beside the libraries they use.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/assets.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/transform.h"
#include "engine/ui/event_system.h"
#include "engine/ui/selectable.h"

namespace Tovrin::GameObjectExtensions {

using engine::GameObject;

// The plain text component, else the interface text renderer, else the world one.
GameObject* SetText(GameObject* gameObject, std::string text);
// Into the plain text component.
GameObject* SetFont(GameObject* gameObject, engine::Font* font);
// Into the interface text renderer (the world variant is not tried).
GameObject* SetFont(GameObject* gameObject, engine::FontAsset* font);
// Into the sprite renderer.
GameObject* SetSprite(GameObject* gameObject, engine::Sprite* sprite);
// Into the interface image.
GameObject* SetImage(GameObject* gameObject, engine::Sprite* sprite);
// The interface image, else the sprite renderer.
GameObject* SetSpriteRendeOrImage(GameObject* gameObject, engine::Sprite* sprite);
// The interface image, else the sprite renderer; silent when neither is there.
GameObject* SetSpriteColor(GameObject* gameObject, engine::Color color);
// The graphic's colour, or transparent black without one.
engine::Color GetColor(GameObject* gameObject);
GameObject* SetColor(GameObject* gameObject, engine::Color color);
// The canvas group, else the graphic's colour alpha.
GameObject* SetAlpha(GameObject* gameObject, float alpha);
GameObject* SetGraphicAlpha(GameObject* gameObject, float alpha);
GameObject* SetCanvasAlpha(GameObject* gameObject, float alpha);

// Null handlers return at once, without a look at the object.
GameObject* OnClick(GameObject* gameObject, std::function<void()> handler);
template <class C>
GameObject* OnClick(GameObject* gameObject, C* owner, void (C::*method)());
// Removes a member handler added by OnClick.
template <class C>
GameObject* RemoveOnClick(GameObject* gameObject, C* owner, void (C::*method)());
// Removes every click listener added at run time.
GameObject* ClearOnClick(GameObject* gameObject);
GameObject* OnToggle(GameObject* gameObject, std::function<void(bool)> handler);

// Direct children (by name or '/' path) before any grandchild; the first child's subtree before
// the second's. Null when none matches.
GameObject* FindChild(GameObject* gameObject, std::string_view childName);
engine::Transform* FindChild(engine::Transform* transform, std::string_view childName);
// The button of the child of that name, or null.
engine::Button* GetButton(GameObject* gameObject, std::string_view buttonName);
engine::RectTransform* rectTransform(GameObject* gameObject);
// Destroys every direct child (at the end of the frame); detaching moves them out at once.
GameObject* Clear(GameObject* gameObject, bool detachChildren);

using TriggerEntry = std::shared_ptr<engine::EventTrigger::Entry>;
// A new entry of that kind on the object's pointer-event trigger (added when missing) that
// calls the handler, ignoring the event data.
TriggerEntry AddEventTrigger(GameObject* gameObject, engine::EventTriggerType eventID,
                             std::function<void()> handler);
void RemoveEventTrigger(GameObject* gameObject, const TriggerEntry& entry);
// Removes every entry of that kind; the others keep their order.
void ClearEventTrigger(GameObject* gameObject, engine::EventTriggerType eventID);

// Stores the component M of the child named nameInScene; a missing child leaves the variable
// as it was. Both failures are error lines.
template <class M>
void BindVariable(GameObject* gameObject, engine::Ref<M>& variable, std::string_view nameInScene);

// Of a grid's children: column counts those that share child 0's x, row is one more than
// those before the first of them.
void GetColumnAndRow(GameObject* gameObject, int& column, int& row);

// Adds a new ScaleToParent (also beside one the object already has) and sets its
// MaintainAspectRatio. The component belongs to the screens' widgets, a library above this one,
// which installs the maker when it is loaded; without it the call is one error line.
void ScaleFitToParent(GameObject* gameObject, bool maintainAspectRatio);
using ScaleFitMaker = void (*)(GameObject* gameObject, bool maintainAspectRatio);
void SetScaleFitToParentMaker(ScaleFitMaker maker);

namespace detail {
// The object's button, or null after the info line "<operation>: cannot find the <what>
// component for <name>".
engine::Button* ButtonOrLog(GameObject* gameObject, std::string_view message);
}  // namespace detail

template <class C>
GameObject* OnClick(GameObject* gameObject, C* owner, void (C::*method)()) {
  if (!owner || !method) return gameObject;
  if (engine::Button* button = detail::ButtonOrLog(
          gameObject, "OnClick: cannot find the Button or Button component for "))
    button->onClick().AddListener(owner, method);
  return gameObject;
}

template <class C>
GameObject* RemoveOnClick(GameObject* gameObject, C* owner, void (C::*method)()) {
  if (!owner || !method) return gameObject;
  if (engine::Button* button = detail::ButtonOrLog(
          gameObject, "RemoveOnClick: cannot find the Button or Button component for "))
    button->onClick().RemoveListener(owner, method);
  return gameObject;
}

template <class M>
void BindVariable(GameObject* gameObject, engine::Ref<M>& variable, std::string_view nameInScene) {
  GameObject* child = FindChild(gameObject, nameInScene);
  if (!child) {
    engine::Log::Error("BIND CANNOT FIND " + std::string(nameInScene));
    return;
  }
  variable = child->GetComponent<M>();
  if (!variable) engine::Log::Error("BIND CANNOT FIND COMPONENT IN " + std::string(nameInScene));
}

}  // namespace Tovrin::GameObjectExtensions
