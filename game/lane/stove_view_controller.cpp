/*
 * Shows a pan's ingredient through a view on its own object and keeps its fire pulsing from Start
 * on. Without that view, setting a code does nothing and reading one gives -1.
 */
#include "game/lane/stove_view_controller.h"

#include "engine/tween/tweens.h"

namespace Porrel {

ENGINE_REGISTER_COMPONENT(StoveViewController, "Porrel.StoveViewController");

void StoveViewController::Start() {
  UIViewController::Start();
  ingredientVC = GetComponent<IngredientViewController>();
  if (engine::Transform* fire = transform()->Find("[Fire]")) {
    fire_ = fire->gameObject();
    // Yoyo runs each 0.1 s swing back again, between the starting scale and 1.2.
    engine::Tweens::Scale(fire, 1.2f, 0.1f)
        ->SetEase(engine::Ease::InOutBounce)
        ->SetLoops(-1, engine::LoopType::Yoyo);
  }
}

void StoveViewController::OnDestroy() {
  UIViewController::OnDestroy();
  if (fire_) engine::Tweens::KillAll(fire_.get());
}

void StoveViewController::SetIngredient(int32_t index) {
  if (ingredientVC) ingredientVC->SetIngredientSprite(index);
}

int32_t StoveViewController::GetIngredientIndex() const {
  return ingredientVC ? ingredientVC->IngredientIndex : -1;
}

}  // namespace Porrel
