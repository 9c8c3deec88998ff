/*
 * Tries the area's full width first, falls back to its full height, then centres the result.
 */
#include "engine/window/window_size.h"

#include <algorithm>
#include <cstdint>

namespace engine {

DisplayArea FitToArea(int designWidth, int designHeight, const DisplayArea& area) {
  if (designWidth <= 0 || designHeight <= 0 || area.width <= 0 || area.height <= 0)
    return {area.x, area.y, std::max(1, designWidth), std::max(1, designHeight)};
  // In whole pixels, rounded down, so that the rectangle never leaves the area.
  int64_t width = area.width;
  // 64-bit, since the product can exceed an int.
  int64_t height = width * designHeight / designWidth;
  // A 1920x1080 design in 1000x500 gives height 562, too tall, so it becomes 888x500.
  if (height > area.height) {
    height = area.height;
    width = height * designWidth / designHeight;
  }
  // Rounding down can reach 0 for a very thin design.
  const int w = static_cast<int>(std::max<int64_t>(1, width));
  const int h = static_cast<int>(std::max<int64_t>(1, height));
  return {area.x + (area.width - w) / 2, area.y + (area.height - h) / 2, w, h};
}

}  // namespace engine
