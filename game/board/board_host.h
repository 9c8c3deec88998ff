#pragma once

#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace Porrel {

class Card;
struct LevelDesignObject;

// What the board and its tiles need from the component that runs the level (the game
// controller): its object, the level entry being played, the tap counter and the tap path.
// The runner makes itself the current host when it wakes and stops being it when it goes.
class BoardHost {
 public:
  virtual ~BoardHost() = default;

  // The object the board's own object goes under.
  virtual engine::GameObject* hostObject() = 0;
  // The level entry being played; null before the first one.
  virtual const LevelDesignObject* currentLevelConfig() const = 0;
  // Counts one tile tap and gives the new count (the tap sounds alternate on it).
  virtual int CountCardTap() = 0;
  // Plays a tapped tile: the flight to the lane and what follows it.
  virtual void PlayCard(Card* card) = 0;

  // Null when no host is set or its owner has been destroyed.
  static BoardHost* Current();
  // owner is the host's own engine object: the host is current only while it lives.
  static void SetCurrent(BoardHost* host, engine::Object* owner);
  // Clears the current host when it is this one.
  static void ClearCurrent(const BoardHost* host);
};

}  // namespace Porrel
