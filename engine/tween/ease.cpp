/*
 * Turns a linear fraction of the way into an eased one, with a closed formula for each curve and
 * no stored state. EaseValue settles the two ends itself and then picks a formula for what lies
 * strictly between them. Small helpers carry the bounce and elastic shapes, and InOut builds
 * two-sided curves out of their in form.
 */
#include "engine/tween/ease.h"

#include <cmath>

namespace engine {
namespace {
constexpr float kPi = 3.14159265358979323846f;
constexpr float kBack = 1.70158f;
constexpr float kBackInOut = kBack * 1.525f;
constexpr float kElasticPeriod = 0.3f;
constexpr float kElasticInOutPeriod = 0.3f * 1.5f;

float OutBounce(float t) {
  constexpr float k = 7.5625f, d = 2.75f;
  if (t < 1 / d) return k * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return k * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return k * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return k * t * t + 0.984375f;
}

float InElastic(float t, float period) {
  // The quarter-period shift makes the sine -1 at u = 0, so the negated result ends at 1.
  const float s = period / 4;
  const float u = t - 1;
  return -(std::pow(2.0f, 10 * u) * std::sin((u - s) * (2 * kPi) / period));
}

float OutElastic(float t, float period) {
  const float s = period / 4;
  return std::pow(2.0f, -10 * t) * std::sin((t - s) * (2 * kPi) / period) + 1;
}

// The in-out form of a curve from its in form: the first half runs it forwards, the second
// mirrored.
template <class In>
float InOut(float t, In in) {
  // With u * u, 0.25 gives 0.25 / 2 = 0.125 and 0.75 gives 1 - 0.125 = 0.875. The halves join at
  // 0.5 only if in(1) is 1.
  return t < 0.5f ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2;
}
}  // namespace

std::span<const EnumEntry> EnumNames<Ease>::Get() {
  static constexpr EnumEntry kNames[] = {
      {0, "Unset"},       {1, "Linear"},        {2, "InSine"},      {3, "OutSine"},
      {4, "InOutSine"},   {5, "InQuad"},        {6, "OutQuad"},     {7, "InOutQuad"},
      {8, "InCubic"},     {9, "OutCubic"},      {10, "InOutCubic"}, {11, "InQuart"},
      {12, "OutQuart"},   {13, "InOutQuart"},   {14, "InQuint"},    {15, "OutQuint"},
      {16, "InOutQuint"}, {17, "InExpo"},       {18, "OutExpo"},    {19, "InOutExpo"},
      {20, "InCirc"},     {21, "OutCirc"},      {22, "InOutCirc"},  {23, "InElastic"},
      {24, "OutElastic"}, {25, "InOutElastic"}, {26, "InBack"},     {27, "OutBack"},
      {28, "InOutBack"},  {29, "InBounce"},     {30, "OutBounce"},  {31, "InOutBounce"},
  };
  return kNames;
}

float EaseValue(Ease ease, float t) {
  // Settled before the switch because some formulas miss the ends: InExpo would give 2^-10 at 0,
  // not 0. It also keeps the square roots of the circular curves off negative numbers.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine:
      return std::sin(t * kPi / 2);
    case Ease::InOutSine:
      return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return t * (2 - t);
    case Ease::InOutQuad:
      return InOut(t, [](float u) { return u * u; });
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic:
      return 1 - std::pow(1 - t, 3.0f);
    case Ease::InOutCubic:
      return InOut(t, [](float u) { return u * u * u; });
    case Ease::InQuart:
      return std::pow(t, 4.0f);
    case Ease::OutQuart:
      return 1 - std::pow(1 - t, 4.0f);
    case Ease::InOutQuart:
      return InOut(t, [](float u) { return std::pow(u, 4.0f); });
    case Ease::InQuint:
      return std::pow(t, 5.0f);
    case Ease::OutQuint:
      return 1 - std::pow(1 - t, 5.0f);
    case Ease::InOutQuint:
      return InOut(t, [](float u) { return std::pow(u, 5.0f); });
    case Ease::InExpo:
      return std::pow(2.0f, 10 * (t - 1));
    case Ease::OutExpo:
      return 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo:
      return InOut(t, [](float u) { return std::pow(2.0f, 10 * (u - 1)); });
    case Ease::InCirc:
      return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc:
      return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::InOutCirc:
      return InOut(t, [](float u) { return 1 - std::sqrt(1 - u * u); });
    case Ease::InElastic:
      return InElastic(t, kElasticPeriod);
    case Ease::OutElastic:
      return OutElastic(t, kElasticPeriod);
    case Ease::InOutElastic:
      // OutElastic runs from 0 to 1, so adding 1 and halving moves it to the upper half, 0.5 to 1.
      return t < 0.5f ? InElastic(2 * t, kElasticInOutPeriod) / 2
                      : (OutElastic(2 * t - 1, kElasticInOutPeriod) + 1) / 2;
    case Ease::InBack:
      // Negative while t is below kBack / (kBack + 1), about 0.63; at 0.4 it is about -0.1.
      return t * t * ((kBack + 1) * t - kBack);
    case Ease::OutBack: {
      const float u = t - 1;
      return u * u * ((kBack + 1) * u + kBack) + 1;
    }
    case Ease::InOutBack:
      return InOut(t, [](float u) { return u * u * ((kBackInOut + 1) * u - kBackInOut); });
    case Ease::InBounce:
      return 1 - OutBounce(1 - t);
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::InOutBounce:
      return InOut(t, [](float u) { return 1 - OutBounce(1 - u); });
    case Ease::Unset:
      break;
  }
  // Reached for Unset and for a number without a case. The call nests just once, since the default
  // ease has its own case.
  return EaseValue(kDefaultEase, t);
}

}  // namespace engine
