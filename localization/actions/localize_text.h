#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/flow/action.h"
#include "engine/flow/variables.h"
#include "localization/localizable.h"

namespace Tovrin::Localizables::Action {

// What the two text actions share: placeholders from parallel key and value arrays, a result
// with a default, an optional target object, and onSuccess while repeating.
class TextActionBase : public engine::FsmStateAction {
 public:
  engine::FsmString defaultValue;
  bool everyFrame = false;
  std::vector<engine::FsmString> keys;
  std::vector<engine::FsmString> values;
  engine::FsmString result;
  engine::FsmGameObject target;
  engine::FsmEvent* onSuccess = nullptr;

  template <class V>
  void VisitFields(V& v) {
    v("defaultValue", defaultValue);
    v("everyFrame", everyFrame);
    v("keys", keys);
    v("values", values);
    v("result", result);
    v("target", target);
    v("onSuccess", onSuccess);
  }

  // The graph editor shows onSuccess only for a repeating action, the one that sends it.
  bool HideFsmEvents() const { return !everyFrame; }

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override { DoWork(); }

 protected:
  // The looked-up text, empty when there is none.
  virtual std::string Lookup(const std::vector<Localizables::Parameter>& parameters) = 0;
  // Refilled on every run from the keys that are not empty.
  const std::vector<Localizables::Parameter>& Parameters();
  // The warning of a value array shorter than its names: the first time only.
  void WarnOnce(const std::string& text);

 private:
  void DoWork();
  std::vector<Localizables::Parameter> parameters_;
  bool warned_ = false;
};

// Looks a key up in the current language.
class LocalizeText : public TextActionBase {
 public:
  engine::FsmString localizeKey;

  template <class V>
  void VisitFields(V& v) {
    v("localizeKey", localizeKey);
    TextActionBase::VisitFields(v);
  }
  void Reset() override;

 protected:
  std::string Lookup(const std::vector<Localizables::Parameter>& parameters) override;
};

// Picks the text of the current language from values written into the action.
class QuickLocalizeText : public TextActionBase {
 public:
  std::vector<std::string> locLanguages;
  std::vector<std::string> locValues;

  template <class V>
  void VisitFields(V& v) {
    TextActionBase::VisitFields(v);
    v("locLanguages", locLanguages);
    v("locValues", locValues);
  }
  void Reset() override;

 protected:
  std::string Lookup(const std::vector<Localizables::Parameter>& parameters) override;
};

}  // namespace Tovrin::Localizables::Action
