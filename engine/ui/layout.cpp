/*
 * Arranges the children of layout groups in a row or a grid and skips groups where nothing
 * changed. A pass takes the groups from the top of the hierarchy down and compares a snapshot of
 * each one's rectangle, settings and children with the one kept after its last layout. When they
 * differ, the group's own SetLayout computes positions from the padded area and the alignment, and
 * hands each child to Place.
 */
#include "engine/ui/layout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace engine {
namespace {
int DepthOf(const GameObject* o) {
  int depth = 0;
  for (; o->parent(); o = o->parent()) ++depth;
  return depth;
}

}  // namespace

std::span<const EnumEntry> EnumNames<TextAnchor>::Get() {
  static constexpr EnumEntry kNames[] = {
      {0, "UpperLeft"},  {1, "UpperCenter"},  {2, "UpperRight"},
      {3, "MiddleLeft"}, {4, "MiddleCenter"}, {5, "MiddleRight"},
      {6, "LowerLeft"},  {7, "LowerCenter"},  {8, "LowerRight"},
  };
  return kNames;
}

std::span<const EnumEntry> EnumNames<GridLayoutGroup::Constraint>::Get() {
  static constexpr EnumEntry kNames[] = {
      {0, "Flexible"}, {1, "FixedColumnCount"}, {2, "FixedRowCount"}};
  return kNames;
}

ENGINE_REGISTER_COMPONENT(HorizontalLayoutGroup, "engine.HorizontalLayoutGroup");
ENGINE_REGISTER_COMPONENT(GridLayoutGroup, "engine.GridLayoutGroup");

namespace {
// Counts the layouts that were run; groups skipped as unchanged don't add to it.
uint64_t layouts = 0;
}  // namespace

void LayoutGroup::LayoutAll() {
  std::vector<LayoutGroup*> groups = All();
  // Parents go first because their layout can resize a nested group, which then works from its
  // final rectangle in the same pass.
  std::stable_sort(groups.begin(), groups.end(), [](LayoutGroup* a, LayoutGroup* b) {
    return DepthOf(a->gameObject()) < DepthOf(b->gameObject());
  });
  State now;
  for (LayoutGroup* g : groups) {
    if (!g->isActiveAndEnabled()) continue;
    // Read when its turn comes: a group above may just have moved or resized it.
    g->ReadState(now);
    // The snapshot includes the children's positions and sizes, so moving a child from outside
    // also triggers a new layout. While laidOut_ is false the group runs whatever its state.
    if (g->laidOut_ && now == g->left_) continue;
    ++layouts;
    g->laidOut_ = LogExceptions(
        "a layout group", [g] { g->SetLayout(); }, g);
    // Taken again after the layout, which itself moves children; keeping the earlier snapshot
    // would make the next pass see a change that is only the group's own work.
    g->ReadState(g->left_);
  }
}

uint64_t LayoutGroup::layoutCount() { return layouts; }

void LayoutGroup::ReadState(State& out) const {
  const RectTransform* own = gameObject()->rectTransform();
  out.rect = own ? own->rect() : Rect{};
  out.settings.clear();
  AddSettings(out.settings);
  out.children.clear();
  for (const RectTransform* c : LayoutChildren())
    out.children.push_back(
        {c, c->localPosition(), c->anchorMin(), c->anchorMax(), c->pivot(), c->sizeDelta()});
}

// Whatever affects the placement has to be listed here or in an override, or changing it would not
// cause a new layout.
void LayoutGroup::AddSettings(std::vector<double>& out) const {
  out.insert(out.end(), {static_cast<double>(padding_.left), static_cast<double>(padding_.right),
                         static_cast<double>(padding_.top), static_cast<double>(padding_.bottom),
                         static_cast<double>(childAlignment_)});
}

void HorizontalLayoutGroup::AddSettings(std::vector<double>& out) const {
  LayoutGroup::AddSettings(out);
  out.push_back(spacing_);
}

void GridLayoutGroup::AddSettings(std::vector<double>& out) const {
  LayoutGroup::AddSettings(out);
  out.insert(out.end(), {cellSize_.x, cellSize_.y, spacing_.x, spacing_.y,
                         static_cast<double>(constraint_), static_cast<double>(constraintCount_)});
}

std::vector<RectTransform*> LayoutGroup::LayoutChildren() const {
  std::vector<RectTransform*> out;
  const GameObject* go = gameObject();
  for (size_t i = 0; i < go->childCount(); ++i) {
    const GameObject* child = go->child(i);
    // Inactive children take up no slot, so the others close the gap.
    if (!child->activeSelf() || child->IsDestroyed()) continue;
    if (RectTransform* r = child->rectTransform()) out.push_back(r);
  }
  return out;
}

