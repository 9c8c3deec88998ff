#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/reflection.h"
#include "engine/core/transform.h"
#include "engine/ui/listed.h"

namespace engine {

class Graphic;

// An interface surface. A root canvas (one with no enabled canvas above it) covers the
// screen: its rectangle is driven to the screen's size (divided by the scale of a
// CanvasScaler on it) and placed so that world units are screen pixels from the bottom left
// corner. Nested canvases draw in the order of the canvas
// above them unless they override the sorting.
class Canvas : public Listed<Canvas> {
 public:
  int sortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int order) { sortingOrder_ = order; }
  bool overrideSorting() const { return overrideSorting_; }
  void SetOverrideSorting(bool value) { overrideSorting_ = value; }

  bool isRootCanvas() const { return parentCanvas() == nullptr; }
  Canvas* rootCanvas();
  // The sorting order this canvas draws with.
  int effectiveSortingOrder();
  // The nearest enabled canvas above this one.
  Canvas* parentCanvas() const;
  // How many enabled raycasters this canvas's object has.
  int raycasterCount() const;
  // The nearest enabled canvas on the object or above it.
  static Canvas* Of(const GameObject* object);

  // Drives a root canvas's rectangle to the screen; done when enabled and in every layout
  // phase where the screen, the hierarchy or the rectangle changed.
  void FitToScreen();
  void FitToScreenIfChanged();

  void OnEnable() override;

  template <class V>
  void VisitFields(V& v) {
    v("sortingOrder", sortingOrder_);
    v("overrideSorting", overrideSorting_);
  }

 private:
  void Refresh() const;

  int sortingOrder_ = 0;
  bool overrideSorting_ = false;
  // What the hierarchy gave when it was last looked at.
  mutable uint64_t cacheVersion_ = 0;
  mutable Canvas* parentCanvas_ = nullptr;
  mutable int raycasterCount_ = 0;
  // What the last fit saw and left.
  uint64_t fittedVersion_ = 0;
  int fittedWidth_ = -1, fittedHeight_ = -1;
  Vector3 fittedPosition_, fittedScale_;
  Vector2 fittedSize_, fittedPivot_;
  Quaternion fittedRotation_;
};

// How a root canvas on the same object scales to the screen: at a constant pixel size (by
// `scaleFactor`), or with the screen's size against a reference resolution. With the screen's
// size the width's and the height's ratio are either mixed by `matchWidthOrHeight` (0 the
// width, 1 the height) on a logarithmic scale, or, with `Expand`, the smaller one is taken, so
// that the whole reference area shows on a screen of any shape. The canvas's rectangle is the
// screen's size divided by the scale.
class CanvasScaler : public Component {
 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
  enum class ScreenMatchMode { MatchWidthOrHeight, Expand };

  ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
  float scaleFactor = 1;
  Vector2 referenceResolution{800, 600};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0;

  // The scale for a screen of that size; never 0 or below.
  float ScaleFor(float screenWidth, float screenHeight) const;

  template <class V>
  void VisitFields(V& v) {
    v("uiScaleMode", uiScaleMode);
    v("scaleFactor", scaleFactor);
    v("referenceResolution", referenceResolution);
    v("screenMatchMode", screenMatchMode);
    v("matchWidthOrHeight", matchWidthOrHeight);
  }
};

template <>
struct EnumNames<CanvasScaler::ScaleMode> {
  static std::span<const EnumEntry> Get();
};
template <>
struct EnumNames<CanvasScaler::ScreenMatchMode> {
  static std::span<const EnumEntry> Get();
};

struct RaycastResult {
  Graphic* graphic = nullptr;
  GameObject* gameObject = nullptr;
  int sortingOrder = 0;
  int depth = 0;  // position in the hierarchy, drawing order: a larger one is in front
};

// Lets the graphics of the canvas on its object take pointer hits.
class GraphicRaycaster : public Listed<GraphicRaycaster> {
 public:
  // The graphics of this raycaster's canvas under a screen point, unsorted. `depth` is left
  // for the caller, which knows the whole hierarchy.
  void Raycast(Vector2 screenPoint, std::vector<RaycastResult>& results);
  // What every enabled raycaster gives, each graphic asked once: one result per raycaster
  // of the graphic's canvas, unsorted.
  static void RaycastEvery(Vector2 screenPoint, std::vector<RaycastResult>& results);
  // How many times a graphic has been asked whether a point hits it.
  static uint64_t graphicsAsked();
};

// Alpha and interactivity of a whole subtree. Groups multiply their alpha down the tree, and
// one group that is not interactable (or does not block raycasts) turns that off for
// everything below it.
class CanvasGroup : public Component {
 public:
  float alpha() const { return alpha_; }
  void SetAlpha(float alpha);
  bool interactable() const { return interactable_; }
  void SetInteractable(bool value) { interactable_ = value; }
  bool blocksRaycasts() const { return blocksRaycasts_; }
  void SetBlocksRaycasts(bool value) { blocksRaycasts_ = value; }

  // What the enabled groups on an object and above it give together.
  static float GroupAlpha(const GameObject* object);
  static bool GroupsAllowInteraction(const GameObject* object);
  static bool GroupsBlockRaycasts(const GameObject* object);

  template <class V>
  void VisitFields(V& v) {
    v("alpha", alpha_);
    v("interactable", interactable_);
    v("blocksRaycasts", blocksRaycasts_);
  }

 private:
  float alpha_ = 1;
  bool interactable_ = true;
  bool blocksRaycasts_ = true;
};

// Whether a world point (a screen point on a root canvas) lies in the rectangle. A rectangle
// squashed to nothing on an axis contains no point.
bool RectContainsPoint(const RectTransform& rect, Vector2 point);

}  // namespace engine
