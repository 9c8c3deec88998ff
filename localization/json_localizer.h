#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/assets/assets.h"
#include "engine/core/object.h"
#include "localization/localizer_asset.h"

namespace Tovrin::Localizables {

// Texts of one flat JSON object; its "_lang" entry gives the language, and every top-level
// entry, "_lang" included, becomes a key. Comments are not allowed, trailing commas are.
class JsonLocalizer : public DictionaryLocalizer {
 public:
  engine::Ref<engine::TextAsset> jsonTextFile;

  std::optional<std::string_view> Language() const override { return language_; }

  // Without a file: a warning, and it registers empty. A file that does not read as an object
  // with "_lang" is an error line and leaves it unregistered.
  void OnEnable() override;

  template <class V>
  void VisitFields(V& v) {
    v("jsonTextFile", jsonTextFile);
    v("priority", priority);
    v("verbose", verbose);
  }

 private:
  // False when the localizer must stay out of the registry.
  bool ReadFile();

  std::optional<std::string> language_;
};

}  // namespace Tovrin::Localizables
