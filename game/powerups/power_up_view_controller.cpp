/*
 * Mirrors a power-up's remaining uses onto its button in a single call, with badge and press state
 * sharing the test num > 0; badge, label and button are each optional and skipped when not found.
 */
#include "game/powerups/power_up_view_controller.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/ui/selectable.h"
#include "foundation/engine_utils/game_object_extensions.h"

namespace Porrel {

ENGINE_REGISTER_COMPONENT(PowerUpViewController, "Porrel.PowerUpViewController");

void PowerUpViewController::SetPowerQty(int32_t num) {
  const bool left = num > 0;
  if (engine::GameObject* badge = (*this)["[Quantity]"]) badge->SetActive(left);
  if (engine::GameObject* label = (*this)["[Quantity Label]"])
    Tovrin::GameObjectExtensions::SetText(label, std::to_string(num));
  if (auto* button = GetComponent<engine::Button>()) button->SetInteractable(left);
}

}  // namespace Porrel
