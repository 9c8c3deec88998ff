/*
 * Drives screen transitions by building small trees of objects, running a set number of frames of
 * a given length, and reading back alpha, scale or position. The helpers put a group on one object
 * and transitions on that object or another, adding each transition to the group that plays it.
 * Durations, deltas and direction flags are set after the components are added but before the
 * first frame, because the transitions start with the group's first frame. The staggered tests
 * also compare each child's place with a timing formula computed here.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "tests/support/engine_fixture.h"
#include "ui_toolkit/transitions/screen_transition_group.h"
#include "ui_toolkit/transitions/screen_transitions.h"

namespace {
using engine::GameObject;
using engine::Ref;
using engine::Vector3;
using namespace UIToolKit;

class TransitionsTest : public porrel::testing::EngineTest {
 protected:
  static GameObject* Rect(const std::string& name, GameObject* parent = nullptr) {
    return GameObject::Create(name, parent, engine::TransformKind::Rect);
  }
  // A negative duration leaves the end to the transitions, zero applies the end values in the
  // first frame, and a positive one ends the group after that many seconds.
  static ScreenTransitionGroup* Group(GameObject* object, float duration) {
    auto* group = object->AddComponent<ScreenTransitionGroup>();
    group->Duration = duration;
    return group;
  }
  // The object may differ from the one that carries the group. Add ties the transition to the
  // group; without it the transition destroys itself unplayed.
  template <class T>
  static T* Member(ScreenTransitionGroup* group, GameObject* object) {
    T* transition = object->AddComponent<T>();
    group->Add(transition);
    return transition;
  }
};

TEST_F(TransitionsTest, AGroupWithoutDurationEndsWithItsLastTransitionAndRunsItsHandlerOnce) {
  GameObject* object = Rect("Screen");
  ScreenTransitionGroup* group = Group(object, -1);
  auto* zoom = Member<ZoomInTransition>(group, object);
  int closed = 0;
  group->OnClose([&] { ++closed; });
  // The Ref turns false once the group is destroyed, so it can still be tested when the raw
  // pointer no longer may be used.
  Ref<ScreenTransitionGroup> ref(group);
  // This runs 10 s of frames, yet the group stays because its zoom still exists. Destroying the
  // zoom below is what lets it end.
  Frames(100, 0.1f);
  EXPECT_TRUE(ref);
  engine::Destroy(zoom);
  Frames(2);
  EXPECT_FALSE(ref);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(object->transform()->localScale(), (Vector3{1, 1, 1}));
}

TEST_F(TransitionsTest, ATransitionOutsideAGroupDestroysItselfUnplayed) {
  GameObject* object = Rect("Screen");
  auto* canvasGroup = object->AddComponent<engine::CanvasGroup>();
  canvasGroup->SetAlpha(0.4f);
  Ref<FadeOutTransition> fade(object->AddComponent<FadeOutTransition>());
  fade->SetDuration(0.5f);
  Frames(2);
  EXPECT_FALSE(fade);
  // A fade out that had played would have left 0 here, so the unchanged 0.4 shows it never touched
  // the alpha.
  EXPECT_FLOAT_EQ(canvasGroup->alpha(), 0.4f);
}

TEST_F(TransitionsTest, ALongerTransitionJumpsToItsEndWhenTheGroupEnds) {
  GameObject* object = Rect("Screen");
  auto* canvasGroup = object->AddComponent<engine::CanvasGroup>();
  ScreenTransitionGroup* group = Group(object, 0.3f);
  // The fade's own 0.5 s outlasts the group's 0.3 s. At the third frame only 0.3 s have passed, so
  // the fade alone would still be on its way; the group's end is what brings alpha to exactly 1.
  Member<FadeInTransition>(group, object)->SetDuration(0.5f);
  Ref<ScreenTransitionGroup> ref(group);
  Frames(2, 0.1f);  // the group's first frame and one more
  EXPECT_GT(canvasGroup->alpha(), 0);
  EXPECT_LT(canvasGroup->alpha(), 1);
  Frames(1, 0.1f);
  EXPECT_FALSE(ref);
  EXPECT_EQ(canvasGroup->alpha(), 1);
}

TEST_F(TransitionsTest, DurationZeroSetsTheEndValuesAtOnce) {
  GameObject* object = Rect("Screen");
  auto* canvasGroup = object->AddComponent<engine::CanvasGroup>();
  ScreenTransitionGroup* group = Group(object, 0);
  Member<FadeOutTransition>(group, object);
  GameObject* inner = Rect("Inner", object);
  Member<ZoomOutTransition>(group, inner);
  Frames(1);
  EXPECT_EQ(canvasGroup->alpha(), 0);
  EXPECT_EQ(inner->transform()->localScale(), (Vector3{0, 0, 0}));
}

TEST_F(TransitionsTest, AnUnscaledGroupRunsOnRealTimeWhileTheGameIsPaused) {
  // The group is not told to use real time below, so the test rests on its default. On scaled time
  // the frames would add nothing and the group would not reach its 0.3 s.
  engine::Time::SetTimeScale(0);
  GameObject* object = Rect("Dialog");
  auto* canvasGroup = object->AddComponent<engine::CanvasGroup>();
  GameObject* container = Rect("[Screen Container]", object);
  ScreenTransitionGroup* group = Group(object, 0.3f);
  Member<FadeInTransition>(group, object);
  Member<ZoomInTransition>(group, container);
  Ref<ScreenTransitionGroup> ref(group);
  Frames(2, 0.1f);  // the transitions start with the group's first frame
  EXPECT_TRUE(ref);
  EXPECT_LT(canvasGroup->alpha(), 1);
  Frames(1, 0.1f);
  EXPECT_FALSE(ref);
  EXPECT_EQ(canvasGroup->alpha(), 1);
  EXPECT_EQ(container->transform()->localScale(), (Vector3{1, 1, 1}));
}

TEST_F(TransitionsTest, MovesGoBetweenThePositionAndThePositionPlusDelta) {
  GameObject* object = Rect("Panel");
  object->rectTransform()->SetAnchoredPosition3D({10, 20, 0});
  ScreenTransitionGroup* group = Group(object, 0.5f);
  auto* move = Member<MoveInTransition>(group, object);
  move->Delta = {0, -100, 0};
  EXPECT_EQ(move->Ease, engine::Ease::InBack);
  // Only the default ease is read, so a transition that belongs to no object is enough.
  EXPECT_EQ(MoveOutTransition().Ease, engine::Ease::OutBack);
  // After 0.001 s of 0.5 s the ease has barely left its start, so y is still about 20 - 100 = -80.
  // The move in thus begins at position plus Delta and ends at the position set above.
  Frames(1, 0.001f);
  EXPECT_NEAR(object->rectTransform()->anchoredPosition3D().y, -80, 0.01);
  Frames(10, 0.1f);
  EXPECT_EQ(object->rectTransform()->anchoredPosition3D(), (Vector3{10, 20, 0}));
}

TEST_F(TransitionsTest, ObjectsThatAreNoRectanglesAreSkippedWithAWarning) {
  engine::LogCapture log;
  GameObject* plain = GameObject::Create("Plain");
  ScreenTransitionGroup* group = Group(plain, 0.2f);
  Member<MoveOutTransition>(group, plain);
  GameObject* list = Rect("List");
  // Created without the Rect kind, unlike its sibling Row. The staggered move must warn about this
  // child and still move the other.
  GameObject::Create("Spacer", list);
  GameObject* row = Rect("Row", list);
  Member<StaggeredMoveOutTransition>(Group(list, 0.2f), list)->FromLeft = true;
  Frames(5, 0.1f);
  // One warning each, naming the object; the wording is the program's own.
  const engine::LogLevel warning = engine::LogLevel::Warning;
  EXPECT_EQ(log.Count("Plain", &warning), 1u);
  EXPECT_EQ(log.Count("Spacer", &warning), 1u);
  // For a move out the flag names the side the children leave to, so FromLeft ends one screen
  // width to the left.
  EXPECT_EQ(row->rectTransform()->anchoredPosition3D().x,
            -static_cast<float>(engine::Screen::width()));
}

TEST_F(TransitionsTest, StaggeredOffsetsAddUpTheFlaggedDirections) {
  engine::Screen::SetResolution(800, 600);
  struct Case {
    bool top, bottom, left, right;
    Vector3 offset;
  };
  // Each direction adds one full screen size on its axis, so opposite flags cancel: top and bottom
  // give 600 - 600 = 0, while top and right give {800, 600, 0}.
  const Case cases[] = {
      {false, false, false, false, {0, 0, 0}},   {true, false, false, false, {0, 600, 0}},
      {false, true, false, false, {0, -600, 0}}, {false, false, true, false, {-800, 0, 0}},
      {false, false, false, true, {800, 0, 0}},  {true, true, false, false, {0, 0, 0}},
      {true, false, false, true, {800, 600, 0}},
  };
  StaggeredMoveInTransition t;
  for (const Case& c : cases) {
    t.FromTop = c.top;
    t.FromBottom = c.bottom;
    t.FromLeft = c.left;
    t.FromRight = c.right;
    EXPECT_EQ(t.Offset(), c.offset);
  }
}

// Where a child of a staggered move in stands, as a fraction of the way home (0 at the
// offset, 1 at its place), after `t` seconds of a move of `length` that began at `start`.
float Progress(float t, float start, float length) {
  if (t <= start) return 0;
  if (t >= start + length) return 1;
  // OutBack overshoots, so the result can pass 1 before it settles and the expected x can drop
  // below 0.
  return engine::EaseValue(engine::Ease::OutBack, (t - start) / length);
}

// With four children, each start is 0.1 s after the one before and each move lasts 1 - 0.1 * 4 =
// 0.6 s. The last row therefore runs from 0.3 s to 0.9 s, inside the group's 1 s.
TEST_F(TransitionsTest, StaggeredChildrenStartOneDelayApartAndEachMovesForTheRest) {
  engine::Screen::SetResolution(1000, 500);
  GameObject* list = Rect("List");
  std::vector<GameObject*> rows;
  for (int i = 0; i < 4; ++i) rows.push_back(Rect("Row", list));
  ScreenTransitionGroup* group = Group(list, 1);
  auto* move = Member<StaggeredMoveInTransition>(group, list);
  move->FromRight = true;
  // A frame of zero length starts the transition without using up time, so the times counted below
  // begin at exactly 0.
  Frames(1, 0);  // the transition starts: every row at its offset
  for (GameObject* row : rows) EXPECT_EQ(row->rectTransform()->anchoredPosition3D().x, 1000);
  for (int frame = 1; frame <= 20; ++frame) {
    Frames(1, 0.05f);
    const float t = 0.05f * static_cast<float>(frame);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE("t " + std::to_string(t) + " row " + std::to_string(i));
      // At t = 0.5 row 2 began at 0.2, so it is (0.5 - 0.2) / 0.6 = half way through its time and
      // stands at 1000 * (1 - the ease at 0.5).
      const float expected = 1000 * (1 - Progress(t, 0.1f * static_cast<float>(i), 0.6f));
      EXPECT_NEAR(rows[static_cast<size_t>(i)]->rectTransform()->anchoredPosition3D().x, expected,
                  0.5);
    }
  }
  for (GameObject* row : rows) EXPECT_EQ(row->rectTransform()->anchoredPosition3D().x, 0);
}

TEST_F(TransitionsTest, ANegativePerChildLengthClampsToZeroSoEachChildJumpsAtItsStart) {
  GameObject* list = Rect("List");
  std::vector<GameObject*> rows;
  for (int i = 0; i < 4; ++i) rows.push_back(Rect("Row", list));
  ScreenTransitionGroup* group = Group(list, -1);
  auto* move = Member<StaggeredMoveOutTransition>(group, list);
  move->FromTop = true;
  move->SetDuration(0.2f);  // 0.2 - 0.1 * 4 < 0
  Frames(1, 0);
  const float height = static_cast<float>(engine::Screen::height());
  // The starts are 0, 0.1, 0.2 and 0.3 s. At 0.15 s rows 0 and 1 have jumped the whole way, while
  // row 2 has not moved.
  Frames(1, 0.15f);
  EXPECT_EQ(rows[0]->rectTransform()->anchoredPosition3D().y, height);
  EXPECT_EQ(rows[1]->rectTransform()->anchoredPosition3D().y, height);
  EXPECT_EQ(rows[2]->rectTransform()->anchoredPosition3D().y, 0);
}

TEST_F(TransitionsTest, CleanupWithoutATweenDoesNothing) {
  GameObject* object = Rect("Screen");
  auto* canvasGroup = object->AddComponent<engine::CanvasGroup>();
  canvasGroup->SetAlpha(0.25f);
  ScreenTransitionGroup* group = Group(object, 1);
  auto* fade = Member<FadeInTransition>(group, object);
  engine::Destroy(fade);  // before its start: nothing was set up
  Frames(1);
  // A cleanup that wrote the fade's end value regardless would leave 1 here.
  EXPECT_FLOAT_EQ(canvasGroup->alpha(), 0.25f);
}

}  // namespace
