/*
 * Looks up a font name by key, loads that font and sets it on the object. Localize records the
 * language and key first, so a repeated call with both unchanged does no work. completed_ turns
 * true once the lookup fails or the load answers, and ShouldDestroy relies on it.
 */
#include "localization/components/loc_font.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "foundation/engine_utils/game_object_extensions.h"

namespace Tovrin::Localizables {

ENGINE_REGISTER_COMPONENT(Loc_Font, "Tovrin.Localizables.Loc_Font");

bool Loc_Font::ShouldDestroy() const {
  // Retry keeps the component until a font has really loaded; showing the default does not count.
  if (Persistent || (Retry && !localized_)) return false;
  return completed_;
}

bool Loc_Font::PrepareFirstLookup() {
  if (LocalizeKey.empty()) engine::Log::Info("LocalizeKey is empty.", gameObject());
  return true;
}

void Loc_Font::Localize() {
  if (language_ == Localizable::Language && localizeKey_ == LocalizeKey) return;
  language_ = Localizable::Language;
  localizeKey_ = LocalizeKey;
  const uint64_t lookup = NextLookup();
  const std::optional<std::string> value = Localizable::Localize(LocalizeKey, LookupParameters());
  completed_ = false;
  if (!value) {
    engine::Log::Error("No localizable value that matches :" + LocalizeKey + " in " +
                       language_.value_or(""));
    completed_ = true;
    return;
  }
  LoadFont(Source, *value, [self = engine::Ref<Loc_Font>(this), lookup](engine::Font* font) {
    // The load may answer after the component has gone or a newer lookup has begun; such an answer
    // is dropped.
    if (!self.IsAlive() || !self->IsCurrentLookup(lookup)) return;
    self->completed_ = true;
    self->localized_ = font;
    GameObjectExtensions::SetFont(self->gameObject(), font ? font : self->DefaultValue.get());
  });
}

}  // namespace Tovrin::Localizables
