#pragma once

// What the parts of a running game (the board, the lane, the power-ups, the orders) share in
// setting themselves up: their object under the game's, the scene objects they find by name,
// the templates they hold.

#include <string_view>

#include "engine/content/handle.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "game/board/board_host.h"

namespace Porrel {

// A new object of that name under the current host's object (the scene root without a host),
// with the part added and initialized.
template <class T>
T* CreateGamePart(const char* name) {
  BoardHost* host = BoardHost::Current();
  auto* part =
      engine::GameObject::Create(name, host ? host->hostObject() : nullptr)->AddComponent<T>();
  part->Initialize();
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
