#include <gtest/gtest.h>

#include <limits>

#include "engine/anim/animation_curve.h"
#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "tests/support/engine_fixture.h"

namespace {
using namespace engine;

TEST(AnimationCurveTest, ValuesAtKeysBetweenThemAndOutside) {
  // An arch from 0 up to 1 at the middle and back to 0.
  const AnimationCurve arch{{0, 0, 0, 1}, {0.5f, 1, 0, 0}, {1, 0, 1, 0}};
  struct Case {
    float time, value;
  };
  // Between keys: Hermite over a segment 0.5 wide, slopes scaled by that width.
  const Case cases[] = {
      {0, 0},           {0.5f, 1},        {1, 0},  // at the keys
      {0.25f, 0.5625f}, {0.75f, 0.4375f},          // halfway through each segment
      {-3, 0},          {7, 0},                    // held outside
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(arch.Evaluate(c.time), c.value) << c.time;
}

TEST(AnimationCurveTest, SlopesAreScaledByTheSegmentWidth) {
  // Keys on the line y = 2t with matching slopes: the curve is that line.
  const AnimationCurve line{{0, 0, 2, 2}, {2, 4, 2, 2}, {3, 6, 2, 2}};
  for (float t : {0.5f, 1.0f, 1.5f, 2.5f}) EXPECT_FLOAT_EQ(line.Evaluate(t), 2 * t) << t;
}

TEST(AnimationCurveTest, EdgeCases) {
  EXPECT_EQ(AnimationCurve{}.Evaluate(0.3f), 0) << "no keys";
  EXPECT_EQ((AnimationCurve{{1, 5}}).Evaluate(-2), 5) << "one key";
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ((AnimationCurve{{0, 1, 0, inf}, {1, 3}}).Evaluate(0.9f), 1) << "a step holds";
  AnimationCurve unordered;
  unordered.SetKeys({{1, 1}, {0, 0}});
  EXPECT_EQ(unordered.keys().front().time, 0);
  EXPECT_EQ(unordered.AddKey({0.5f, 7}), 1);
  EXPECT_FLOAT_EQ(unordered.Evaluate(0.5f), 7);
  EXPECT_EQ(unordered.Evaluate(std::numeric_limits<float>::quiet_NaN()), 0);
}

class AnimatorTest : public porrel::testing::EngineTest {};

TEST_F(AnimatorTest, TriggersAreKeptAndSeen) {
  auto* animator = GameObject::Create("smoke")->AddComponent<Animator>();
  animator->SetTrigger("explode");
  animator->SetTrigger("explode");
  EXPECT_TRUE(animator->IsTriggerSet("explode"));
  animator->ResetTrigger("explode");
  EXPECT_FALSE(animator->IsTriggerSet("explode"));
  EXPECT_EQ(animator->triggerHistory(), (std::vector<std::string>{"explode", "explode"}));
}
}  // namespace
