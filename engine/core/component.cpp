/*
 * Keeps the process-wide tables behind component type queries and typed hook runs, and the
 * Component members that need the full GameObject and World. Type ids index both tables, which
 * grow when a larger id is stored.
 */
#include "engine/core/component.h"

#include "engine/core/game_object.h"
#include "engine/core/world.h"

namespace engine {

template class TypeRegistry<Component>;

uint32_t NextComponentTypeId() {
  // The first id handed out is 1, which leaves 0 for components made without a type.
  static uint32_t last = 0;
  return ++last;
}

namespace {
std::vector<detail::TypeHookRuns>& HookRuns() {
  static auto* runs = new std::vector<detail::TypeHookRuns>();
  return *runs;
}
}  // namespace

const std::vector<detail::TypeHookRuns>& detail::HookRunsByType() { return HookRuns(); }

void detail::SetHookRuns(uint32_t typeId, TypeHookRuns runs) {
  std::vector<TypeHookRuns>& all = HookRuns();
  // Skipped ids get null runs: storing type 5 in an empty table makes six entries.
  if (typeId >= all.size()) all.resize(typeId + 1);
  all[typeId] = runs;
}

void detail::CastTable::Set(uint32_t made, uint32_t asked, int32_t offset) {
  if (made >= rows.size()) rows.resize(made + 1);
  std::vector<int32_t>& row = rows[made];
  // New cells must read kCastUnknown, since 0 is a real offset.
  if (asked >= row.size()) row.resize(asked + 1, kCastUnknown);
  row[asked] = offset;
}

// The frame walks components densely: the base is its vtable, record and object pointers and
// one word of flags and type.
static_assert(sizeof(Component) <= 32);

const ComponentList& detail::ComponentsOf(const GameObject* object) { return object->components(); }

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
