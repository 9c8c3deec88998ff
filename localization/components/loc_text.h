#pragma once

#include <optional>
#include <string>

#include "localization/components/localizing_component.h"

namespace Tovrin::Localizables {

// Writes the localized text of its key into the object's text.
class Loc_Text : public LocalizingComponent {
 public:
  std::string LocalizeKey;
  std::string DefaultValue;

  template <class V>
  void VisitFields(V& v) {
    LocalizingComponent::VisitFields(v);
    v("LocalizeKey", LocalizeKey);
    v("DefaultValue", DefaultValue);
  }

  // Stays while persistent, or while retrying without a text.
  bool ShouldDestroy() const override { return !Persistent && !(Retry && localized_.empty()); }
  const std::string& localized() const { return localized_; }

 protected:
  bool PrepareFirstLookup() override;
  void Localize() override;

 private:
  std::string localized_;
  std::optional<std::string> localizeKey_;
  std::optional<std::string> language_;
};

}  // namespace Tovrin::Localizables
