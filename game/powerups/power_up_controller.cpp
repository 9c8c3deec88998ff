/*
 * Carries out undo, shuffle and reserve on the board and the lane. Undo and reserve first collect
 * what could stop them and throw while nothing has been spent; after that a use is taken, its
 * count event is raised and the tiles move. UndoList links the three: SaveLastAction appends to
 * it, undo takes the newest record off, and shuffle, reserve and Reset empty it because its
 * records no longer fit the table. Animations run in the level's scope, so they end with the
 * level.
 */
#include "game/powerups/power_up_controller.h"

#include <optional>
#include <utility>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/tasks/task.h"
#include "foundation/engine_utils/game_object_extensions.h"
#include "game/board/board_controller.h"
#include "game/board/card.h"
#include "game/lane/card_lane_controller.h"

namespace Porrel {

ENGINE_REGISTER_COMPONENT(PowerUpController, "Porrel.PowerUpController");

namespace {
constexpr const char* kReserveTable = "[PlatesHolder]";
}  // namespace

PowerUpController* PowerUpController::Create(PowerUpHost* host, engine::Component* owner) {
  return CreateGamePart<PowerUpController>("PowerUpController", host, owner);
}

// Throws std::logic_error, which a handler for PowerUpError does not catch, as there is no text
// key for this case. Once it returns, the host is known to exist, which is why callers then use
// host_ without a test.
BoardController& PowerUpController::Board() const {
  PowerUpHost* host = host_.get();
  BoardController* board = host ? host->boardController() : nullptr;
  if (!board) throw std::logic_error("PowerUpController: no board");
  return *board;
}

// A missing lane and a busy one fail alike, with the key the caller passes, so each power-up
// reports its own message.
CardLaneController& PowerUpController::IdleLane(const char* failure) const {
  PowerUpHost* host = host_.get();
  CardLaneController* lane = host ? host->cardLaneController() : nullptr;
  if (!lane || lane->AnimationSortBlock) throw PowerUpError(failure);
  return *lane;
}

void PowerUpController::Initialize(HostRef<PowerUpHost> host) {
  if (initialized) return;
  initialized = true;
  host_ = std::move(host);
  ReserveTable = FindSceneTransform(kReserveTable, "PowerUpController", this);
}

void PowerUpController::OnDestroy() {
  Component::OnDestroy();
  initialized = false;
}

// The counts are zero until this first runs. All three are set before the first event, so a
// listener that reads another count sees the new level's value.
void PowerUpController::Reset() {
  ReservePowerupUsage = 1;
  ShufflePowerupUsage = 1;
  UndoPowerupUsage = 1;
  SetUndoPowerCountEvent.Raise(UndoPowerupUsage);
  SetReservePowerCountEvent.Raise(ReservePowerupUsage);
  SetShufflePowerCountEvent.Raise(ShufflePowerupUsage);
  if (ReserveTable) Tovrin::GameObjectExtensions::Clear(ReserveTable->gameObject(), false);
  ClearUndoHistory();
}

// Names are compared exactly, including case: "undo" runs the undo, "Undo" does nothing.
void PowerUpController::UsePowerUp(const std::string& type) {
  if (type == PowerUpEnum::Undo)
    UndoAction();
  else if (type == PowerUpEnum::Shuffle)
    ShuffleBoard();
  else if (type == PowerUpEnum::Reserve)
    ReserveTiles();
}

void PowerUpController::UndoAction() {
  if (UndoList.empty()) throw PowerUpError(kUndoFailed);
  BoardController& board = Board();
  CardLaneController& lane = IdleLane(kUndoFailed);
  // A shared copy, not a reference into the list, so the record outlives the pop_back below.
  const std::shared_ptr<UndoCardData> record = UndoList.back();
  // Its pan is found where it stands now: later placements may have moved it. A tile still
  // flying or queued has no pan yet, and then there is nothing to take back.
  const int32_t slot = lane.FindPan(record.get());
  if (slot < 0) throw PowerUpError(kUndoFailed);
  Card* tile = board.CreateCard();
  if (!tile) throw PowerUpError(kUndoFailed);
  record->occupiedStoveIndex = slot;

  host_->SendPowerUpAnalytic("POWERUP_UNDO");
  --UndoPowerupUsage;
  SetUndoPowerCountEvent.Raise(UndoPowerupUsage);
  UndoList.pop_back();

  // Made under the board area, last: it lies above every other tile.
  tile->BoardPosition = record->position;
  tile->SetSprite(record->ingredientIndex);
  tile->SetFaded(false);
  // The tile starts where its pan stands and flies back to its board place. The position is read
  // before the pan is removed and the others close up.
  tile->transform()->SetPosition(lane.GetStovePosition(slot));
  tile->gameObject()->SetActive(true);

  lane.RemovePan(slot, 0);
  engine::Run(host_.LevelScopeOr(this), lane.CollapseStove());

  // The tile list, the ingredient list and the count change together, so the board counts the tile
  // as its own again before it has landed.
  board.CardList.emplace_back(tile);
  board.CurrentCardIngredient.push_back(record->ingredientIndex);
  ++board.PlacedCard;

  // The landing callback runs later, when the board may be gone, so it holds a Ref and tests it.
  // Which tiles are covered is worked out only on landing.
  const engine::Ref<BoardController> boardRef(&board);
  auto landed = [boardRef] {
    if (boardRef) boardRef->CalculateCoveredTiles();
  };
  engine::Run(host_.LevelScopeOr(this),
              tile->PlayFlyAnimation(tile->BoardPosition, false, landed, true));
}

void PowerUpController::ShuffleBoard() {
  BoardController& board = Board();
  --ShufflePowerupUsage;
  SetShufflePowerCountEvent.Raise(ShufflePowerupUsage);
  host_->SendPowerUpAnalytic("POWERUP_SHUFFLE");
  engine::Run(host_.LevelScopeOr(this), board.PowerUpShuffle());
  // The records hold places from before the shuffle, and an undo would put a tile back into an
  // arrangement that no longer exists.
  ClearUndoHistory();
}

void PowerUpController::ReserveTiles() {
  BoardController& board = Board();
  CardLaneController& lane = IdleLane(kReserveFailed);
  // Without the table the tiles would have nowhere to go.
  if (!ReserveTable) throw PowerUpError(kReserveFailed);
  // Comes after the other checks because it takes ingredients out of the lane; a refusal after a
  // successful pop would lose them. No codes means no use is spent.
  const std::optional<std::vector<int32_t>> codes = lane.PopLast3Ingredient();
  if (!codes || codes->empty()) throw PowerUpError(kReserveFailed);

  host_->SendPowerUpAnalytic("POWERUP_RESERVE");
  --ReservePowerupUsage;
  SetReservePowerCountEvent.Raise(ReservePowerupUsage);

  // Clears the table for the new tiles. Counting down keeps the indexes valid if UnSpawn takes a
  // tile out from under the table; children without a Card stay.
  for (int i = ReserveTable->childCount() - 1; i >= 0; --i)
    if (auto* old = ReserveTable->GetChild(i)->gameObject()->GetComponent<Card>()) old->UnSpawn();
  // The table's layout places them; they stay out of the board's lists.
  for (const int32_t code : *codes) {
    Card* tile = board.CreateCard();
    if (!tile) continue;
    tile->transform()->SetParent(ReserveTable.get(), false);
    tile->transform()->SetLocalScale(engine::Vector3::one());
    tile->SetSprite(code);
    tile->SetFaded(false);
    tile->gameObject()->SetActive(true);
  }
  // The newest records may belong to the tiles just taken, which no longer have a pan to undo
  // from.
  ClearUndoHistory();
}

// Stores the shared record itself, not a copy: changes made through TempCardData show in the
// history until it is pointed at another record.
void PowerUpController::SaveLastAction() { UndoList.push_back(TempCardData); }

void PowerUpController::ClearUndoHistory() { UndoList.clear(); }

}  // namespace Porrel