LayoutGroup::Area LayoutGroup::InnerArea() const {
  const RectTransform* own = gameObject()->rectTransform();
  const Rect r = own ? own->rect() : Rect{};
  // Left and top count from the upper left corner, with top growing downwards. A width of 200 with
  // paddings 10 and 20 leaves 170.
  return {static_cast<float>(padding_.left), static_cast<float>(padding_.top),
          r.width - static_cast<float>(padding_.left + padding_.right),
          r.height - static_cast<float>(padding_.top + padding_.bottom)};
}

Vector2 LayoutGroup::AlignmentFactor() const {
  // The anchors are numbered row by row in threes: MiddleRight is 5, so 5 % 3 = 2 gives 1 across
  // and 5 / 3 = 1 gives 0.5 down.
  const int a = static_cast<int>(childAlignment_);
  return {static_cast<float>(a % 3) / 2, static_cast<float>(a / 3) / 2};
}

void LayoutGroup::Place(RectTransform* child, float left, float top, float width, float height) {
  // With both anchors on the parent's upper left corner, the size delta is the child's size
  // itself.
  child->SetAnchorMin({0, 1});
  child->SetAnchorMax({0, 1});
  child->SetSizeDelta({width, height});
  const Vector2 pivot = child->pivot();
  // The position is that of the pivot, with y pointing up: left 10, top 20, size 100 by 40 and a
  // centred pivot give (60, -40).
  child->SetAnchoredPosition({left + pivot.x * width, -(top + (1 - pivot.y) * height)});
}

void HorizontalLayoutGroup::SetLayout() {
  const std::vector<RectTransform*> children = LayoutChildren();
  if (children.empty()) return;
  const Area area = InnerArea();
  const Vector2 align = AlignmentFactor();
  // Relies on the check for no children above, as the unsigned size minus one would wrap at zero.
  float total = spacing_ * static_cast<float>(children.size() - 1);
  for (RectTransform* c : children) total += c->rect().width;
  // Three children 50 wide with spacing 10 total 170; in an area of 300, centring starts them 65
  // in.
  float x = area.left + (area.width - total) * align.x;
  for (RectTransform* c : children) {
    const Rect r = c->rect();
    Place(c, x, area.top + (area.height - r.height) * align.y, r.width, r.height);
    x += r.width + spacing_;
  }
}

void GridLayoutGroup::SetLayout() {
  const std::vector<RectTransform*> children = LayoutChildren();
  if (children.empty()) return;
  const int n = static_cast<int>(children.size());
  const Area area = InnerArea();
  int columns;
  switch (constraint_) {
    case Constraint::FixedColumnCount:
      columns = std::max(1, constraintCount_);
      break;
    case Constraint::FixedRowCount: {
      const int rows = std::max(1, constraintCount_);
      // Rounds up: 7 children in 3 rows need 3 columns.
      columns = (n + rows - 1) / rows;
      break;
    }
    default: {
      const float step = cellSize_.x + spacing_.x;
      // The last column has no spacing after it, so one spacing is added to the width before
      // dividing: 320 wide with cells of 100 and spacing 10 gives 330 / 110 = 3. The small extra
      // keeps rounding from losing a column that just fits.
      const float fit = step > 0 ? std::floor((area.width + spacing_.x + 0.001f) / step) : 1;
      // Capped at the child count while still a float, so a huge quotient never reaches the
      // integer cast.
      columns = std::max(1, static_cast<int>(std::min(fit, static_cast<float>(n))));
      break;
    }
  }
  // Two children with five fixed columns make a block two cells wide, so alignment applies to the
  // occupied cells.
  columns = std::min(columns, n);
  const int rows = (n + columns - 1) / columns;
  const float width =
      static_cast<float>(columns) * cellSize_.x + static_cast<float>(columns - 1) * spacing_.x;
  const float height =
      static_cast<float>(rows) * cellSize_.y + static_cast<float>(rows - 1) * spacing_.y;
  const Vector2 align = AlignmentFactor();
  const float left = area.left + (area.width - width) * align.x;
  const float top = area.top + (area.height - height) * align.y;
  for (int i = 0; i < n; ++i) {
    // Fills row by row: with 3 columns, child 4 lands in column 1 of row 1, counting from 0.
    const float col = static_cast<float>(i % columns), row = static_cast<float>(i / columns);
    Place(children[static_cast<size_t>(i)], left + col * (cellSize_.x + spacing_.x),
          top + row * (cellSize_.y + spacing_.y), cellSize_.x, cellSize_.y);
  }
}

}  // namespace engine
