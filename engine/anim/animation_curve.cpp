/*
 * Stores keyframes and evaluates the curve through them. The constructor, SetKeys and AddKey keep
 * the keys in time order, but Evaluate does not rely on it, since VisitFields hands out the key
 * list directly.
 */
#include "engine/anim/animation_curve.h"

#include <algorithm>
#include <cmath>

namespace engine {

std::span<const EnumEntry> EnumNames<WrapMode>::Get() {
  static constexpr EnumEntry kNames[] = {{1, "Once"}, {8, "ClampForever"}};
  return kNames;
}

AnimationCurve::AnimationCurve(std::initializer_list<Keyframe> keys) : keys_(keys) { SortKeys(); }

void AnimationCurve::SetKeys(std::vector<Keyframe> keys) {
  keys_ = std::move(keys);
  SortKeys();
}

void AnimationCurve::SortKeys() {
  // The stable sort leaves keys of equal time in their given order, which decides the value on
  // each side of a jump.
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

int AnimationCurve::AddKey(Keyframe key) {
  // Finds the first later key, so a new key goes after those of equal time: adding time 1 to keys
  // at 0, 1, 2 returns index 2.
  auto at = std::upper_bound(keys_.begin(), keys_.end(), key.time,
                             [](float t, const Keyframe& k) { return t < k.time; });
  at = keys_.insert(at, key);
  return static_cast<int>(at - keys_.begin());
}

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0;
  // A scan rather than a search, so that keys filled in any order still evaluate right.
  const Keyframe* first = &keys_.front();
  const Keyframe* last = &keys_.front();
  for (const Keyframe& k : keys_) {
    if (k.time < first->time) first = &k;
    // Equal times move this on but not the first key, so at a shared end time the later key wins.
    if (k.time >= last->time) last = &k;
  }
  if (std::isnan(time) || time <= first->time) return first->value;
  if (time >= last->time) return last->value;
  const Keyframe* k0 = nullptr;  // the last key at or before the time
  const Keyframe* k1 = nullptr;  // the first key after it
  for (const Keyframe& k : keys_) {
    if (k.time <= time && (!k0 || k.time >= k0->time)) k0 = &k;
    if (k.time > time && (!k1 || k.time < k1->time)) k1 = &k;
  }
  if (!k0 || !k1) return first->value;  // keys at a time of NaN
  const float width = k1->time - k0->time;
  if (!std::isfinite(k0->outTangent) || !std::isfinite(k1->inTangent)) return k0->value;
  const float s = (time - k0->time) / width;
  const float s2 = s * s, s3 = s2 * s;
  const float h00 = 2 * s3 - 3 * s2 + 1;
  const float h10 = s3 - 2 * s2 + s;
  const float h01 = -2 * s3 + 3 * s2;
  const float h11 = s3 - s2;
  // Between keys (0, 0) and (2, 10) with flat slopes, time 1 gives s = 0.5 and both value weights
  // 0.5, so the result is 5.
  return h00 * k0->value + h10 * width * k0->outTangent + h01 * k1->value +
         h11 * width * k1->inTangent;
}

}  // namespace engine
