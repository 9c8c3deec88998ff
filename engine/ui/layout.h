#pragma once

// Layout groups place their active direct children (those with rectangles) in the frame's
// layout phase, parents before children. Children keep their own size in a row; a grid gives
// each the cell size. A placed child is anchored at its parent's top left corner.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/reflection.h"
#include "engine/core/transform.h"
#include "engine/ui/listed.h"

namespace engine {

struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;

  template <class V>
  void VisitFields(V& v) {
    v("left", left);
    v("right", right);
    v("top", top);
    v("bottom", bottom);
  }
};

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

template <>
struct EnumNames<TextAnchor> {
  static std::span<const EnumEntry> Get();
};

class LayoutGroup : public Listed<LayoutGroup> {
 public:
  RectOffset padding() const { return padding_; }
  void SetPadding(RectOffset padding) { padding_ = padding; }
  TextAnchor childAlignment() const { return childAlignment_; }
  void SetChildAlignment(TextAnchor anchor) { childAlignment_ = anchor; }

  // Places the children now.
  virtual void SetLayout() = 0;
  // Lays out every enabled group whose rectangle, settings or children (which ones, their
  // order, sizes, pivots and places) are not as its last layout left them: laying out again
  // would change nothing. The layout phase runs it.
  static void LayoutAll();
  // How many times groups have laid out their children in the layout phase.
  static uint64_t layoutCount();

  template <class V>
  void VisitFields(V& v) {
    v("padding", padding_);
    v("childAlignment", childAlignment_);
  }

 protected:
  struct Area {
    float left, top, width, height;  // inside the padding, from the parent's top left corner
  };
  std::vector<RectTransform*> LayoutChildren() const;
  Area InnerArea() const;
  // How far into the leftover space the content goes: 0, 0.5 or 1 on each axis.
  Vector2 AlignmentFactor() const;
  // Puts a child's rectangle at (left, top) from the parent's top left corner, y downwards.
  static void Place(RectTransform* child, float left, float top, float width, float height);
  // The settings a layout depends on besides the rectangles; a derived group adds its own.
  virtual void AddSettings(std::vector<double>& out) const;

 private:
  // What a layout depends on and what it leaves, as it stands now.
  struct ChildState {
    const RectTransform* rect;  // compared, never followed: the child may be gone
    Vector3 localPosition;
    Vector2 anchorMin, anchorMax, pivot, sizeDelta;
    bool operator==(const ChildState&) const = default;
  };
  struct State {
    Rect rect;
    std::vector<double> settings;
    std::vector<ChildState> children;
    bool operator==(const State&) const = default;
  };
  void ReadState(State& out) const;

  RectOffset padding_;
  TextAnchor childAlignment_ = TextAnchor::UpperLeft;
  bool laidOut_ = false;
  State left_;  // by the last layout
};

class HorizontalLayoutGroup : public LayoutGroup {
 public:
  float spacing() const { return spacing_; }
  void SetSpacing(float spacing) { spacing_ = spacing; }
  void SetLayout() override;

  template <class V>
  void VisitFields(V& v) {
    LayoutGroup::VisitFields(v);
    v("spacing", spacing_);
  }

 protected:
  void AddSettings(std::vector<double>& out) const override;

 private:
  float spacing_ = 0;
};

// Fills rows from the top left corner, left to right.
class GridLayoutGroup : public LayoutGroup {
 public:
  enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

  Vector2 cellSize() const { return cellSize_; }
  void SetCellSize(Vector2 size) { cellSize_ = size; }
  Vector2 spacing() const { return spacing_; }
  void SetSpacing(Vector2 spacing) { spacing_ = spacing; }
  Constraint constraint() const { return constraint_; }
  void SetConstraint(Constraint constraint) { constraint_ = constraint; }
  int constraintCount() const { return constraintCount_; }
  void SetConstraintCount(int count) { constraintCount_ = count; }
  void SetLayout() override;

  template <class V>
  void VisitFields(V& v) {
    LayoutGroup::VisitFields(v);
    v("cellSize", cellSize_);
    v("spacing", spacing_);
    v("constraint", constraint_);
    v("constraintCount", constraintCount_);
  }

 protected:
  void AddSettings(std::vector<double>& out) const override;

 private:
  Vector2 cellSize_{100, 100};
  Vector2 spacing_;
  Constraint constraint_ = Constraint::Flexible;
  int constraintCount_ = 2;
};

template <>
struct EnumNames<GridLayoutGroup::Constraint> {
  static std::span<const EnumEntry> Get();
};

}  // namespace engine
