#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"

namespace engine {
namespace {
Canvas* EnabledCanvasOn(const GameObject* object) {
  for (Canvas* c : object->GetComponents<Canvas>())
    if (c->isActiveAndEnabled()) return c;
  return nullptr;
}
}  // namespace

ENGINE_REGISTER_COMPONENT(Canvas, "engine.Canvas");
ENGINE_REGISTER_COMPONENT(GraphicRaycaster, "engine.GraphicRaycaster");
ENGINE_REGISTER_COMPONENT(CanvasGroup, "engine.CanvasGroup");
ENGINE_REGISTER_COMPONENT(CanvasScaler, "engine.CanvasScaler");

// ---- Canvas

Canvas* Canvas::Of(const GameObject* object) {
  for (const GameObject* o = object; o; o = o->parent())
    if (Canvas* c = EnabledCanvasOn(o)) return c;
  return nullptr;
}

Canvas* Canvas::parentCanvas() const {
  const GameObject* up = gameObject()->parent();
  return up ? Of(up) : nullptr;
}

Canvas* Canvas::rootCanvas() {
  Canvas* c = this;
  while (Canvas* up = c->parentCanvas()) c = up;
  return c;
}

int Canvas::effectiveSortingOrder() {
  Canvas* c = this;
  while (!c->overrideSorting_)
    if (Canvas* up = c->parentCanvas())
      c = up;
    else
      break;
  return c->sortingOrder_;
}

void Canvas::FitToScreen() {
  RectTransform* rect = gameObject()->rectTransform();
  if (!rect || !isRootCanvas()) return;
  const float w = static_cast<float>(Screen::width());
  const float h = static_cast<float>(Screen::height());
  float scale = 1;
  for (CanvasScaler* scaler : gameObject()->GetComponents<CanvasScaler>())
    if (scaler->isActiveAndEnabled()) {
      scale = scaler->ScaleFor(w, h);
      break;
    }
  rect->SetPivot({0.5f, 0.5f});
  rect->SetSizeDelta({w / scale, h / scale});
  rect->SetLocalScale({scale, scale, scale});
  rect->SetRotation(Quaternion::identity());
  rect->SetPosition({w / 2, h / 2, 0});
}

void Canvas::OnEnable() {
  Listed::OnEnable();
  FitToScreen();
}

// ---- CanvasScaler

float CanvasScaler::ScaleFor(float screenWidth, float screenHeight) const {
  float scale = scaleFactor;
  if (uiScaleMode == ScaleMode::ScaleWithScreenSize && referenceResolution.x > 0 &&
      referenceResolution.y > 0 && screenWidth > 0 && screenHeight > 0) {
    const float byWidth = std::log2(screenWidth / referenceResolution.x);
    const float byHeight = std::log2(screenHeight / referenceResolution.y);
    const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    scale = std::exp2(byWidth + (byHeight - byWidth) * match);
  }
  return scale > 0 && std::isfinite(scale) ? scale : 1;
}

std::span<const EnumEntry> EnumNames<CanvasScaler::ScaleMode>::Get() {
  static constexpr EnumEntry kNames[] = {{0, "ConstantPixelSize"}, {1, "ScaleWithScreenSize"}};
  return kNames;
}

// ---- GraphicRaycaster

void GraphicRaycaster::Raycast(Vector2 screenPoint, std::vector<RaycastResult>& results) {
  Canvas* canvas = EnabledCanvasOn(gameObject());
  if (!canvas) return;
  const int order = canvas->effectiveSortingOrder();
  for (Graphic* g : Graphic::All()) {
    if (!g->raycastTarget() || g->canvas() != canvas) continue;
    const RectTransform* rect = g->gameObject()->rectTransform();
    if (!rect || !RectContainsPoint(*rect, screenPoint)) continue;
    if (!CanvasGroup::GroupsBlockRaycasts(g->gameObject())) continue;
    results.push_back({g, g->gameObject(), order, 0});
  }
}

// ---- CanvasGroup

void CanvasGroup::SetAlpha(float alpha) { alpha_ = std::clamp(alpha, 0.0f, 1.0f); }

namespace {
template <class F>
void ForEachGroup(const GameObject* object, F&& f) {
  for (const GameObject* o = object; o; o = o->parent())
    for (CanvasGroup* g : o->GetComponents<CanvasGroup>())
      if (g->isActiveAndEnabled()) f(*g);
}
}  // namespace

float CanvasGroup::GroupAlpha(const GameObject* object) {
  float alpha = 1;
  ForEachGroup(object, [&](const CanvasGroup& g) { alpha *= g.alpha(); });
  return alpha;
}

bool CanvasGroup::GroupsAllowInteraction(const GameObject* object) {
  bool allowed = true;
  ForEachGroup(object, [&](const CanvasGroup& g) { allowed = allowed && g.interactable(); });
  return allowed;
}

bool CanvasGroup::GroupsBlockRaycasts(const GameObject* object) {
  bool blocks = true;
  ForEachGroup(object, [&](const CanvasGroup& g) { blocks = blocks && g.blocksRaycasts(); });
  return blocks;
}

bool RectContainsPoint(const RectTransform& rect, Vector2 point) {
  const Vector3 scale = rect.lossyScale();
  if (scale.x == 0 || scale.y == 0) return false;
  const Vector3 local = rect.InverseTransformPoint({point.x, point.y, 0});
  return rect.rect().Contains({local.x, local.y});
}

}  // namespace engine
