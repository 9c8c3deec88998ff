/*
 * Rebuilds the dictionary from Items whenever it is enabled, and registers only once the texts are
 * in place.
 */
#include "localization/script_localizer.h"

namespace Tovrin::Localizables {

ENGINE_REGISTER_DATA_ASSET(ScriptLocalizer, "Tovrin.Localizables.ScriptLocalizer");

void ScriptLocalizer::OnEnable() {
  DictionaryLocalizer::OnEnable();
  dictionary.clear();
  for (const LocalizeItem& item : Items) dictionary[item.Key] = item.Value;
  Register();
}

}  // namespace Tovrin::Localizables
