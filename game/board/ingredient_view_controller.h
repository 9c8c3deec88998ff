#pragma once

#include <cstdint>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "ui_toolkit/views/ui_view_controller.h"

namespace Porrel {

// Shows one ingredient, on a tile, a pan or a recipe card: the plate "[Plate]" and the
// ingredient "[Ingredient]", whose sprite comes from the sprite library "Ingredients" under
// the decimal ingredient code.
class IngredientViewController : public UIToolKit::UIViewController {
 public:
  static constexpr const char* kSpriteLibrary = "Ingredients";

  int32_t IngredientIndex = -1;
  // The recipe-card backgrounds, set in the template; tiles and pans have none.
  engine::Ref<engine::GameObject> incompleteBg;
  engine::Ref<engine::GameObject> completeBg;
  engine::Ref<engine::GameObject> completeHighLight;

  // Grey when faded, else white, on both images.
  void SetPlateFaded(bool isFaded);
  // Loads the sprite only when the code changes.
  void SetIngredientSprite(int32_t index);
  void SetRecipeCardCompleted(bool isCompleted);
  bool IsIngredientInUse() const;
  bool IsCompleted() const;
  // An endless shake of the ingredient, every few seconds.
  void SetAnimation();

  template <class V>
  void VisitFields(V& v) {
    UIViewController::VisitFields(v);
    v("IngredientIndex", IngredientIndex);
    v("incompleteBg", incompleteBg);
    v("completeBg", completeBg);
    v("completeHighLight", completeHighLight);
  }
};

}  // namespace Porrel
