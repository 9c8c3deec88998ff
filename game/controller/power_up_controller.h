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
#include "ui_toolkit/views/ui_view_controller.h"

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

  // One played tile. The history and the pan it became share the record, so an undo finds
  // that pan wherever later placements have moved it.
  struct UndoCardData {
    engine::Vector3 position;
    // The lane slot its pan was placed at; 0 until then.
    int32_t occupiedStoveIndex = 0;
    int32_t ingredientIndex = 0;
  };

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

  // A new controller under the current game controller's object, initialized.
  static PowerUpController* Create();
  void Initialize();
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
  // Reports a use with the level string as its source.
  static void SendAnalytic(const std::string& type);
  // The lane must not be placing a pan: its indexes are in use.
  static void RequireLaneIdle(const char* failure);
};

// Shows the uses left on a power-up button: the badge "[Quantity]", the text
// "[Quantity Label]" and whether the button on the same object can be pressed.
class PowerUpViewController : public UIToolKit::UIViewController {
 public:
  void SetPowerQty(int32_t num);

  template <class V>
  void VisitFields(V& v) {
    UIViewController::VisitFields(v);
  }
};

}  // namespace Porrel
