#pragma once

#include "engine/core/math.h"
#include "engine/ui/canvas.h"

namespace Tovrin::CanvasPositioningExtensions {

// Positions on an interface canvas, in canvas units from its centre. A canvas without a
// rectangle spans nothing, so every position is its centre.
engine::Vector3 ViewportToCanvasPosition(const engine::Canvas* canvas, engine::Vector3 viewport);
// A screen position in pixels from the bottom left corner.
engine::Vector3 ScreenToCanvasPosition(const engine::Canvas* canvas, engine::Vector2 screen);

}  // namespace Tovrin::CanvasPositioningExtensions
