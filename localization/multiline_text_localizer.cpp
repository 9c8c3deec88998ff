/*
 * Serves a single key with a single text, and is in the registry from being enabled until being
 * disabled.
 */
#include "localization/multiline_text_localizer.h"

namespace Tovrin::Localizables {

ENGINE_REGISTER_DATA_ASSET(MultilineTextLocalizer, "Tovrin.Localizables.MultilineTextLocalizer");

std::optional<std::string> MultilineTextLocalizer::Localize(
    std::string_view key, const std::vector<Parameter>& parameters) const {
  if (key.empty()) return std::nullopt;
  // Works on a copy, so localizeContent keeps its placeholders.
  return Localizable::ReplaceParameters(localizeContent, parameters);
}

void MultilineTextLocalizer::OnEnable() {
  LocalizerAsset::OnEnable();
  Register();
}

void MultilineTextLocalizer::OnDisable() {
  LocalizerAsset::OnDisable();
  Unregister();
}

}  // namespace Tovrin::Localizables
