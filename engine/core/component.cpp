#include "engine/core/component.h"

#include "engine/core/game_object.h"
#include "engine/core/world.h"

namespace engine {

template class TypeRegistry<Component>;

Component::~Component() { World::Get().Unregister(this); }

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

const std::string& Component::name() const {
  static const std::string none;
  return gameObject_ ? gameObject_->name() : none;
}

void Component::SetName(std::string name) {
  if (gameObject_) gameObject_->SetName(std::move(name));
}

void Component::SetEnabled(bool enabled) { World::Get().SetEnabled(this, enabled); }

}  // namespace engine
