#pragma once

// Where a window opens on a display, as plain arithmetic: no display is needed to work it out.

namespace engine {

// A rectangle of the display in its coordinates: x to the right, y down from its top left.
struct DisplayArea {
  int x = 0, y = 0, width = 0, height = 0;

  bool operator==(const DisplayArea&) const = default;
};

// The largest rectangle of the design's aspect that fits in the area, centred in it, at least
// one pixel each way. A design or an area without a size gives the design's size at the area's
// top left, as a window of the configured size opens.
DisplayArea FitToArea(int designWidth, int designHeight, const DisplayArea& area);

}  // namespace engine
