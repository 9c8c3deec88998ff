#pragma once

#include <string>

#include "localization/components/text_font_localizer.h"

namespace Tovrin::Localizables {

// Gives the object's text renderers the font asset and material that the localized value of
// its key names.
class Loc_TMPFont : public TextFontLocalizer {
 public:
  std::string LocalizeKey;
  engine::Ref<engine::FontAsset> DefaultValue;

  template <class V>
  void VisitFields(V& v) {
    LocalizingComponent::VisitFields(v);
    v("LocalizeKey", LocalizeKey);
    v("DefaultValue", DefaultValue);
    v("Source", Source);
  }

 protected:
  bool PrepareFirstLookup() override;
  void Localize() override;
};

}  // namespace Tovrin::Localizables
