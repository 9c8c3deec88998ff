/*
 * Registers the image, text and renderer components and works out the canvas and alpha a graphic
 * gets from the objects above it.
 */
#include "engine/ui/graphic.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"

namespace engine {
ENGINE_REGISTER_COMPONENT(Image, "engine.Image");
ENGINE_REGISTER_COMPONENT(Text, "engine.Text");
ENGINE_REGISTER_COMPONENT(SpriteRenderer, "engine.SpriteRenderer");
ENGINE_REGISTER_COMPONENT(MeshRenderer, "engine.MeshRenderer");

Canvas* Graphic::canvas() const {
  const uint64_t version = HierarchyVersion();
  // A null canvas is remembered too, so a graphic outside any canvas does not search again on each
  // call.
  if (canvasVersion_ != version) {
    canvas_ = Canvas::Of(gameObject());
    canvasVersion_ = version;
  }
  return canvas_;
}

float Graphic::combinedAlpha() const { return color_.a * CanvasGroup::GroupAlpha(gameObject()); }

void Image::SetFillAmount(float amount) { fillAmount_ = std::clamp(amount, 0.0f, 1.0f); }

}  // namespace engine
