/*
 * Chooses a font by what the object currently displays and applies it. Localize classifies the
 * shown text, picks the matching key and default, then looks the key up and hands the value to
 * ApplyFontValue. A call that finds the language and the shown text as last recorded does nothing.
 */
#include "localization/components/loc_smart_tmp_font.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "foundation/engine_utils/game_object_extensions.h"

namespace Tovrin::Localizables {

ENGINE_REGISTER_COMPONENT(Loc_SmartTMPFont, "Tovrin.Localizables.Loc_SmartTMPFont");

bool Loc_SmartTMPFont::IsNonEnglish(std::string_view text) {
  // Tested byte by byte: in UTF-8 each byte of a non-ASCII character falls outside these ranges.
  for (const char c : text) {
    const bool english = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                         (c >= '0' && c <= '9') || c == '_' || c == ' ' || c == '.' || c == '-';
    if (!english) return true;
  }
  return false;
}

bool Loc_SmartTMPFont::PrepareFirstLookup() {
  TakeRenderers();
  inputField_ = gameObject()->GetComponentInParent<engine::InputField>();
  return true;
}

void Loc_SmartTMPFont::Localize() {
  if (!HasRenderer() || !RenderersShowText()) return;
  if (const engine::InputField* field = inputField_.get(); field && field->text().empty()) return;
  const std::string shown = ShownText();
  if (language_ == Localizable::Language && shown == text_) return;

  isNonEnglish_ = IsNonEnglish(shown);
  const std::string& key = isNonEnglish_ ? ChineseLocalizeKey : EnglishLocalizeKey;
  engine::FontAsset* fallback =
      isNonEnglish_ ? ChineseDefaultValue.get() : EnglishDefaultValue.get();
  if (key.empty()) {
    GameObjectExtensions::SetFont(gameObject(), fallback);
    // Returns before language_ and text_ are recorded, so this text is not taken as already
    // handled.
    return;
  }
  localizeKey_ = key;
  language_ = Localizable::Language;
  text_ = shown;
  completed_ = false;
  const uint64_t lookup = NextLookup();
  // Non-English text is looked up in "loc_cn" whatever the current language: "Play!" takes
  // ChineseLocalizeKey there because of its "!".
  const std::optional<std::string> value = Localizable::Localize(
      isNonEnglish_ ? std::optional<std::string_view>("loc_cn") : Localizable::Language, key,
      LookupParameters(), std::nullopt);
  if (value) {
    ApplyFontValue(lookup, *value, fallback);
    return;
  }
  engine::Log::Error("No localizable value that matches :\"" + key + "\" in localization files.");
  completed_ = true;
  GameObjectExtensions::SetFont(gameObject(), fallback);
}

}  // namespace Tovrin::Localizables
