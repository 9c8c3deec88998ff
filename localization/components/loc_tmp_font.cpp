/*
 * Turns the localized value of a key into a font and material for the object's text renderers, or
 * sets the default font when there is no value.
 */
#include "localization/components/loc_tmp_font.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "foundation/engine_utils/game_object_extensions.h"

namespace Tovrin::Localizables {

ENGINE_REGISTER_COMPONENT(Loc_TMPFont, "Tovrin.Localizables.Loc_TMPFont");

bool Loc_TMPFont::PrepareFirstLookup() {
  if (LocalizeKey.empty()) {
    engine::Log::Info("LocalizeKey is empty at game object " + gameObject()->name(), gameObject());
    return false;
  }
  // Must come before Localize, because the loaded font and material are set through these
  // references.
  TakeRenderers();
  return true;
}

void Loc_TMPFont::Localize() {
  const std::optional<std::string>& language = Localizable::Language;
  if (!language || language->empty() || LocalizeKey.empty()) return;
  if (language_ == language && localizeKey_ == LocalizeKey) return;
  // Recorded before the lookup, so a missing value warns once for a language and key, not on each
  // frame.
  language_ = language;
  localizeKey_ = LocalizeKey;
  // Taken even if no value is found, so a load still running for the previous language cannot
  // overwrite the default font.
  const uint64_t lookup = NextLookup();
  const std::optional<std::string> value = Localizable::Localize(LocalizeKey, LookupParameters());
  completed_ = false;
  if (value) {
    ApplyFontValue(lookup, *value, DefaultValue.get());
    return;
  }
  engine::Log::Warning("No localizable value that matches :\"" + *localizeKey_ + "\" in " +
                       *language_);
  completed_ = true;
  GameObjectExtensions::SetFont(gameObject(), DefaultValue.get());
}

}  // namespace Tovrin::Localizables
