/*
 * Starts a level, passes each played tile from the board to the lane, and decides when the level
 * is over. RestartGame needs the parts that Start creates, and fills board, lane and orders in
 * that order. Afterwards the lane and the orders call back through the host interfaces:
 * eliminations lower TotalTile, deliveries fill CookedIngredient, serves raise Score. The end
 * checks read those values, and every path to the end goes through EndLevel.
 */
#include "game/controller/game_controller.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "engine/flow/fsm.h"
#include "game/board/board_controller.h"
#include "game/board/card.h"
#include "game/lane/card_lane_controller.h"
#include "game/orders/order_controller.h"
#include "game/powerups/power_up_controller.h"
#include "online/client/game_client.h"

namespace Porrel {

ENGINE_REGISTER_COMPONENT(GameController, "Porrel.GameController");
ENGINE_STATIC_RESET(GameController::InitializeStatic);

using Tovrin::Common::GameClient;

void GameController::InitializeStatic() { Current.Reset(); }

void GameController::Awake() {
  Component::Awake();
  // A controller that cannot claim Current stops here, so it does not replace the board host
  // either.
  if (!engine::ClaimCurrent(Current, this, gameObject())) return;
  BoardHost::SetCurrent(this, this);
  engine::Screen::SetSleepTimeout(engine::Screen::NeverSleep);
}

void GameController::Start() {
  Component::Start();
  cardSfxCount = 0;
  if (!powerUps_) powerUps_ = Porrel::PowerUpController::Create(this, this);
  if (!board_) board_ = Porrel::BoardController::Create();
  if (!lane_) lane_ = Porrel::CardLaneController::Create(this, this);
  if (!orders_) orders_ = Porrel::OrderController::Create(this, this);
}

void GameController::OnDestroy() {
  Component::OnDestroy();
  BoardHost::ClearCurrent(this);
  engine::ReleaseCurrent(Current, this);
}

// On failure the level found earlier stays in place, as hasLevel_ and levelConfig_ are only
// written on success. A restart after a failed lookup therefore replays the level already held.
void GameController::GetCurrentLevelConfig() {
  GameClient* client = GameClient::Current.get();
  if (!client || client->LevelConfig.size() == 0) {
    engine::Log::Error("Empty Level Config", this);
    return;
  }
  levelConfig_ = client->LevelConfig.GetLevelDesign(client->CurrentLevel);
  hasLevel_ = true;
  engine::Log::Info(levelConfig_.ToJson(), this);
}

std::string GameController::GetCurrentLevelString() const {
  return "LEVEL_" + std::to_string(levelConfig_.Level);
}

void GameController::SendAnalytic(const std::string& type, const std::string& source) const {
  if (GameClient* client = GameClient::Current.get()) client->DoSendAnalytic(type, source);
}

void GameController::RestartGame() {
  GetCurrentLevelConfig();
  if (!hasLevel_) return;  // nothing to set up; the error is logged
  // The old level's tasks go with its scope.
  if (levelScope_) engine::Destroy(levelScope_.get());
  // Made before any of the level's work starts, because levelScope() hands this object to the
  // tasks of the cards and the lane.
  levelScope_ = engine::GameObject::Create("Level", gameObject());
  levelEnded_ = false;
  SendAnalytic("PLAY_ATTEMPT", GetCurrentLevelString());
  Score = 0;
  SetScoreEvent.Raise(0);
  TotalTile = 0;
  TotalMove = 0;
  CookedIngredient.clear();
  if (orders_) orders_->ClearTableOrderReady();
  if (board_) {
    board_->SetupDefaultBoard();
    // Counted only after the board is set up, since the tiles do not exist before. Without a board
    // the total stays 0.
    TotalTile = static_cast<int32_t>(board_->CardList.size());
  }
  SetTileNumEvent.Raise(TotalTile);
  if (GameClient* client = GameClient::Current.get())
    SetLevelLobbyEvent.Raise(client->CurrentLevel);
  // The lane takes its size from the board that was just set up; 7 slots are the fallback without
  // a board.
  if (lane_) lane_->InstantiateStove(board_ ? board_->HolderLimit : 7);
  if (orders_) orders_->InstantiateOrders();
  if (powerUps_) powerUps_->Reset();
  IsGameRunning = true;
}

void GameController::UserRestartGame() {
  // TotalMove has to be read before RestartGame sets it to 0. Four moves report
  // GAME_RESTART_LESS_THAN_5, five report GAME_RESTART.
  SendAnalytic(TotalMove < 5 ? "GAME_RESTART_LESS_THAN_5" : "GAME_RESTART",
               GetCurrentLevelString());
  RestartGame();
}

engine::Object* GameController::levelScope() {
  if (levelScope_) return levelScope_.get();
  return gameObject();
}

void GameController::PlayCard(Card* card) {
  // The target is the slot that is free at the tap. It steers only the flight: the lane looks the
  // slot up again when it places the pan.
  const engine::Vector3 target = lane_ ? lane_->GetInactiveStovePos() : engine::Vector3{};
  engine::Run(levelScope(), PlayCardAnimation(engine::Ref<Card>(card), target));
}

// Runs one played tile from tap to pan. The move and the undo record are taken before the flight,
// the board gives the tile up after it, and the lane gets the code last.
engine::Task<> GameController::PlayCardAnimation(engine::Ref<Card> card, engine::Vector3 target) {
  Card* tile = card.get();
  const int32_t code = tile->GetIngriedentIndex();
  ++TotalMove;
  // The record goes with the tile to its pan, so that an undo takes back this tile's pan.
  auto record = std::make_shared<PowerUpController::UndoCardData>();
  record->position = tile->BoardPosition;
  record->ingredientIndex = code;
  if (powerUps_) {
    // Set before SaveLastAction, so the current record is already this tile's when the action is
    // saved. The same shared record later goes to the lane, which writes the pan's slot into it.
    powerUps_->TempCardData = record;
    powerUps_->SaveLastAction();
  }
  co_await tile->PlayFlyAnimation(target, true, nullptr, false);
  if (board_) {
    board_->PopCard(tile);
    // Comes after PopCard, so the covering is worked out without the tile that left.
    board_->CalculateCoveredTiles();
  }
  if (lane_) lane_->ActivateStove(code, std::move(record));
}

void GameController::AddScore(int32_t score) {
  // The score the end reported is final.
  if (levelEnded_) return;
  Score += score;
  SetScoreEvent.Raise(Score);
}

void GameController::ReduceTile() {
  // One elimination takes three tiles, so 12 left becomes 9.
  TotalTile -= 3;
  SetTileNumEvent.Raise(TotalTile);
}

void GameController::MVPCheckEndGame() { engine::Run(levelScope(), EndCheck()); }

engine::Task<> GameController::EndCheck() {
  // No cooked ingredient may still be flying to the customers, and no serve may still be on
  // its way to the score.
  do {
    co_await engine::NextFrame();
  } while ((lane_ && !lane_->AnimDone) || (orders_ && orders_->ServeInFlight()));
  if (!OrderReady() && TotalTile == 0) EndLevel(true);
}

void GameController::ClearUndoHistory() {
  if (powerUps_) powerUps_->ClearUndoHistory();
}

bool GameController::IsCookedWanted(int32_t code) const {
  // The pool may hold as many of a code as the most demanding customer wants. If that is two and
  // one is cooked, 1 < 2 and another is wanted; at two it goes to the trash.
  const int32_t wanted = orders_ ? orders_->DuplicateIngredientAllowedNum(code) : 0;
  return std::count(CookedIngredient.begin(), CookedIngredient.end(), code) < wanted;
}

std::vector<engine::Vector3> GameController::CustomersNeeding(int32_t code) const {
  return orders_ ? orders_->CustomersNeeding(code) : std::vector<engine::Vector3>{};
}

void GameController::DeliverCooked(int32_t code) {
  // Added to the pool first, because the order check that follows has to count it.
  CookedIngredient.push_back(code);
  if (orders_) orders_->CheckTableOrderReady();
}

void GameController::PlacementDone(bool full) {
  // A full lane ends the level at once, without waiting for deliveries or serves as the other
  // branch does.
  if (full)
    DisplayGameOver();
  else
    MVPCheckEndGame();
}

void GameController::SendPowerUpAnalytic(const std::string& type) const {
  SendAnalytic(type, GetCurrentLevelString());
}

bool GameController::OrderReady() const { return orders_ && orders_->hasComplete; }

void GameController::DisplayGameOver() { EndLevel(false); }

// Ends the level early once the goal is reached. With no tiles left, only a ready order holds the
// end back. With tiles left and a goal of 500, a score of 450 goes on and 500 ends it; without a
// client or level list it goes on too.
void GameController::CheckForEndGame() {
  if (TotalTile <= 0 && OrderReady()) return;
  if (TotalTile > 0) {
    GameClient* client = GameClient::Current.get();
    if (!client || client->LevelConfig.size() == 0 || client->GetCurrentLevelGoal() > Score) return;
  }
  EndLevel(true);
}

// The goal alone decides GoalCleared and the stage increase, whichever check found the end.
// sendCompleted adds only the analytic, such as LAST_COMPLETED_LEVEL_12, so a full lane can still
// clear a level.
bool GameController::EndLevel(bool sendCompleted) {
  // Several end checks can find the end at once; the level ends once per start.
  if (levelEnded_) return false;
  // Set before anything is reported, so a check that comes in during the reports below returns
  // early and the stage is raised once.
  levelEnded_ = true;
  IsGameRunning = false;
  GameClient* client = GameClient::Current.get();
  // Stays 0 without a client or when the lookup throws, so a score of 0 or more then counts as
  // cleared. The stage is still raised only with a client.
  double goal = 0;
  try {
    if (client) goal = client->GetCurrentLevelGoal();
  } catch (const std::exception& error) {
    engine::Log::Error(std::string("GameController: no goal: ") + error.what(), this);
  }
  GoalCleared = goal <= static_cast<double>(Score);
  if (GoalCleared && client) {
    if (sendCompleted) SendAnalytic("LAST_COMPLETED_" + GetCurrentLevelString(), "");
    client->IncreaseStageLevel();
  }
  engine::Fsm::BroadcastEvent("GAME_FINISH");
  return true;
}

// The first recipe with the code wins; an unknown code or a level without recipes scores 0.
int64_t GameController::GetRecipeScore(int32_t recipeCode) const {
  if (!levelConfig_.Recipes) return 0;
  for (const Recipe& recipe : *levelConfig_.Recipes)
    if (recipe.Id == recipeCode) return recipe.Score;
  return 0;
}

}  // namespace Porrel
