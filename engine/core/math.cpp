/*
 * Builds, combines, inverts and applies rotations as quaternions, with angles in degrees at the
 * interface. Euler and eulerAngles are tied by one axis order, so a change to the order in either
 * needs the same change in the other.
 */
#include "engine/core/math.h"

namespace engine {
namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;

// The axis must have unit length. A 90 degree turn about y uses the half angle 45 and gives about
// (0, 0.707, 0, 0.707).
Quaternion AxisAngle(float ax, float ay, float az, float deg) {
  const float half = deg * kDegToRad * 0.5f;
  const float s = std::sin(half);
  return {ax * s, ay * s, az * s, std::cos(half)};
}

float NormalizeDegrees(float d) {
  // fmod keeps the sign: -450 becomes -90, then 270.
  d = std::fmod(d, 360.0f);
  if (d < 0) d += 360.0f;
  return d;
}
}  // namespace

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
  // The rightmost factor acts first: a vector is turned about z, then x, then y.
  return AxisAngle(0, 1, 0, yDeg) * AxisAngle(1, 0, 0, xDeg) * AxisAngle(0, 0, 1, zDeg);
}

Quaternion Quaternion::Inverse(Quaternion q) {
  const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  // Guards the divisions below against a zero quaternion.
  if (n == 0) return identity();
  return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Quaternion Quaternion::operator*(Quaternion o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
          w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vector3 Quaternion::operator*(Vector3 v) const {
  // Most transforms are not turned. The identity gives the vector back exactly, where the
  // products would turn a -0 into 0 and an infinite coordinate's zero neighbours into NaN.
  if (x == 0 && y == 0 && z == 0 && w == 1) return v;
  const Quaternion p{v.x, v.y, v.z, 0};
  // The conjugate stands in for the inverse, which holds only for a unit quaternion.
  const Quaternion r = (*this * p) * Quaternion{-x, -y, -z, w};
  return {r.x, r.y, r.z};
}

Vector3 Quaternion::eulerAngles() const {
  // Inverse of Y * X * Z.
  const float sinX = 2.0f * (w * x - y * z);
  float ex, ey, ez;
  // Near x = ±90 the y and z turns share an axis, so z is set to 0 and y takes both: Euler(90, 30,
  // 10) reads back as about (90, 20, 0).
  if (std::fabs(sinX) >= 0.9999f) {
    ex = std::copysign(90.0f, sinX);
    ey = std::atan2(2.0f * (w * y - x * z), 1.0f - 2.0f * (y * y + z * z)) * kRadToDeg;
    ez = 0;
  } else {
    ex = std::asin(sinX) * kRadToDeg;
    ey = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y)) * kRadToDeg;
    ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z)) * kRadToDeg;
  }
  return {NormalizeDegrees(ex), NormalizeDegrees(ey), NormalizeDegrees(ez)};
}

}  // namespace engine
