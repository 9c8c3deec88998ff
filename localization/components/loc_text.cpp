/*
 * Finds the text for a key and writes it to the game object, looking it up again only when the
 * language or the key has changed.
 */
#include "localization/components/loc_text.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "foundation/engine_utils/game_object_extensions.h"

namespace Tovrin::Localizables {

ENGINE_REGISTER_COMPONENT(Loc_Text, "Tovrin.Localizables.Loc_Text");

bool Loc_Text::PrepareFirstLookup() {
  // An empty key is logged but does not stop the lookup, so DefaultValue can still be shown.
  if (LocalizeKey.empty()) engine::Log::Info("LocalizeKey is empty.", gameObject());
  return true;
}

void Loc_Text::Localize() {
  if (language_ == Localizable::Language && localizeKey_ == LocalizeKey) return;
  language_ = Localizable::Language;
  localizeKey_ = LocalizeKey;
  localized_ = Localizable::Localize(LocalizeKey, LookupParameters(), DefaultValue).value_or("");
  GameObjectExtensions::SetText(gameObject(), localized_);
}

}  // namespace Tovrin::Localizables
