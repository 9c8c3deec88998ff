/*
 * Chained conversions, each handing its result to the next: world x and y pass as screen pixels,
 * pixels become fractions of the screen, and fractions become offsets from the canvas centre.
 */
#include "foundation/engine_utils/canvas_positioning_extensions.h"

#include "engine/core/application.h"
#include "engine/core/game_object.h"

namespace Tovrin::CanvasPositioningExtensions {

using engine::Vector3;

// Needs a non-null canvas. Nothing is clamped: on an 800 by 600 rectangle, viewport (0.75, 0.5)
// gives (200, 0), and x = 1.5 gives 800, beyond the right edge at 400.
Vector3 ViewportToCanvasPosition(const engine::Canvas* canvas, Vector3 viewport) {
  const engine::RectTransform* rect = canvas->gameObject()->rectTransform();
  const engine::Rect area = rect ? rect->rect() : engine::Rect{};
  return Vector3{(viewport.x - 0.5f) * area.width, (viewport.y - 0.5f) * area.height, 0};
}

// The screen size is read on each call, so results kept across a resize go stale.
Vector3 ScreenToCanvasPosition(const engine::Canvas* canvas, engine::Vector2 screen) {
  const auto width = static_cast<float>(engine::Screen::width());
  const auto height = static_cast<float>(engine::Screen::height());
  return ViewportToCanvasPosition(canvas, Vector3{screen.x / width, screen.y / height, 0});
}

Vector3 WorldToCanvasPosition(const engine::Canvas* canvas, Vector3 world) {
  return ScreenToCanvasPosition(canvas, engine::Vector2{world.x, world.y});
}

}  // namespace Tovrin::CanvasPositioningExtensions
