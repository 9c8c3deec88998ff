/*
 * Checks where layout groups and a slider put the children of a 400 by 300 parent. Groups place
 * their children in a frame's layout phase, so those tests change something, run a frame and then
 * read positions; the slider resizes its fill at once, with no frame between. The last two tests
 * read the counter behind `LayoutGroup::layoutCount()` around a frame, to tell a real layout from
 * a frame that left the group alone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/ui/layout.h"
#include "engine/ui/selectable.h"
#include "tests/support/engine_fixture.h"

namespace {
using namespace engine;

class LayoutTest : public porrel::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    parent = GameObject::Create("row", nullptr, TransformKind::Rect);
    // The origin of local positions is the middle of this rectangle, so a point x from the left
    // edge and y below the top has local position (x - 200, 150 - y) in the tests that keep this
    // size.
    parent->rectTransform()->SetSizeDelta({400, 300});
  }
  // Children join the parent in call order, which is the order the groups place them in. An
  // inactive child keeps its size and its place among the siblings but takes no part in the
  // layout.
  RectTransform* Child(Vector2 size, bool active = true) {
    GameObject* go = GameObject::Create("child", parent, TransformKind::Rect);
    go->rectTransform()->SetSizeDelta(size);
    go->SetActive(active);
    return go->rectTransform();
  }
  GameObject* parent = nullptr;
};

TEST_F(LayoutTest, HorizontalGroupPlacesARowInThePaddedArea) {
  auto* row = parent->AddComponent<HorizontalLayoutGroup>();
  row->SetPadding({10, 20, 30, 40});
  row->SetSpacing(5);
  row->SetChildAlignment(TextAnchor::MiddleCenter);
  RectTransform* a = Child({100, 50});
  // Its size would overflow the row if it were counted; the 165 below is 100 + 5 + 60, without
  // this child or a second gap.
  RectTransform* hidden = Child({999, 999}, false);
  RectTransform* b = Child({60, 80});
  EXPECT_EQ(a->localPosition(), (Vector3{0, 0, 0})) << "nothing moves before the layout phase";
  Frames(1);
  // Inner area 370 by 230 from (10, 30); the row is 165 wide, centred: it starts at 112.5.
  EXPECT_EQ(a->anchoredPosition(), (Vector2{162.5f, -145}));
  // The anchored position counts from the top left corner and the local one from the middle: 162.5
  // - 200 = -37.5 and 150 - 145 = 5. The second child's centre is at 112.5 + 100 + 5 + 30 = 247.5,
  // so 47.5 locally.
  EXPECT_EQ(a->localPosition(), (Vector3{-37.5f, 5, 0}));
  EXPECT_EQ(b->localPosition(), (Vector3{47.5f, 5, 0}));
  EXPECT_EQ(hidden->localPosition(), (Vector3{0, 0, 0}));
  EXPECT_EQ(a->rect().width, 100) << "children keep their size";

  row->SetEnabled(false);
  a->SetAnchoredPosition({0, 0});
  Frames(1);
  EXPECT_EQ(a->anchoredPosition(), (Vector2{0, 0})) << "a disabled group leaves them be";
}

TEST_F(LayoutTest, ASlidersFillSpansItsParentFromTheLeftToTheValue) {
  // With a zero size delta the fill is exactly as large as the span between its anchors, so its
  // width shows where the slider put them.
  RectTransform* fill = Child({0, 0});
  // The horizontal anchors are deliberately neither 0 nor the value's place: the slider has to
  // replace both, while the vertical pair stays.
  fill->SetAnchorMin({0.3f, 0});
  fill->SetAnchorMax({0.9f, 1});
  auto* slider = parent->AddComponent<Slider>();
  slider->SetMinValue(10);
  slider->SetMaxValue(20);
  slider->SetFillRect(fill);
  EXPECT_EQ(fill->rect().width, 0) << "at the lower bound";
  EXPECT_EQ(fill->rect().height, 300) << "the vertical anchors are kept";
  // The width is 400 * (value - 10) / 10, so 12.5 gives 100. Values out of range are clamped: 99
  // counts as 20 and -5 as 10. 15 comes last because the check after the loop starts from it.
  for (const auto& [value, width] : std::vector<std::pair<float, float>>{
           {12.5f, 100}, {20, 400}, {99, 400}, {-5, 0}, {15, 200}}) {
    slider->SetValue(value);
    EXPECT_EQ(fill->rect().width, width) << value;
  }
  // The value stays 15, now a quarter of the way from 10 to 30, so 400 / 4 = 100.
  slider->SetMaxValue(30);
  EXPECT_EQ(fill->rect().width, 100) << "the bounds change the value's place";
}

TEST_F(LayoutTest, GridGroupFillsRowsOfCells) {
  auto* grid = parent->AddComponent<GridLayoutGroup>();
  grid->SetSpacing({10, 10});
  std::vector<RectTransform*> cells;
  for (int i = 0; i < 5; ++i) cells.push_back(Child({1, 1}));
  Frames(1);
  // 400 wide holds three columns of 100 with 10 between.
  struct Case {
    int index;
    Vector3 local;
  };
  // Cell 4 is in the second row and second column: its centre is 50 + 110 = 160 from the left and
  // 160 from the top, hence (-40, -10).
  for (const Case& c : {Case{0, {-150, 100, 0}}, Case{2, {70, 100, 0}}, Case{4, {-40, -10, 0}}})
    EXPECT_EQ(cells[c.index]->localPosition(), c.local) << c.index;
  EXPECT_EQ(cells[0]->rect().width, 100) << "each child gets the cell size";

  grid->SetConstraint(GridLayoutGroup::Constraint::FixedColumnCount);
  grid->SetConstraintCount(2);
  grid->SetChildAlignment(TextAnchor::UpperCenter);
  Frames(1);
  // Two columns, 210 wide, centred: starting 95 from the left.
  EXPECT_EQ(cells[4]->localPosition(), (Vector3{-55, -120, 0}));
}

TEST_F(LayoutTest, GridPlacesShareXByColumn) {
  // Three cells of 100 fill this width exactly, so the column count must not lose one to rounding.
  // The comparison is exact too: cells of one column share the same float.
  parent->rectTransform()->SetSizeDelta({300, 300});
  parent->AddComponent<GridLayoutGroup>();
  std::vector<RectTransform*> cells;
  for (int i = 0; i < 6; ++i) cells.push_back(Child({1, 1}));
  Frames(1);
  std::vector<float> xs;
  for (RectTransform* c : cells) xs.push_back(c->anchoredPosition().x);
  EXPECT_EQ(xs, (std::vector<float>{50, 150, 250, 50, 150, 250}));
}

// A group lays out again only when something its layout reads or leaves has changed; each
// step says whether it does.
TEST_F(LayoutTest, GroupLaysOutAgainOnlyWhenSomethingItUsesChanged) {
  auto* row = parent->AddComponent<HorizontalLayoutGroup>();
  RectTransform* a = Child({100, 50});
  RectTransform* b = Child({60, 80});
  GameObject* other = GameObject::Create("elsewhere", nullptr, TransformKind::Rect);
  // Filled in by the step that adds a child and used by later ones; the lambdas capture it by
  // reference, so they see the new pointer.
  RectTransform* added = nullptr;
  struct Step {
    const char* what;
    std::function<void()> change;
    bool laysOut;
  };
  const Step steps[] = {
      {"the first frame", [] {}, true},
      {"nothing changed", [] {}, false},
      {"something elsewhere moves",
       [&] {
         other->transform()->SetLocalPosition({5, 5, 0});
       },
       false},
      {"a child grows",
       [&] {
         a->SetSizeDelta({120, 50});
       },
       true},
      {"a child is added",
       [&] {
         added = Child({10, 10});
       },
       true},
      {"nothing changed again", [] {}, false},
      {"a child is moved out of its place",
       [&] {
         b->SetLocalPosition({0, 0, 0});
       },
       true},
      {"a child's pivot changes",
       [&] {
         b->SetPivot({0, 0});
       },
       true},
      {"a child is hidden", [&] { added->gameObject()->SetActive(false); }, true},
      {"a hidden child changes",
       [&] {
         added->SetSizeDelta({30, 30});
       },
       false},
      {"the children change order", [&] { b->SetAsFirstSibling(); }, true},
      {"the group is resized",
       [&] {
         parent->rectTransform()->SetSizeDelta({500, 300});
       },
       true},
      {"the spacing changes", [&] { row->SetSpacing(7); }, true},
      {"the padding changes",
       [&] {
         row->SetPadding({1, 0, 0, 0});
       },
       true},
      {"a child is destroyed", [&] { Destroy(a->gameObject()); }, true},
      {"the last frame", [] {}, false},
  };
  // The steps build on one another, so their order matters: a change stays in force for those
  // after it.
  for (const Step& step : steps) {
    step.change();
    // Read after the change, so that only layouts done by the frame itself are counted.
    const uint64_t before = LayoutGroup::layoutCount();
    Frames(1);
    EXPECT_EQ(LayoutGroup::layoutCount() - before, step.laysOut ? 1u : 0u) << step.what;
  }
  // After all that the row stands as a fresh layout would place it.
  const Vector3 kept = b->localPosition();
  // Keeps z, so the frame has just x and y to put back.
  b->SetLocalPosition({1, 2, kept.z});
  Frames(1);
  EXPECT_EQ(b->localPosition(), kept);
}

TEST_F(LayoutTest, GridLaysOutAgainWhenItsCellsChange) {
  auto* grid = parent->AddComponent<GridLayoutGroup>();
  RectTransform* cell = Child({1, 1});
  Frames(1);
  const uint64_t before = LayoutGroup::layoutCount();
  Frames(1);
  EXPECT_EQ(LayoutGroup::layoutCount(), before);
  grid->SetCellSize({40, 30});
  Frames(1);
  EXPECT_EQ(LayoutGroup::layoutCount(), before + 1);
  EXPECT_EQ(cell->rect().width, 40);
  // A single cell stands in the same place with either constraint, so the counter is what shows
  // that the group ran again.
  grid->SetConstraint(GridLayoutGroup::Constraint::FixedRowCount);
  Frames(1);
  EXPECT_EQ(LayoutGroup::layoutCount(), before + 2);
}
}  // namespace
