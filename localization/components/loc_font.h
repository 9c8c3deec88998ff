/*
 * Declares a component that sets an object's font anew when the language or key changes. The
 * public fields choose the key, the source and the fallback font, while the private ones remember
 * the last lookup and its outcome.
 */
#pragma once

#include <optional>
#include <string>

#include "engine/content/assets.h"
#include "localization/components/font_loading.h"
#include "localization/components/localizing_component.h"

namespace Tovrin::Localizables {

// Loads the plain font that the localized value of its key names.
class Loc_Font : public LocalizingComponent {
 public:
  std::string LocalizeKey;
  engine::Ref<engine::Font> DefaultValue;
  ELoadSource Source = ELoadSource::FROM_RESOURCE;

  template <class V>
  void VisitFields(V& v) {
    LocalizingComponent::VisitFields(v);
    v("LocalizeKey", LocalizeKey);
    v("DefaultValue", DefaultValue);
    v("Source", Source);
  }

  bool ShouldDestroy() const override;
  engine::Font* localized() const { return localized_.get(); }
  bool completed() const { return completed_; }

 protected:
  bool PrepareFirstLookup() override;
  void Localize() override;

 private:
  engine::Ref<engine::Font> localized_;
  // Unset until the first lookup, so that one always runs, even with an empty key and no language.
  std::optional<std::string> localizeKey_;
  std::optional<std::string> language_;
  bool completed_ = false;
};

}  // namespace Tovrin::Localizables
