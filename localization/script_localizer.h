#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "localization/localizer_asset.h"

namespace Tovrin::Localizables {

struct LocalizeItem {
  std::string Key;
  std::string Value;

  template <class V>
  void VisitFields(V& v) {
    v("Key", Key);
    v("Value", Value);
  }
};

// Texts set in the asset as key and value pairs; a later pair replaces an earlier one of the
// same key.
class ScriptLocalizer : public DictionaryLocalizer {
 public:
  std::string language;
  std::vector<LocalizeItem> Items;

  std::optional<std::string_view> Language() const override { return language; }
  void OnEnable() override;

  template <class V>
  void VisitFields(V& v) {
    v("language", language);
    v("priority", priority);
    v("verbose", verbose);
    v("Items", Items);
  }
};

}  // namespace Tovrin::Localizables
