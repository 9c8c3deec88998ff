/*
 * Checks how anchors, pivot, size and anchored position combine into rectangles and positions, and
 * how root canvases fit themselves to the screen. The first tests use a parent and child set up by
 * the fixture and read results straight after a setter. The canvas tests build their own roots and
 * run a frame after changing the screen or the canvas, because the fitting is done again in the
 * layout phase.
 */
#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "tests/support/engine_fixture.h"

namespace {
using namespace engine;

class RectTransformTest : public porrel::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    parentObject = GameObject::Create("parent", nullptr, TransformKind::Rect);
    parent = parentObject->rectTransform();
    parent->SetSizeDelta({400, 300});
    // Away from the origin, so that mixing up world and local positions would show in the results.
    parent->SetPosition({1000, 500, 0});
    child = GameObject::Create("child", parentObject, TransformKind::Rect)->rectTransform();
    // Anchored at the parent's top left corner by its own top left corner.
    child->SetAnchorMin({0, 1});
    child->SetAnchorMax({0, 1});
    child->SetPivot({0, 1});
    child->SetSizeDelta({100, 50});
    // The anchor point is the parent's top left corner, (-200, 150) locally, so the child's pivot
    // lands at (-190, 130).
    child->SetAnchoredPosition({10, -20});
  }
  GameObject* parentObject = nullptr;
  RectTransform* parent = nullptr;
  RectTransform* child = nullptr;
};

TEST_F(RectTransformTest, AnchorsPivotAndSizeGiveRectAndPosition) {
  EXPECT_EQ(parent->rect(), (Rect{-200, -150, 400, 300}));
  EXPECT_EQ(child->rect(), (Rect{0, -50, 100, 50}));
  EXPECT_EQ(child->localPosition(), (Vector3{-190, 130, 0}));
  Vector3 corners[4];
  child->GetWorldCorners(corners);
  // Corner 0 is the bottom left and corner 2 the top right. The child's top left is at (1000 -
  // 190, 500 + 130) = (810, 630), and its 100 by 50 rectangle extends right and down from there.
  EXPECT_EQ(corners[0], (Vector3{810, 580, 0}));
  EXPECT_EQ(corners[2], (Vector3{910, 630, 0}));

  auto* stretched = GameObject::Create("s", parentObject, TransformKind::Rect)->rectTransform();
  stretched->SetAnchorMin({0, 0});
  stretched->SetAnchorMax({1, 1});
  // With stretched anchors the size delta is added to the anchors' span: 400 - 20 = 380 and 300 -
  // 40 = 260.
  stretched->SetSizeDelta({-20, -40});
  stretched->SetAnchoredPosition({0, 0});
  EXPECT_EQ(stretched->rect(), (Rect{-190, -130, 380, 260}));
}

TEST_F(RectTransformTest, AnchoredPositionFollowsTheTransform) {
  // In the parent's space this is (-100, 100), which lies 100 right of and 50 below the anchor
  // point (-200, 150).
  child->SetPosition({900, 600, 0});
  EXPECT_EQ(child->anchoredPosition(), (Vector2{100, -50}));
  child->SetAnchoredPosition3D({1, 2, 3});
  EXPECT_EQ(child->localPosition(), (Vector3{-199, 152, 3}));
  EXPECT_EQ(child->anchoredPosition3D(), (Vector3{1, 2, 3}));
}

TEST_F(RectTransformTest, ResizingOrRepivotingKeepsAnchoredPositionsBelow) {
  // The anchored position is what stays fixed, so the local one moves with the parent's left edge:
  // -300 + 10 = -290.
  parent->SetSizeDelta({600, 300});
  EXPECT_EQ(child->anchoredPosition(), (Vector2{10, -20}));
  EXPECT_EQ(child->localPosition(), (Vector3{-290, 130, 0}));
  // The parent's rectangle now runs from (0, 0) to (600, 300), which puts the anchor point at (0,
  // 300) and the child at (10, 280).
  parent->SetPivot({0, 0});
  EXPECT_EQ(child->anchoredPosition(), (Vector2{10, -20}));
  EXPECT_EQ(child->localPosition(), (Vector3{10, 280, 0}));
  // Moving the anchors keeps the anchored position as well, so the child itself shifts.
  child->SetAnchorMin({0.5f, 0.5f});
  child->SetAnchorMax({0.5f, 0.5f});
  EXPECT_EQ(child->anchoredPosition(), (Vector2{10, -20}));
}

TEST_F(RectTransformTest, InstantiateKeepsTheTemplatesAnchoredPosition) {
  std::unique_ptr<GameObject> templ = GameObject::CreateDetached("t", TransformKind::Rect);
  RectTransform* t = templ->rectTransform();
  t->SetAnchorMin({0, 1});
  t->SetAnchorMax({0, 1});
  t->SetAnchoredPosition({10, -20});
  // Had the copy taken over a local position of (10, -20) instead, its anchored position under
  // this 400 by 300 parent would read (210, -170).
  GameObject* copy = Instantiate(*templ, parent);
  EXPECT_EQ(copy->rectTransform()->anchoredPosition(), (Vector2{10, -20}));
}

