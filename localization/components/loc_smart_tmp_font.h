#pragma once

#include <string>
#include <string_view>

#include "engine/ui/selectable.h"
#include "localization/components/text_font_localizer.h"

namespace Tovrin::Localizables {

// Picks the Chinese or the English font key by the characters the object shows, so that a
// Chinese text always gets a font with its glyphs.
class Loc_SmartTMPFont : public TextFontLocalizer {
 public:
  std::string ChineseLocalizeKey;
  std::string EnglishLocalizeKey;
  engine::Ref<engine::FontAsset> ChineseDefaultValue;
  engine::Ref<engine::FontAsset> EnglishDefaultValue;

  template <class V>
  void VisitFields(V& v) {
    LocalizingComponent::VisitFields(v);
    v("ChineseLocalizeKey", ChineseLocalizeKey);
    v("EnglishLocalizeKey", EnglishLocalizeKey);
    v("ChineseDefaultValue", ChineseDefaultValue);
    v("EnglishDefaultValue", EnglishDefaultValue);
    v("Source", Source);
  }

  // True when the text holds a character outside the ASCII letters, digits, "_", space, "."
  // and "-": punctuation, line breaks and every non-Latin letter count.
  static bool IsNonEnglish(std::string_view text);
  bool isNonEnglish() const { return isNonEnglish_; }

 protected:
  bool PrepareFirstLookup() override;
  void Localize() override;

 private:
  engine::Ref<engine::InputField> inputField_;
  std::string text_;
  bool isNonEnglish_ = false;
};

}  // namespace Tovrin::Localizables
