#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Tovrin {

// Bytes as MB (1,000,000 bytes), in 32-bit floating point.
float ToMegabytes(int64_t bytes);

// A speed in MB/s with two decimals, a half going to the even neighbour.
float RoundDownloadSpeed(float megabytesPerSecond);
// "125.00KB/s" below 1 MB/s, else "1,234.50MB/s": digit groups and two decimals, no blank.
std::string FormatDownloadSpeed(float megabytesPerSecond);

// Samples the speed of a download from its completion fraction, at most every 0.3 seconds.
struct DownloadSpeedMeter {
  static constexpr float kSampleSeconds = 0.3f;

  float lastPercentage = 0;
  float timeSinceLastSpeedUpdate = 0;

  // One frame: the speed in MB/s when this frame takes a sample.
  std::optional<float> Step(float percentage, float deltaTime, float downloadSize);
};

}  // namespace Tovrin
