/*
 * Ties localizer assets to the registry and serves texts from a map. Repeated Register or
 * Unregister calls change nothing and log nothing, because the registry refuses them.
 */
#include "localization/localizer_asset.h"

#include "engine/core/log.h"

namespace Tovrin::Localizables {

// Goes to the registry directly: Unregister may log through the virtual Language(), whose override
// is already gone during this destructor.
LocalizerAsset::~LocalizerAsset() { Localizable::RemoveLocalizer(this); }

void LocalizerAsset::Register() {
  if (Localizable::AddLocalizer(this)) Report("registered");
}

void LocalizerAsset::Unregister() {
  if (Localizable::RemoveLocalizer(this)) Report("unregistered");
}

void LocalizerAsset::Report(const char* what) const {
  if (!verbose) return;
  engine::Log::Info(
      "Localizer " + name() + " (" + std::string(Language().value_or("")) + ") " + what, this);
}

bool DictionaryLocalizer::CanLocalize(std::string_view key) const {
  return !key.empty() && dictionary.find(key) != dictionary.end();
}

std::optional<std::string> DictionaryLocalizer::Localize(
    std::string_view key, const std::vector<Parameter>& parameters) const {
  if (key.empty()) return std::nullopt;
  auto it = dictionary.find(key);
  if (it == dictionary.end()) return std::nullopt;
  // Fills a copy, so the stored text keeps its placeholders for the next lookup.
  return Localizable::ReplaceParameters(it->second, parameters);
}

void DictionaryLocalizer::OnDisable() {
  ScriptableObject::OnDisable();
  dictionary.clear();
  Unregister();
}

}  // namespace Tovrin::Localizables
