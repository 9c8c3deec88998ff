/*
 * Compares EaseValue with a table of expected results for each easing curve and checks which curve
 * stands in when none is set. A row holds one curve and its values in the order of kPoints, so the
 * test walks rows and points together. No engine or frame is needed, since EaseValue is called
 * directly with a curve and a fraction.
 */
#include <gtest/gtest.h>

#include <array>

#include "engine/tween/ease.h"

namespace {
using engine::Ease;
using engine::EaseValue;

// Values of the standard easing equations, worked out from their closed forms, at 0.2, 0.5
// and 0.7 of the way.
struct Row {
  Ease ease;
  // at[i] is the value at kPoints[i]; the two arrays must keep the same order and length.
  std::array<float, 3> at;
};
// 0.2 and 0.7 lie in different halves of the in-out curves, and 0.5 is where the halves meet, so
// their middle value is 0.5.
constexpr std::array<float, 3> kPoints = {0.2f, 0.5f, 0.7f};
// For example, InQuad at 0.7 is 0.7 * 0.7 = 0.49 and OutQuad at 0.2 is 1 - 0.8 * 0.8 = 0.36. Back
// and elastic rows may leave the range from 0 to 1.
const Row kTable[] = {
    {Ease::Linear, {0.2f, 0.5f, 0.7f}},
    {Ease::InSine, {0.0489434837f, 0.292893219f, 0.5460095f}},
    {Ease::OutSine, {0.309016994f, 0.707106781f, 0.891006524f}},
    {Ease::InOutSine, {0.0954915028f, 0.5f, 0.793892626f}},
    {Ease::InQuad, {0.04f, 0.25f, 0.49f}},
    {Ease::OutQuad, {0.36f, 0.75f, 0.91f}},
    {Ease::InOutQuad, {0.08f, 0.5f, 0.82f}},
    {Ease::InCubic, {0.008f, 0.125f, 0.343f}},
    {Ease::OutCubic, {0.488f, 0.875f, 0.973f}},
    {Ease::InOutCubic, {0.032f, 0.5f, 0.892f}},
    {Ease::InQuart, {0.0016f, 0.0625f, 0.2401f}},
    {Ease::OutQuart, {0.5904f, 0.9375f, 0.9919f}},
    {Ease::InOutQuart, {0.0128f, 0.5f, 0.9352f}},
    {Ease::InQuint, {0.00032f, 0.03125f, 0.16807f}},
    {Ease::OutQuint, {0.67232f, 0.96875f, 0.99757f}},
    {Ease::InOutQuint, {0.00512f, 0.5f, 0.96112f}},
    {Ease::InExpo, {0.00390625f, 0.03125f, 0.125f}},
    {Ease::OutExpo, {0.75f, 0.96875f, 0.9921875f}},
    {Ease::InOutExpo, {0.0078125f, 0.5f, 0.96875f}},
    {Ease::InCirc, {0.0202041029f, 0.133974596f, 0.285857157f}},
    {Ease::OutCirc, {0.6f, 0.866025404f, 0.953939201f}},
    {Ease::InOutCirc, {0.0417424305f, 0.5f, 0.9f}},
    {Ease::InElastic, {-0.001953125f, -0.015625f, 0.125f}},
    {Ease::OutElastic, {1.125f, 1.015625f, 1.00390625f}},
    {Ease::InOutElastic, {-0.00390625f, 0.5f, 0.976061111f}},
    {Ease::InBack, {-0.04645056f, -0.0876975f, 0.09286774f}},
    {Ease::OutBack, {0.70580224f, 1.0876975f, 1.08019954f}},
    {Ease::InOutBack, {-0.092555656f, 0.5f, 1.07883348f}},
    {Ease::InBounce, {0.06f, 0.234375f, 0.319375f}},
    {Ease::OutBounce, {0.3025f, 0.765625f, 0.930625f}},
    {Ease::InOutBounce, {0.11375f, 0.5f, 0.955f}},
};

// The tolerance leaves room for float rounding.
TEST(EaseTest, MatchesTheClosedFormsAtTablePoints) {
  for (const Row& row : kTable)
    for (size_t i = 0; i < kPoints.size(); ++i)
      EXPECT_NEAR(EaseValue(row.ease, kPoints[i]), row.at[i], 2e-6)
          << "ease " << static_cast<int>(row.ease) << " at " << kPoints[i];
}

TEST(EaseTest, UnsetIsTheDefaultOutQuad) {
  EXPECT_EQ(engine::kDefaultEase, Ease::OutQuad);
  // Out-quad gives 1 - 0.5 * 0.5 = 0.75; linear would give 0.5.
  EXPECT_FLOAT_EQ(EaseValue(Ease::Unset, 0.5f), 0.75f);
}

}  // namespace
