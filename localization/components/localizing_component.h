#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "localization/localizable.h"

namespace Tovrin::Localizables {

// A placeholder value as the designers set it on a component.
struct ParameterField {
  std::string Key;
  std::string Value;

  template <class V>
  void VisitFields(V& v) {
    v("Key", Key);
    v("Value", Value);
  }
};

// The shared life of the components that keep an object's text or font in step with the
// language: localize before the first frame, and then every frame while Persistent, or stay
// until ShouldDestroy tells that the result is there.
class LocalizingComponent : public engine::Component {
 public:
  bool Persistent = true;
  bool Retry = true;
  std::vector<ParameterField> Parameters;

  template <class V>
  void VisitFields(V& v) {
    v("Persistent", Persistent);
    v("Retry", Retry);
    v("Parameters", Parameters);
  }

  virtual bool ShouldDestroy() const = 0;

  void Start() override;
  void Update() override;

 protected:
  // Before the first lookup; false keeps the component from localizing before its first frame.
  virtual bool PrepareFirstLookup() { return true; }
  virtual void Localize() = 0;

  std::vector<Parameter> LookupParameters() const;
  // Each lookup gets a number; a load that completes for an older one is dropped, so an older
  // font never lands after a newer one.
  uint64_t NextLookup() { return ++lookup_; }
  bool IsCurrentLookup(uint64_t lookup) const { return lookup == lookup_; }

 private:
  void RemoveWhenDone();
  uint64_t lookup_ = 0;
};

}  // namespace Tovrin::Localizables
