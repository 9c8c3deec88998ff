#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/data_asset.h"
#include "localization/localizable.h"

namespace Tovrin::Localizables {

// A localizer that is a data asset: it is in the registry while it is enabled.
class LocalizerAsset : public engine::ScriptableObject, public ILocalizer {
 public:
  int32_t priority = 0;
  bool verbose = false;

  // A localizer freed without being disabled must not stay in the registry.
  ~LocalizerAsset() override;

  int32_t Priority() const override { return priority; }

 protected:
  // Through the registry, with the verbose line when the registry took the call.
  void Register();
  void Unregister();

 private:
  void Report(const char* what) const;
};

// A localizer over a key-to-text map made when it is enabled and emptied when it is disabled.
class DictionaryLocalizer : public LocalizerAsset {
 public:
  std::map<std::string, std::string, std::less<>> dictionary;

  bool CanLocalize(std::string_view key) const override;
  // Absent for an empty or unknown key.
  std::optional<std::string> Localize(std::string_view key,
                                      const std::vector<Parameter>& parameters) const override;
  void OnDisable() override;
};

}  // namespace Tovrin::Localizables
