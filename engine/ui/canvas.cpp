/*
 * Finds the canvas an object belongs to and its sorting order, fits root canvases to the screen,
 * and tests which graphics lie under a screen point. Canvas lookups climb the parents, and each
 * canvas keeps its parent and raycaster count until HierarchyVersion changes. A raycast goes over
 * the listed graphics, drops those that are no targets or have no matching canvas, then checks the
 * rectangle through LocalPoints and the canvas groups above the graphic. Fitting makes world units
 * equal screen pixels, which is why a screen point can serve as a world point at z 0.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"

namespace engine {
namespace {
// The first active and enabled canvas on the object wins. Disabled ones count as absent, so the
// search in Of goes on to the parents.
Canvas* EnabledCanvasOn(const GameObject* object) {
  Canvas* found = nullptr;
  object->ForEachComponent<Canvas>([&](Canvas* c) {
    if (!found && c->isActiveAndEnabled()) found = c;
  });
  return found;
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

void Canvas::Refresh() const {
  const uint64_t version = HierarchyVersion();
  if (cacheVersion_ == version) return;
  // Starting at the parent keeps a canvas from finding itself, which the climbing loops below rely
  // on to end.
  const GameObject* up = gameObject()->parent();
  parentCanvas_ = up ? Of(up) : nullptr;
  raycasterCount_ = 0;
  gameObject()->ForEachComponent<GraphicRaycaster>(
      [&](GraphicRaycaster* r) { raycasterCount_ += r->isActiveAndEnabled(); });
  cacheVersion_ = version;
}

Canvas* Canvas::parentCanvas() const {
  Refresh();
  return parentCanvas_;
}

int Canvas::raycasterCount() const {
  Refresh();
  return raycasterCount_;
}

Canvas* Canvas::rootCanvas() {
  // Disabled canvases are passed over on the way, and a canvas with no enabled one above it is its
  // own root.
  Canvas* c = this;
  while (Canvas* up = c->parentCanvas()) c = up;
  return c;
}

int Canvas::effectiveSortingOrder() {
  // The nearest canvas that overrides sorting decides, else the topmost. A canvas of order 5
  // without the override under a root of order 2 sorts at 2; with the override it sorts at 5.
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
      // The first enabled scaler decides. ScaleFor returns a positive finite number, so the
      // divisions below hold.
      scale = scaler->ScaleFor(w, h);
      break;
    }
  rect->SetPivot({0.5f, 0.5f});
  // Size and scale cancel out: on a 1920 by 1080 screen with scale 2 the rectangle is 960 by 540
  // units and still covers the whole screen.
  rect->SetSizeDelta({w / scale, h / scale});
  rect->SetLocalScale({scale, scale, scale});
  rect->SetRotation(Quaternion::identity());
  // With the pivot in the centre, half the screen size as position makes the rectangle span 0 to w
  // and 0 to h in world space.
  rect->SetPosition({w / 2, h / 2, 0});
}

void Canvas::FitToScreenIfChanged() {
  RectTransform* rect = gameObject()->rectTransform();
  if (!rect) return;
  // Besides the hierarchy and the screen, the rectangle itself is compared, so a canvas that other
  // code has moved or resized is fitted again.
  if (fittedVersion_ == HierarchyVersion() && fittedWidth_ == Screen::width() &&
      fittedHeight_ == Screen::height() && rect->localPosition() == fittedPosition_ &&
      rect->localScale() == fittedScale_ && rect->localRotation() == fittedRotation_ &&
      rect->sizeDelta() == fittedSize_ && rect->pivot() == fittedPivot_)
    return;
  FitToScreen();
  // Read after the fit, so that changes the fit itself made do not count as new ones on the next
  // call.
  fittedVersion_ = HierarchyVersion();
  fittedWidth_ = Screen::width();
  fittedHeight_ = Screen::height();
  fittedPosition_ = rect->localPosition();
  fittedScale_ = rect->localScale();
  fittedRotation_ = rect->localRotation();
  fittedSize_ = rect->sizeDelta();
  fittedPivot_ = rect->pivot();
}

void Canvas::OnEnable() {
  Listed::OnEnable();
  FitToScreen();
}

// ---- CanvasScaler

float CanvasScaler::ScaleFor(float screenWidth, float screenHeight) const {
  // Stays in use for a constant pixel size, and when the reference resolution or the screen has a
  // side that is not positive.
  float scale = scaleFactor;
  if (uiScaleMode == ScaleMode::ScaleWithScreenSize && referenceResolution.x > 0 &&
      referenceResolution.y > 0 && screenWidth > 0 && screenHeight > 0) {
    // Blending logarithms treats doubling and halving as equal steps. For a reference of 800 by
    // 600 on a 1600 by 600 screen the values are 1 and 0: a match of 0.5 gives 2^0.5, about 1.41,
    // while Expand takes the smaller and gives 1.
    const float byWidth = std::log2(screenWidth / referenceResolution.x);
    const float byHeight = std::log2(screenHeight / referenceResolution.y);
    const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    scale = screenMatchMode == ScreenMatchMode::Expand
                ? std::exp2(std::min(byWidth, byHeight))
                : std::exp2(byWidth + (byHeight - byWidth) * match);
  }
  // Zero, negative, infinite and NaN scales all become 1.
  return scale > 0 && std::isfinite(scale) ? scale : 1;
}

std::span<const EnumEntry> EnumNames<CanvasScaler::ScaleMode>::Get() {
  // Static because the returned span only points at the array.
  static constexpr EnumEntry kNames[] = {{0, "ConstantPixelSize"}, {1, "ScaleWithScreenSize"}};
  return kNames;
}

std::span<const EnumEntry> EnumNames<CanvasScaler::ScreenMatchMode>::Get() {
  static constexpr EnumEntry kNames[] = {{0, "MatchWidthOrHeight"}, {1, "Expand"}};
  return kNames;
}

// ---- GraphicRaycaster

namespace {
// Grows by one for each graphic that reaches Hits, and nothing here sets it back, so the cost of a
// tap is the difference of two readings.
uint64_t asked = 0;

// What a tap needs of each transform: the tap's point in its space, as InverseTransformPoint
// gives it, its lossy scale and its rectangle, each made from its parent's with the same
// arithmetic as Transform and RectTransform use. The answers are kept for the rest of one tap,
// so graphics that share parents (a board's tiles) each cost one step instead of a walk up.
class LocalPoints {
 public:
  struct Facts {
    Vector3 point;
    Vector3 lossyScale;
    // What children measure their anchors in: a rectangle transform's rectangle, or nothing
    // under a plain transform.
    Rect rect;
  };

  explicit LocalPoints(Vector2 screenPoint) : world_{screenPoint.x, screenPoint.y, 0} {
    if (slots().empty()) slots().resize(kSlots);
    // A new stamp makes the slots of earlier taps stale without clearing them. Slots start at
    // stamp 0 and the first tap uses 1, so an unused slot does not match. The stamp is shared by
    // all instances, so one tap must be finished before the next begins.
    ++stamp();
  }
  const Facts& Of(const Transform* t) {
    // Drops the low four bits of the address and keeps the next twelve: 0x12340 goes to slot
    // 0x234, which is 564. Transforms that share a slot replace each other, which costs a repeated
    // computation but not a wrong answer, since the transform is compared as well.
    Slot& slot = slots()[(reinterpret_cast<uintptr_t>(t) >> 4) & (kSlots - 1)];
    if (slot.stamp == stamp() && slot.transform == t) return slot.facts;
    const Transform* up = t->parent();
    Facts facts;
    const auto* rect = ComponentCast<RectTransform>(t);
    if (up) {
      // A reference into the table, possibly to the very slot this transform will take, so the
      // facts are built in a local before the slot is written.
      const Facts& above = Of(up);
      facts = {Step(*t, above.point), Vector3::Scale(above.lossyScale, t->localScale()),
               rect ? rect->RectWithin(above.rect) : Rect{}};
    } else {
      // Without a parent, the world point is already in the space the transform is placed in.
      facts = {Step(*t, world_), t->localScale(), rect ? rect->RectWithin(Rect{}) : Rect{}};
    }
    slot = {t, stamp(), facts};  // the walk up may have used this slot for an ancestor
    // Valid only until a later call of Of reuses the slot, so callers read it at once.
    return slot.facts;
  }

 private:
  // Must stay a power of two, since the slot index is masked with kSlots - 1.
  static constexpr size_t kSlots = 4096;
  struct Slot {
    const Transform* transform = nullptr;
    uint64_t stamp = 0;
    Facts facts;
  };
  static std::vector<Slot>& slots() {
    static std::vector<Slot> s;
    return s;
  }
  static uint64_t& stamp() {
    static uint64_t s = 0;
    return s;
  }
  // FromParentSpace, without the rotation when there is none: the same point (a zero may
  // differ in sign, which no containment test sees), at a fraction of the cost.
  static Vector3 Step(const Transform& t, Vector3 p) {
    if (!(t.localRotation() == Quaternion::identity())) return t.FromParentSpace(p);
    const Vector3 d = p - t.localPosition();
    const Vector3 s = t.localScale();
    // A zero scale gives 0 instead of an infinity or NaN; Hits turns away a zero x or y scale
    // itself.
    auto div = [](float a, float b) { return b == 0 ? 0 : a / b; };
    return {div(d.x, s.x), div(d.y, s.y), div(d.z, s.z)};
  }
  Vector3 world_;
};

bool Hits(Graphic* g, LocalPoints& points) {
  ++asked;
  const RectTransform* rect = g->gameObject()->rectTransform();
  if (!rect) return false;
  const LocalPoints::Facts& facts = points.Of(rect);
  // On an axis scaled to zero the local coordinate comes out as 0, which may well lie inside the
  // rectangle, so a collapsed graphic would otherwise be hit.
  if (facts.lossyScale.x == 0 || facts.lossyScale.y == 0) return false;
  // The groups come last because that test walks up the parents for each graphic, and most misses
  // end at the rectangle.
  return facts.rect.Contains({facts.point.x, facts.point.y}) &&
         CanvasGroup::GroupsBlockRaycasts(g->gameObject());
}
}  // namespace

void GraphicRaycaster::Raycast(Vector2 screenPoint, std::vector<RaycastResult>& results) {
  Canvas* canvas = EnabledCanvasOn(gameObject());
  if (!canvas) return;
  // The same for all graphics of this canvas, so it is worked out once.
  const int order = canvas->effectiveSortingOrder();
  LocalPoints points(screenPoint);
  Graphic::ForEach([&](Graphic* g) {
    // Graphics of a nested canvas do not match here; they are left to a raycaster on that canvas.
    if (g->raycastTarget() && g->canvas() == canvas && Hits(g, points))
      results.push_back({g, g->gameObject(), order, 0});
  });
}

void GraphicRaycaster::RaycastEvery(Vector2 screenPoint, std::vector<RaycastResult>& results) {
  LocalPoints points(screenPoint);
  Graphic::ForEach([&](Graphic* g) {
    if (!g->raycastTarget()) return;
    Canvas* canvas = g->canvas();
    if (!canvas) return;
    const int raycasters = canvas->raycasterCount();
    // The cached count is tested before the costlier hit test, so graphics on a canvas without an
    // enabled raycaster are not counted as asked.
    if (raycasters == 0 || !Hits(g, points)) return;
    const int order = canvas->effectiveSortingOrder();
    // One result for each enabled raycaster, as separate Raycast calls would add: two on a canvas
    // list the graphic twice. Here the results are grouped by graphic, not by raycaster.
    for (int i = 0; i < raycasters; ++i) results.push_back({g, g->gameObject(), order, 0});
  });
}

uint64_t GraphicRaycaster::graphicsAsked() { return asked; }

// ---- CanvasGroup

void CanvasGroup::SetAlpha(float alpha) { alpha_ = std::clamp(alpha, 0.0f, 1.0f); }

namespace {
template <class F>
void ForEachGroup(const GameObject* object, F&& f) {
  // Begins with the object itself and goes up to the root, so groups on the object count as well
  // as those above it.
  for (const GameObject* o = object; o; o = o->parent())
    o->ForEachComponent<CanvasGroup>([&](CanvasGroup* g) {
      if (g->isActiveAndEnabled()) f(*g);
    });
}
}  // namespace

float CanvasGroup::GroupAlpha(const GameObject* object) {
  // Nested groups multiply: 0.5 inside 0.5 gives 0.25. Without a group the result is 1.
  float alpha = 1;
  ForEachGroup(object, [&](const CanvasGroup& g) { alpha *= g.alpha(); });
  return alpha;
}

bool CanvasGroup::GroupsAllowInteraction(const GameObject* object) {
  // A single group that is not interactable is enough to forbid it; without groups interaction is
  // allowed.
  bool allowed = true;
  ForEachGroup(object, [&](const CanvasGroup& g) { allowed = allowed && g.interactable(); });
  return allowed;
}

bool CanvasGroup::GroupsBlockRaycasts(const GameObject* object) {
  // One group that lets raycasts through makes the whole branch below it transparent to them,
  // whatever inner groups say.
  bool blocks = true;
  ForEachGroup(object, [&](const CanvasGroup& g) { blocks = blocks && g.blocksRaycasts(); });
  return blocks;
}

bool RectContainsPoint(const RectTransform& rect, Vector2 point) {
  // The same rectangle test as in Hits, for a single rectangle: nothing is kept between calls, and
  // canvas groups play no part.
  const Vector3 scale = rect.lossyScale();
  if (scale.x == 0 || scale.y == 0) return false;
  const Vector3 local = rect.InverseTransformPoint({point.x, point.y, 0});
  return rect.rect().Contains({local.x, local.y});
}

}  // namespace engine
