/*
 * Turns clicks and typed text into state changes of the interface controls and tells their
 * listeners. Click handlers act only on an interactable control, while the setters also work on
 * one that is not. A setter stores the new state before it calls the listeners, and stays silent
 * when nothing changed. Typed text reaches a field through the event system's selected object,
 * which a click on the field sets.
 */
#include "engine/ui/selectable.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Button, "engine.Button");
ENGINE_REGISTER_COMPONENT(Toggle, "engine.Toggle");
ENGINE_REGISTER_COMPONENT(Slider, "engine.Slider");
ENGINE_REGISTER_COMPONENT(InputField, "engine.InputField");

bool Selectable::IsInteractable() const {
  return interactable_ && isActiveAndEnabled() && CanvasGroup::GroupsAllowInteraction(gameObject());
}

void Button::OnPointerClick(PointerEventData&) {
  if (IsInteractable()) onClick_.Invoke();
}

void Toggle::SetIsOn(bool on) {
  if (on == isOn_) return;
  isOn_ = on;
  onValueChanged_.Invoke(on);
}

void Toggle::OnPointerClick(PointerEventData&) {
  if (IsInteractable()) SetIsOn(!isOn_);
}

void Slider::Awake() {
  Selectable::Awake();
  UpdateFill();
}

void Slider::UpdateFill() {
  if (!fillRect_.IsAlive()) return;
  const float span = maxValue_ - minValue_;
  // A zero span gives 0 rather than a division by zero. Reversed bounds work too: from 10 to 0,
  // the value 2.5 gives -7.5 / -10 = 0.75.
  const float place = span == 0 ? 0.0f : std::clamp((value_ - minValue_) / span, 0.0f, 1.0f);
  Vector2 min = fillRect_->anchorMin(), max = fillRect_->anchorMax();
  min.x = 0;
  max.x = place;
  fillRect_->SetAnchorMin(min);
  fillRect_->SetAnchorMax(max);
}

void Slider::SetMinValue(float value) {
  minValue_ = value;
  SetValue(value_);
  // SetValue returns early when the clamped value is the same, yet a new bound still moves that
  // value's place in the span.
  UpdateFill();
}

void Slider::SetMaxValue(float value) {
  maxValue_ = value;
  SetValue(value_);
  UpdateFill();
}

void Slider::SetValue(float value) {
  const float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
  value = std::clamp(value, lo, hi);
  if (value == value_) return;
  value_ = value;
  UpdateFill();
  onValueChanged_.Invoke(value);
}

void InputField::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  onValueChanged_.Invoke(text_);
}

bool InputField::isFocused() const {
  return EventSystem::currentSelectedGameObject() == gameObject();
}

void InputField::OnPointerClick(PointerEventData&) {
  if (IsInteractable()) EventSystem::SetSelectedGameObject(gameObject());
}

// The selection does not depend on interactability, so isFocused can be true while this gives null
// and typing is dropped.
InputField* InputField::focused() {
  GameObject* selected = EventSystem::currentSelectedGameObject();
  InputField* field = selected ? selected->GetComponent<InputField>() : nullptr;
  return field && field->IsInteractable() ? field : nullptr;
}

void InputField::TypeText(std::string_view text) {
  if (InputField* field = focused()) field->SetText(field->text_ + std::string(text));
}

void InputField::DeleteBackward() {
  InputField* field = focused();
  if (!field || field->text_.empty()) return;
  std::string text = field->text_;
  // Back over continuation bytes to the first byte of the last character.
  size_t cut = text.size() - 1;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  // For the bytes 61 C3 A9, cut goes from 2 to 1 and both bytes of the last character are erased.
  text.erase(cut);
  field->SetText(std::move(text));
}

}  // namespace engine
