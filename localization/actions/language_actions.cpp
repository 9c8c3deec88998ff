/*
 * Lets a flow graph set or read the registry's language; either action finishes inside OnEnter.
 */
#include "localization/actions/language_actions.h"

#include "localization/localizable.h"

namespace Tovrin::Localizables::Action {

ENGINE_REGISTER_ACTION(SetLanguage, "Tovrin.Localizables.Action.SetLanguage");
ENGINE_REGISTER_ACTION(GetLanguage, "Tovrin.Localizables.Action.GetLanguage");

void SetLanguage::OnEnter() {
  Localizable::SetLanguage(language.Value());
  // Read back from the registry, since the requested text may not have been taken.
  language.SetValue(Localizable::Language.value_or(""));
  Finish();
}

void GetLanguage::OnEnter() {
  language.SetValue(Localizable::Language.value_or(""));
  Finish();
}

}  // namespace Tovrin::Localizables::Action
