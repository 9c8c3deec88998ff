#pragma once

#include <string>

#include "engine/core/object.h"

namespace Porrel {

class BoardController;
class CardLaneController;

// What the power-ups need from the component that runs the level (the game controller).
class PowerUpHost {
 public:
  virtual ~PowerUpHost() = default;

  // The object the level's work runs under; it goes when the next level is set up.
  virtual engine::Object* levelScope() = 0;
  virtual BoardController* boardController() const = 0;
  virtual CardLaneController* cardLaneController() const = 0;
  // Reports a power-up's use, with the level as its source.
  virtual void SendPowerUpAnalytic(const std::string& type) const = 0;
};

}  // namespace Porrel
