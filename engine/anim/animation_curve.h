#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <vector>

#include "engine/core/reflection.h"

namespace engine {

struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;   // slope arriving at the key
  float outTangent = 0;  // slope leaving it

  Keyframe() = default;
  Keyframe(float time_, float value_, float in = 0, float out = 0)
      : time(time_), value(value_), inTangent(in), outTangent(out) {}

  template <class V>
  void VisitFields(V& v) {
    v("time", time);
    v("value", value);
    v("inTangent", inTangent);
    v("outTangent", outTangent);
  }
};

// What a curve does before its first key and after its last. Every mode holds the end value.
enum class WrapMode { Once = 1, ClampForever = 8 };

template <>
struct EnumNames<WrapMode> {
  static std::span<const EnumEntry> Get();
};

// Keys with slopes, evaluated by cubic Hermite interpolation between neighbouring keys (the
// slopes scaled by the width of the segment) and held at the end values outside them. A
// segment with an infinite slope at either end steps: it holds the value of its first key.
class AnimationCurve {
 public:
  AnimationCurve() = default;
  AnimationCurve(std::initializer_list<Keyframe> keys);

  // 0 without keys.
  float Evaluate(float time) const;
  // Keeps the keys ordered by time (keys filled through the fields may come in any order);
  // returns the new key's index.
  int AddKey(Keyframe key);
  const std::vector<Keyframe>& keys() const { return keys_; }
  void SetKeys(std::vector<Keyframe> keys);
  size_t length() const { return keys_.size(); }

  WrapMode preWrapMode = WrapMode::ClampForever;
  WrapMode postWrapMode = WrapMode::ClampForever;

  template <class V>
  void VisitFields(V& v) {
    v("keys", keys_);
    v("preWrapMode", preWrapMode);
    v("postWrapMode", postWrapMode);
  }

 private:
  void SortKeys();
  std::vector<Keyframe> keys_;
};

}  // namespace engine
