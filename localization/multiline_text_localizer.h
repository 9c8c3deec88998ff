#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "localization/localizer_asset.h"

namespace Tovrin::Localizables {

// One key whose text may span lines.
class MultilineTextLocalizer : public LocalizerAsset {
 public:
  std::string language;
  std::string localizeKey;
  std::string localizeContent;

  std::optional<std::string_view> Language() const override { return language; }
  bool CanLocalize(std::string_view key) const override {
    return !key.empty() && key == localizeKey;
  }
  // The content for any key but the empty one: the registry asks only after CanLocalize.
  std::optional<std::string> Localize(std::string_view key,
                                      const std::vector<Parameter>& parameters) const override;
  void OnEnable() override;
  void OnDisable() override;

  template <class V>
  void VisitFields(V& v) {
    v("language", language);
    v("verbose", verbose);
    v("priority", priority);
    v("localizeKey", localizeKey);
    v("localizeContent", localizeContent);
  }
};

}  // namespace Tovrin::Localizables
