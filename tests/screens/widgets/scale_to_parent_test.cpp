/*
 * Checks a component that fits its object to the parent's size and moves the object's children
 * into a container of its own. The tests build a parent and widget, add the component, and look at
 * the state before and after a single frame: the container starts hidden and is active once that
 * frame has run, and the scale changes only then. The last test runs no frame and looks only at
 * which components were added.
 */
#include "screens/widgets/scale_to_parent.h"

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "foundation/engine_utils/game_object_extensions.h"
#include "tests/support/engine_fixture.h"

namespace {
using engine::GameObject;
using engine::TransformKind;
using engine::Vector3;
using Tovrin::Common::UI::ScaleToParent;

class ScaleToParentTest : public porrel::testing::EngineTest {
 protected:
  // An object of 100 by 100 under a parent of 200 by 100.
  GameObject* Widget() {
    GameObject* parent = GameObject::Create("Parent", nullptr, TransformKind::Rect);
    parent->rectTransform()->SetSizeDelta({200, 100});
    // The widget's size is left unset, so its 100 by 100 is what a new rect transform starts with.
    return GameObject::Create("Widget", parent, TransformKind::Rect);
  }
};

TEST_F(ScaleToParentTest, FitsAfterTheFirstFrame) {
  for (bool keepAspect : {true, false}) {
    GameObject* widget = Widget();
    auto* fit = widget->AddComponent<ScaleToParent>();
    fit->MaintainAspectRatio = keepAspect;
    EXPECT_EQ(widget->transform()->localScale(), Vector3::one());
    Frames(1);
    // The ratios are 200 / 100 = 2 across and 100 / 100 = 1 down. Keeping the aspect uses the
    // smaller for both axes, which equals the starting scale, so only the second case shows a
    // change.
    const Vector3 expected = keepAspect ? Vector3{1, 1, 1} : Vector3{2, 1, 1};
    EXPECT_EQ(widget->transform()->localScale(), expected) << keepAspect;
    EXPECT_TRUE(fit->container()->activeSelf());
  }
}

TEST_F(ScaleToParentTest, ChildrenWaitInAHiddenContainer) {
  GameObject* widget = Widget();
  for (const char* name : {"A", "B", "C", "D"}) {
    GameObject* child = GameObject::Create(name, widget, TransformKind::Rect);
    child->transform()->SetLocalPosition({10, 20, 0});
  }
  // Added after the children, as the move is expected to happen within AddComponent: no frame runs
  // before the checks.
  auto* fit = widget->AddComponent<ScaleToParent>();
  ASSERT_EQ(widget->childCount(), 1u);
  GameObject* container = widget->child(0);
  EXPECT_EQ(container, fit->container());
  EXPECT_EQ(container->name(), "ScaleToParent Container");
  EXPECT_FALSE(container->activeSelf());
  EXPECT_EQ(container->transform()->localPosition(), Vector3{});
  ASSERT_EQ(container->childCount(), 4u);
  const char* names[] = {"A", "B", "C", "D"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(container->child(i)->name(), names[i]);
    EXPECT_EQ(container->child(i)->transform()->localPosition(), (Vector3{10, 20, 0}));
  }
}

TEST_F(ScaleToParentTest, WithoutSizesTheScaleStays) {
  engine::LogCapture log;
  GameObject* flat = Widget();
  flat->rectTransform()->SetSizeDelta({0, 100});
  // A scale other than one shows that the component leaves the value alone and does not reset it.
  flat->transform()->SetLocalScale({3, 3, 3});
  auto* flatFit = flat->AddComponent<ScaleToParent>();
  GameObject* orphan = GameObject::Create("Orphan", nullptr, TransformKind::Rect);
  auto* orphanFit = orphan->AddComponent<ScaleToParent>();
  Frames(1);
  EXPECT_EQ(flat->transform()->localScale(), (Vector3{3, 3, 3}));
  EXPECT_EQ(orphan->transform()->localScale(), Vector3::one());
  EXPECT_TRUE(flatFit->container()->activeSelf());
  EXPECT_TRUE(orphanFit->container()->activeSelf());
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 2u) << "one warning for each";
}

TEST_F(ScaleToParentTest, ScaleFitToParentAddsAnotherEachTime) {
  GameObject* widget = Widget();
  // Opposite flags tell the two components apart and show that the second call leaves the first
  // one's setting as it was.
  Tovrin::GameObjectExtensions::ScaleFitToParent(widget, false);
  Tovrin::GameObjectExtensions::ScaleFitToParent(widget, true);
  const auto fits = widget->GetComponents<ScaleToParent>();
  ASSERT_EQ(fits.size(), 2u);
  EXPECT_FALSE(fits[0]->MaintainAspectRatio);
  EXPECT_TRUE(fits[1]->MaintainAspectRatio);
}

}  // namespace
