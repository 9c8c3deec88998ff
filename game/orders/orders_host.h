#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/object.h"

namespace Porrel {

struct LevelDesignObject;

// What the orders and the customer slots need from the component that runs the level (the
// game controller).
class OrdersHost {
 public:
  virtual ~OrdersHost() = default;

  // The object the level's work runs under; it goes when the next level is set up.
  virtual engine::Object* levelScope() = 0;
  // The level entry being played; null before the first one.
  virtual const LevelDesignObject* currentLevelConfig() const = 0;
  // The cooked ingredients that reached the customers and wait to be served.
  virtual std::vector<int32_t>& cookedPool() = 0;
  // Off when the level has ended or is paused.
  virtual bool isGameRunning() const = 0;
  virtual void AddScore(int32_t score) = 0;
  // Starts an end check that waits for the work in flight.
  virtual void MVPCheckEndGame() = 0;
};

}  // namespace Porrel
