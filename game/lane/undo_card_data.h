#pragma once

#include <cstdint>

#include "engine/core/math.h"

namespace Porrel {

// One played tile. The undo history and the pan the tile became share the record, so an undo
// finds that pan wherever later placements have moved it.
struct UndoCardData {
  engine::Vector3 position;
  // The lane slot its pan was placed at; 0 until then.
  int32_t occupiedStoveIndex = 0;
  int32_t ingredientIndex = 0;
};

}  // namespace Porrel
