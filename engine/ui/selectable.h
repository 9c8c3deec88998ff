#pragma once

#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/transform.h"
#include "engine/ui/event_system.h"
#include "engine/ui/listener_event.h"

namespace engine {

// The base of the controls a pointer can work.
class Selectable : public Component {
 public:
  bool interactable() const { return interactable_; }
  void SetInteractable(bool value) { interactable_ = value; }
  // Interactable itself, under canvas groups that allow it, and active and enabled.
  bool IsInteractable() const;

  template <class V>
  void VisitFields(V& v) {
    v("interactable", interactable_);
  }

 private:
  bool interactable_ = true;
};

class Button : public Selectable, public IPointerClickHandler {
 public:
  ListenerEvent<>& onClick() { return onClick_; }
  void OnPointerClick(PointerEventData& data) override;

  template <class V>
  void VisitFields(V& v) {
    Selectable::VisitFields(v);
    v("onClick", onClick_);
  }

 private:
  ListenerEvent<> onClick_;
};

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  bool isOn() const { return isOn_; }
  // Tells onValueChanged when the state changes.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on) { isOn_ = on; }
  ListenerEvent<bool>& onValueChanged() { return onValueChanged_; }
  // A click flips the state.
  void OnPointerClick(PointerEventData& data) override;

  template <class V>
  void VisitFields(V& v) {
    Selectable::VisitFields(v);
    v("isOn", isOn_);
    v("onValueChanged", onValueChanged_);
  }

 private:
  bool isOn_ = true;
  ListenerEvent<bool> onValueChanged_;
};

// A value between two bounds. Its fill rectangle, when it has one, spans the part of its
// parent from the left edge to the value: its horizontal anchors go from 0 to the value's place
// between the bounds.
class Slider : public Selectable {
 public:
  void Awake() override;
  float minValue() const { return minValue_; }
  void SetMinValue(float value);
  float maxValue() const { return maxValue_; }
  void SetMaxValue(float value);
  float value() const { return value_; }
  // Kept between the bounds; tells onValueChanged when the value changes.
  void SetValue(float value);
  ListenerEvent<float>& onValueChanged() { return onValueChanged_; }
  void SetFillRect(RectTransform* fill) {
    fillRect_ = fill;
    UpdateFill();
  }

  template <class V>
  void VisitFields(V& v) {
    Selectable::VisitFields(v);
    v("minValue", minValue_);
    v("maxValue", maxValue_);
    v("value", value_);
    v("onValueChanged", onValueChanged_);
    v("fillRect", fillRect_);
  }

 private:
  void UpdateFill();

  float minValue_ = 0;
  float maxValue_ = 1;
  float value_ = 0;
  Ref<RectTransform> fillRect_;
  ListenerEvent<float> onValueChanged_;
};

// A click focuses the field (it becomes the selected object); typed text goes to the focused
// field while it is interactable.
class InputField : public Selectable, public IPointerClickHandler {
 public:
  const std::string& text() const { return text_; }
  // Tells onValueChanged when the text changes.
  void SetText(std::string text);
  ListenerEvent<const std::string&>& onValueChanged() { return onValueChanged_; }
  bool isFocused() const;
  void OnPointerClick(PointerEventData& data) override;

  // The field on the selected object, or null.
  static InputField* focused();
  // Typed text (UTF-8) at the end of the focused field's text.
  static void TypeText(std::string_view text);
  // Takes the last character off the focused field's text.
  static void DeleteBackward();

  template <class V>
  void VisitFields(V& v) {
    Selectable::VisitFields(v);
    v("text", text_);
    v("onValueChanged", onValueChanged_);
  }

 private:
  std::string text_;
  ListenerEvent<const std::string&> onValueChanged_;
};

}  // namespace engine
