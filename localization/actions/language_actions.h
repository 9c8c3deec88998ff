#pragma once

#include "engine/flow/action.h"
#include "engine/flow/variables.h"

namespace Tovrin::Localizables::Action {

// The text variable that both language actions leave holding the language in force.
class LanguageAction : public engine::FsmStateAction {
 public:
  engine::FsmString language;

  template <class V>
  void VisitFields(V& v) {
    v("language", language);
  }
  void Reset() override { language = engine::FsmString::None(); }
};

// Sets the registry's language (an empty text changes nothing) and writes back the language
// in force.
class SetLanguage : public LanguageAction {
 public:
  void OnEnter() override;
};

// Writes the registry's language; empty before one is set.
class GetLanguage : public LanguageAction {
 public:
  void OnEnter() override;
};

}  // namespace Tovrin::Localizables::Action
