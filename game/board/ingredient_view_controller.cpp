/*
 * Drives the plate and ingredient images through child lookups by name, so a template without one
 * of the children just skips that part. The ingredient code and the active flags of the objects
 * are the only state: the setters write them and the queries read them back.
 */
#include "game/board/ingredient_view_controller.h"

#include <string>

#include "engine/tween/tweens.h"
#include "foundation/engine_utils/game_object_extensions.h"
#include "ui_toolkit/sprites/sprite_extensions.h"

namespace Porrel {

ENGINE_REGISTER_COMPONENT(IngredientViewController, "Porrel.IngredientViewController");

namespace {
constexpr const char* kPlate = "[Plate]";
constexpr const char* kIngredient = "[Ingredient]";

void Show(const engine::Ref<engine::GameObject>& object, bool shown) {
  if (object) object->SetActive(shown);
}
}  // namespace

void IngredientViewController::SetPlateFaded(bool isFaded) {
  const engine::Color tint = isFaded ? engine::Color{0.5f, 0.5f, 0.5f, 1} : engine::Color::white();
  for (const char* child : {kPlate, kIngredient})
    if (engine::GameObject* image = (*this)[child])
      Tovrin::GameObjectExtensions::SetColor(image, tint);
}

// The code is stored before the image is looked up. It starts at -1, so passing -1 to a fresh view
// loads nothing.
void IngredientViewController::SetIngredientSprite(int32_t index) {
  if (index == IngredientIndex) return;
  IngredientIndex = index;
  if (engine::GameObject* image = (*this)[kIngredient])
    Tovrin::GameObjectExtensions::SetImageFromSpriteLibrary(image, kSpriteLibrary,
                                                            std::to_string(index));
}

void IngredientViewController::SetRecipeCardCompleted(bool isCompleted) {
  Show(incompleteBg, !isCompleted);
  Show(completeBg, isCompleted);
  Show(completeHighLight, isCompleted);
}

bool IngredientViewController::IsIngredientInUse() const { return gameObject()->activeSelf(); }

// Read back from the background that SetRecipeCardCompleted switches, so a view without one is
// never completed.
bool IngredientViewController::IsCompleted() const {
  return completeBg && completeBg->activeSelf();
}

void IngredientViewController::SetAnimation() {
  engine::GameObject* ingredient = (*this)[kIngredient];
  if (!ingredient) return;
  // Each shake lasts half a second; the loop count of -1 repeats it without end.
  engine::Tweens::ShakePosition(ingredient->transform(), 0.5f, 1, 10, 90, false, true)
      ->SetDelay(3.5f)
      ->SetLoops(-1);
}

}  // namespace Porrel
