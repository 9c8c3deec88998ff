#pragma once

#include "engine/core/math.h"
#include "engine/ui/canvas.h"

namespace Tovrin::CanvasPositioningExtensions {

// Positions on an interface canvas, in canvas units from its centre. A canvas without a
// rectangle spans nothing, so every position is its centre.
engine::Vector3 ViewportToCanvasPosition(const engine::Canvas* canvas, engine::Vector3 viewport);
// A screen position in pixels from the bottom left corner.
engine::Vector3 ScreenToCanvasPosition(const engine::Canvas* canvas, engine::Vector2 screen);
// A world position. The engine draws the world with one fixed projection and no camera: world
// units are screen pixels from the bottom left corner, as for the root canvases, so the
// projection is the screen's mapping and depth plays no part.
engine::Vector3 WorldToCanvasPosition(const engine::Canvas* canvas, engine::Vector3 world);

}  // namespace Tovrin::CanvasPositioningExtensions
