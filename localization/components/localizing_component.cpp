/*
 * Runs one lookup at start, then repeats it on each update while Persistent; otherwise an update
 * only checks whether the component can be destroyed.
 */
#include "localization/components/localizing_component.h"

namespace Tovrin::Localizables {

void LocalizingComponent::Start() {
  // On false nothing is destroyed either, so a later Update can still localize.
  if (!PrepareFirstLookup()) return;
  Localize();
  RemoveWhenDone();
}

void LocalizingComponent::Update() {
  if (Persistent)
    Localize();
  else
    RemoveWhenDone();
}

void LocalizingComponent::RemoveWhenDone() {
  if (ShouldDestroy()) engine::Destroy(this);
}

std::vector<Parameter> LocalizingComponent::LookupParameters() const {
  std::vector<Parameter> parameters;
  parameters.reserve(Parameters.size());
  for (const ParameterField& p : Parameters) parameters.emplace_back(p.Key, p.Value);
  return parameters;
}

}  // namespace Tovrin::Localizables
