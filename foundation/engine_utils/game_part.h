#pragma once

// What the parts of a running game (the board, the lane, the power-ups, the orders) share in
// setting themselves up: their object under the game's, their host, the scene objects they
// find by name, the templates they hold.

#include <string_view>

#include "engine/content/handle.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace Porrel {

// A new object of that name under `parent` (the scene root for null), with the part added and
// initialized.
template <class T>
T* CreateGamePart(const char* name, engine::GameObject* parent) {
  auto* part = engine::GameObject::Create(name, parent)->AddComponent<T>();
  part->Initialize();
  return part;
}

// A part's host, held with the host's own engine object: it reads null once that object is
// destroyed, so a part that outlives its host (a component destroyed alone) finds none.
template <class Host>
class HostRef {
 public:
  HostRef() = default;
  HostRef(Host* host, engine::Object* owner) : host_(host), owner_(owner) {}
  Host* get() const { return owner_.IsAlive() ? host_ : nullptr; }
  Host* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  // Where the part's work of the running level goes: the host's level scope, or `part` itself
  // without a host.
  engine::Object* LevelScopeOr(engine::Object* part) const {
    Host* host = get();
    return host ? host->levelScope() : part;
  }

 private:
  Host* host_ = nullptr;
  engine::Ref<engine::Object> owner_;
};

// A new object of that name under the host's owner's object, with the part added and
// initialized with its host; `owner` is the host's own engine object.
template <class T, class Host>
T* CreateGamePart(const char* name, Host* host, engine::Component* owner) {
  auto* part = engine::GameObject::Create(name, owner->gameObject())->AddComponent<T>();
  part->Initialize(HostRef<Host>(host, owner));
  return part;
}

// The scene object of that name; null, with "<who>: no <name>" logged, when there is none.
engine::Transform* FindSceneTransform(std::string_view name, std::string_view who,
                                      const engine::Object* context);

// A template loaded at once by address and held until released: its owner copies it all
// through play, and a template whose last handle goes is unloaded.
class HeldTemplate {
 public:
  // Loads now; on failure logs "<who>: cannot load the template ..." and holds nothing.
  engine::GameObject* Load(std::string_view address, std::string_view who,
                           const engine::Object* context);
  void Release();

 private:
  engine::AsyncOperationHandle<engine::GameObject> handle_;
};

}  // namespace Porrel
