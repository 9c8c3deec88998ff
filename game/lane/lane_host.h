#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace Porrel {

// What the stove lane needs from the component that runs the level (the game controller).
class LaneHost {
 public:
  virtual ~LaneHost() = default;

  // The object the level's work runs under; it goes when the next level is set up.
  virtual engine::Object* levelScope() = 0;
  // Three alike were matched: the tiles played so far can no longer be taken back.
  virtual void ClearUndoHistory() = 0;
  // Three tiles fewer are left in the level.
  virtual void ReduceTile() = 0;
  // Some customer still needs a cooked ingredient of the code that the pool does not hold.
  virtual bool IsCookedWanted(int32_t code) const = 0;
  // Where a cooked ingredient of the code flies: the customers whose orders still miss it.
  virtual std::vector<engine::Vector3> CustomersNeeding(int32_t code) const = 0;
  // A cooked ingredient reached the customers.
  virtual void DeliverCooked(int32_t code) = 0;
  // A placement has ended; `full` when the lane has no free slot left.
  virtual void PlacementDone(bool full) = 0;
};

}  // namespace Porrel
