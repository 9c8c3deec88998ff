#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "foundation/engine_utils/game_part.h"
#include "game/lane/undo_card_data.h"
#include "game/powerups/power_up_host.h"

namespace Porrel {

// The names the power-up buttons ask for.
struct PowerUpEnum {
  static constexpr const char* Undo = "undo";
  static constexpr const char* Shuffle = "shuffle";
  static constexpr const char* Reserve = "reserve";
};

// A power-up that could not run; the message is a text key for the failure shown to the player.
class PowerUpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Undo, shuffle and reserve: the uses left of each, announced through their count events, and
// the undo history of the tiles played since the last elimination, shuffle, reserve or restart.
class PowerUpController : public engine::Component {
 public:
  static constexpr const char* kUndoFailed = "game.powerup.undo.failed";
  static constexpr const char* kReserveFailed = "game.powerup.reserve.failed";

  // One played tile, shared by the history and the pan it became.
  using UndoCardData = Porrel::UndoCardData;

  bool initialized = false;
  // The scene object "[PlatesHolder]": the reserve tiles are its children.
  engine::Ref<engine::Transform> ReserveTable;
  int32_t ReservePowerupUsage = 0;
  int32_t ShufflePowerupUsage = 0;
  int32_t UndoPowerupUsage = 0;
  engine::Event<int32_t> SetUndoPowerCountEvent;
  engine::Event<int32_t> SetReservePowerCountEvent;
  engine::Event<int32_t> SetShufflePowerCountEvent;
  // Oldest first.
  std::vector<std::shared_ptr<UndoCardData>> UndoList;
  // The record of the most recently tapped tile.
  std::shared_ptr<UndoCardData> TempCardData = std::make_shared<UndoCardData>();

  // A new controller under the host's object, initialized; `owner` is the host's own engine
  // object.
  static PowerUpController* Create(PowerUpHost* host, engine::Component* owner);
  void Initialize(HostRef<PowerUpHost> host);
  // A level starts: one use of each, no reserve tiles, no history.
  void Reset();
  // Runs the power-up of that name; any other name does nothing. The counts are not checked
  // here (the buttons are). Throws PowerUpError when the power-up cannot run.
  void UsePowerUp(const std::string& type);
  void UndoAction();
  void ShuffleBoard();
  void ReserveTiles();
  void SaveLastAction();
  void ClearUndoHistory();

  void OnDestroy() override;

 private:
  // The board of the running game; every power-up needs it.
  BoardController& Board() const;
  // The lane, unless a placement is running: it holds lane indexes across its sort and
  // elimination, so removing pans under it would make it act on the wrong ones.
  CardLaneController& IdleLane(const char* failure) const;

  HostRef<PowerUpHost> host_;
};

}  // namespace Porrel
