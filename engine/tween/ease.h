#pragma once

#include <span>

#include "engine/core/reflection.h"

namespace engine {

// Ease curves by their standard numbers; content and designer fields store the number.
enum class Ease {
  Unset = 0,
  Linear = 1,
  InSine = 2,
  OutSine = 3,
  InOutSine = 4,
  InQuad = 5,
  OutQuad = 6,
  InOutQuad = 7,
  InCubic = 8,
  OutCubic = 9,
  InOutCubic = 10,
  InQuart = 11,
  OutQuart = 12,
  InOutQuart = 13,
  InQuint = 14,
  OutQuint = 15,
  InOutQuint = 16,
  InExpo = 17,
  OutExpo = 18,
  InOutExpo = 19,
  InCirc = 20,
  OutCirc = 21,
  InOutCirc = 22,
  InElastic = 23,
  OutElastic = 24,
  InOutElastic = 25,
  InBack = 26,
  OutBack = 27,
  InOutBack = 28,
  InBounce = 29,
  OutBounce = 30,
  InOutBounce = 31,
};

// The ease a tween gets when none is set, and the one Unset stands for.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// The eased fraction for a fraction t of the way, 0 to 1. Back and elastic curves leave
// [0, 1] on the way; every curve gives 0 at 0 and 1 at 1.
float EaseValue(Ease ease, float t);

template <>
struct EnumNames<Ease> {
  static std::span<const EnumEntry> Get();
};

}  // namespace engine
