#include "foundation/text/curve_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/ui/text_renderer.h"
#include "tests/support/engine_fixture.h"

namespace {
using engine::GameObject;
using engine::Vector3;
using Tovrin::CurveText;

constexpr float kDescent = 0.2f * 36;  // below the baseline, at the default font size

// "ABCDE" in a 100 by 100 rectangle: characters 18 wide from x = -50, so the text spans
// -50 to 40 and the middles of the characters sit at 0.1, 0.3, 0.5, 0.7 and 0.9 of it.
class CurveTextTest : public porrel::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    object_ = GameObject::Create("Title", nullptr, engine::TransformKind::Rect);
    text_ = object_->AddComponent<engine::WorldText>();
    text_->SetText("ABCDE");
    text_->ForceMeshUpdate();
    straight_ = vertices();
  }
  std::vector<Vector3> vertices() const { return text_->textInfo().meshInfo[0].vertices; }
  void ExpectStraight() const {
    const auto now = vertices();
    ASSERT_EQ(now.size(), straight_.size());
    for (size_t i = 0; i < now.size(); ++i) {
      EXPECT_NEAR(now[i].x, straight_[i].x, 1e-3) << i;
      EXPECT_NEAR(now[i].y, straight_[i].y, 1e-3) << i;
    }
  }
  // The bottom edge's turn in degrees (counter-clockwise positive) and the lift of the
  // baseline's middle, of character i.
  void Measure(size_t i, float& turn, float& lift) const {
    const auto v = vertices();
    const Vector3 c0 = v[4 * i], c3 = v[4 * i + 3];
    const float radians = std::atan2(c3.y - c0.y, c3.x - c0.x);
    turn = radians * 57.29578f;
    const float baseline = text_->textInfo().characterInfo[i].baseLine;
    lift = (c0.y + c3.y) / 2 - baseline + kDescent * std::cos(radians);
  }

  GameObject* object_ = nullptr;
  engine::WorldText* text_ = nullptr;
  std::vector<Vector3> straight_;
};

TEST_F(CurveTextTest, DefaultArchLiftsAndTurnsEachCharacter) {
  object_->AddComponent<CurveText>();
  // Lift: 50 times the curve at the character's middle; turn: the curve's slope over a text 90
  // wide, atan(50 * slope / 90).
  struct Case {
    float lift, turn;
  } cases[] = {{8.4f, 51.22f}, {34.8f, 54.89f}, {50, 0}, {30, -60.64f}, {2, -41.63f}};
  for (size_t i = 0; i < 5; ++i) {
    float turn = 0, lift = 0;
    Measure(i, turn, lift);
    EXPECT_NEAR(lift, cases[i].lift, 0.01) << "ABCDE"[i];
    EXPECT_NEAR(turn, cases[i].turn, 0.1) << "ABCDE"[i];
  }
}

TEST_F(CurveTextTest, FlatCurveLeavesTheTextAlone) {
  auto* curve = object_->AddComponent<CurveText>();
  curve->vertexCurve = engine::AnimationCurve{{0, 0}, {1, 0}};
  curve->WarpText();
  ExpectStraight();
}

TEST_F(CurveTextTest, FollowsItsOwnTextAndStraightensWhenDisabled) {
  auto* curve = object_->AddComponent<CurveText>();
  const auto bent = vertices();
  text_->SetText("");
  Frames(1);
  EXPECT_TRUE(vertices().empty());
  text_->SetText("ABCDE");
  Frames(1);
  EXPECT_EQ(vertices(), bent);

  curve->SetEnabled(false);
  ExpectStraight();
  curve->SetEnabled(true);
  EXPECT_EQ(vertices(), bent);

  // Another text changing leaves this one as it is.
  text_->textInfo().meshInfo[0].vertices.assign(bent.size(), Vector3{});
  auto* other = GameObject::Create("Other", nullptr, engine::TransformKind::Rect)
                    ->AddComponent<engine::WorldText>();
  other->SetText("x");
  Frames(1);
  EXPECT_EQ(vertices(), std::vector<Vector3>(bent.size(), Vector3{}));
}

TEST_F(CurveTextTest, TextWithoutWidthStaysStraight) {
  text_->SetFontSize(0);
  text_->ForceMeshUpdate();
  straight_ = vertices();
  object_->AddComponent<CurveText>();
  ExpectStraight();
  for (const Vector3& v : vertices()) EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.y));
}

TEST_F(CurveTextTest, WithoutATextNothingHappens) {
  auto* curve = GameObject::Create("Bare")->AddComponent<CurveText>();
  EXPECT_EQ(curve->text(), nullptr);
  curve->WarpText();
  curve->SetEnabled(false);
}

}  // namespace
