#pragma once

#include <string_view>

#include "engine/content/handle.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace Porrel {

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
