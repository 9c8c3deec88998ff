/*
 * Converts byte counts and speeds into the figures and text shown for a download, and derives the
 * speed from successive completion fractions.
 */
#include "assets/actions/load_progress.h"

#include <cmath>

#include "engine/base/number_text.h"

namespace Tovrin {

float ToMegabytes(int64_t bytes) { return static_cast<float>(bytes) * 0.000001f; }

float RoundDownloadSpeed(float megabytesPerSecond) {
  // nearbyint rounds a half to the even neighbour in the default rounding mode.
  return std::nearbyint(megabytesPerSecond * 100.0f) / 100.0f;
}

std::string FormatDownloadSpeed(float megabytesPerSecond) {
  // The limit is tested before rounding, so 0.999999 is shown as "1,000.00KB/s".
  if (megabytesPerSecond < 1.0f)
    return engine::FormatFixedGrouped(megabytesPerSecond * 1000.0f, 2) + "KB/s";
  return engine::FormatFixedGrouped(megabytesPerSecond, 2) + "MB/s";
}

std::optional<float> DownloadSpeedMeter::Step(float percentage, float deltaTime,
                                              float downloadSize) {
  const float t = timeSinceLastSpeedUpdate + deltaTime;
  timeSinceLastSpeedUpdate = t;
  if (!(t > kSampleSeconds)) return std::nullopt;
  // Going from 0.25 to 0.5 of 40 MB in 0.5 s gives (1 / 0.5) * (0.25 * 40) = 20 MB/s.
  const float speed = (1.0f / t) * ((percentage - lastPercentage) * downloadSize);
  lastPercentage = percentage;
  timeSinceLastSpeedUpdate = 0;
  return speed;
}

}  // namespace Tovrin