TEST_F(RectTransformTest, RootCanvasCoversTheScreenInPixels) {
  Screen::SetResolution(800, 600);
  GameObject* root = GameObject::Create("canvas", nullptr, TransformKind::Rect);
  root->AddComponent<Canvas>();
  auto* corner = GameObject::Create("corner", root, TransformKind::Rect)->rectTransform();
  corner->SetAnchorMin({1, 1});
  corner->SetAnchorMax({1, 1});
  corner->SetPivot({1, 1});
  corner->SetAnchoredPosition({0, 0});
  Vector3 corners[4];
  corner->GetWorldCorners(corners);
  // No frame has run yet: adding the Canvas already fits the root to the screen.
  EXPECT_EQ(corners[2], (Vector3{800, 600, 0}));
  Screen::SetResolution(1000, 600);
  Frames(1);
  corner->GetWorldCorners(corners);
  EXPECT_EQ(corners[2], (Vector3{1000, 600, 0})) << "the layout phase follows the screen";
}

TEST_F(RectTransformTest, CanvasScalersScaleRootCanvasesToTheScreen) {
  using Mode = CanvasScaler::ScaleMode;
  using Match = CanvasScaler::ScreenMatchMode;
  struct Case {
    Mode mode;
    float match;
    Vector2 screen;
    float scale;
    // Last, with a default, so that the rows not about Expand can leave it out.
    Match matchMode = Match::MatchWidthOrHeight;
  } cases[] = {
      {Mode::ConstantPixelSize, 0, {540, 960}, 2},  // its scaleFactor
      {Mode::ScaleWithScreenSize, 0, {540, 960}, 0.5f},
      {Mode::ScaleWithScreenSize, 1, {1080, 960}, 0.5f},  // by the height
      {Mode::ScaleWithScreenSize, 0.5f, {2160, 960}, 1},  // 2 and 0.5 meet in the middle
      // The whole reference area shows: the smaller ratio, whatever the match says.
      {Mode::ScaleWithScreenSize, 1, {540, 1920}, 0.5f, Match::Expand},
      {Mode::ScaleWithScreenSize, 0, {2160, 960}, 0.5f, Match::Expand},
      {Mode::ScaleWithScreenSize, 0, {607, 1080}, 607.0f / 1080, Match::Expand},
  };
  for (const Case& c : cases) {
    // Starts each case with a fresh engine; the objects made by SetUp must not be used after this.
    Engine::Reset();
    Screen::SetResolution(static_cast<int>(c.screen.x), static_cast<int>(c.screen.y));
    GameObject* root = GameObject::Create("canvas", nullptr, TransformKind::Rect);
    auto* scaler = root->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = c.mode;
    scaler->scaleFactor = 2;
    scaler->referenceResolution = {1080, 1920};
    scaler->matchWidthOrHeight = c.match;
    scaler->screenMatchMode = c.matchMode;
    root->AddComponent<Canvas>();
    Frames(1);
    RectTransform* rect = root->rectTransform();
    EXPECT_FLOAT_EQ(rect->localScale().x, c.scale);
    // The rectangle is in canvas units, the screen size divided by the scale: 540 / 0.5 = 1080
    // units for the second case.
    EXPECT_FLOAT_EQ(rect->rect().width * c.scale, c.screen.x) << "it still covers the screen";
    Vector3 corners[4];
    rect->GetWorldCorners(corners);
    EXPECT_NEAR(corners[2].x, c.screen.x, 1e-3);
    EXPECT_NEAR(corners[2].y, c.screen.y, 1e-3);
  }
}

TEST_F(RectTransformTest, RootCanvasIsFittedAgainWhenMovedOrReparented) {
  Screen::SetResolution(800, 600);
  GameObject* root = GameObject::Create("canvas", nullptr, TransformKind::Rect);
  root->AddComponent<Canvas>();
  RectTransform* rect = root->rectTransform();
  Frames(1);
  rect->SetPosition({5, 5, 0});
  rect->SetSizeDelta({10, 10});
  Frames(1);
  EXPECT_EQ(rect->position(), (Vector3{400, 300, 0})) << "moved by code, fitted back";
  EXPECT_EQ(rect->sizeDelta(), (Vector2{800, 600}));
  GameObject* outer = GameObject::Create("outer", nullptr, TransformKind::Rect);
  outer->AddComponent<Canvas>();
  Frames(1);
  GameObject* inner = GameObject::Create("inner", outer, TransformKind::Rect);
  inner->rectTransform()->SetSizeDelta({10, 10});
  // The enabled Canvas above makes this one nested, so it keeps the size it was given.
  inner->AddComponent<Canvas>();
  Frames(1);
  EXPECT_EQ(inner->rectTransform()->sizeDelta(), (Vector2{10, 10})) << "not a root canvas";
  // Disabling the outer canvas, without any reparenting, is enough to make the inner one a root,
  // and the next frame fits it to the screen.
  outer->GetComponent<Canvas>()->SetEnabled(false);
  Frames(1);
  EXPECT_EQ(inner->rectTransform()->sizeDelta(), (Vector2{800, 600})) << "a root canvas now";
}
}  // namespace
