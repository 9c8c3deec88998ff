#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/tasks/task.h"
#include "game/board/board_host.h"
#include "game/lane/lane_host.h"
#include "game/level/level_design.h"
#include "game/orders/orders_host.h"
#include "game/powerups/power_up_host.h"

namespace Porrel {

class BoardController;
class Card;
class CardLaneController;
class PowerUpController;
class OrderController;

// Runs the levels of the game scene: sets a level up, counts score, tiles and moves, decides
// when the level ends and reports it. Every level set-up makes a scope object under the
// controller's; the level's work runs in it and goes with it at the next set-up.
class GameController : public engine::Component,
                       public BoardHost,
                       public LaneHost,
                       public OrdersHost,
                       public PowerUpHost {
 public:
  static inline engine::Ref<GameController> Current;

  engine::Event<int32_t> SetScoreEvent;
  engine::Event<int32_t> SetTileNumEvent;
  engine::Event<int32_t> SetLevelLobbyEvent;
  int32_t Score = 0;
  bool GoalCleared = false;
  int32_t TotalTile = 0;
  int32_t cardSfxCount = 0;
  // Off when the level has ended or is paused; only the customers' timers follow it.
  bool IsGameRunning = true;
  std::vector<int32_t> CookedIngredient;
  int32_t TotalMove = 0;

  static void InitializeStatic();

  // The sub-controllers, made before the first frame.
  PowerUpController* powerUpController() const { return powerUps_.get(); }
  BoardController* boardController() const override { return board_.get(); }
  CardLaneController* cardLaneController() const override { return lane_.get(); }
  OrderController* orderController() const { return orders_.get(); }

  void RestartGame();
  void UserRestartGame();
  void GetCurrentLevelConfig();
  std::string GetCurrentLevelString() const;
  // Ignored once the level has ended: the score it ended with is final.
  void AddScore(int32_t score) override;
  void ReduceTile() override;
  // Starts an end check that waits for the deliveries and serves in flight; returns at once.
  void MVPCheckEndGame() override;
  // The lane is full: the level ends now.
  void DisplayGameOver();
  void CheckForEndGame();
  int64_t GetRecipeScore(int32_t recipeCode) const;
  // The level has ended since its last start.
  bool levelEnded() const { return levelEnded_; }

  // The scope of the level being played; the controller's own object before the first.
  engine::Object* levelScope() override;

  // BoardHost
  engine::GameObject* hostObject() override { return gameObject(); }
  const LevelDesignObject* currentLevelConfig() const override {
    return hasLevel_ ? &levelConfig_ : nullptr;
  }
  int CountCardTap() override { return ++cardSfxCount; }
  void PlayCard(Card* card) override;

  // LaneHost
  void ClearUndoHistory() override;
  bool IsCookedWanted(int32_t code) const override;
  std::vector<engine::Vector3> CustomersNeeding(int32_t code) const override;
  void DeliverCooked(int32_t code) override;
  void PlacementDone(bool full) override;

  // OrdersHost
  std::vector<int32_t>& cookedPool() override { return CookedIngredient; }
  bool isGameRunning() const override { return IsGameRunning; }

  // PowerUpHost
  void SendPowerUpAnalytic(const std::string& type) const override;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Task<> PlayCardAnimation(engine::Ref<Card> card, engine::Vector3 target);
  engine::Task<> EndCheck();
  // An order waits to be served: the level goes on.
  bool OrderReady() const;
  // Ends the level once per start; false when it had already ended.
  bool EndLevel(bool sendCompleted);
  void SendAnalytic(const std::string& type, const std::string& source) const;

  engine::Ref<Porrel::PowerUpController> powerUps_;
  engine::Ref<Porrel::BoardController> board_;
  engine::Ref<Porrel::CardLaneController> lane_;
  engine::Ref<Porrel::OrderController> orders_;
  // The level entry being played, once one was found.
  LevelDesignObject levelConfig_;
  bool hasLevel_ = false;
  bool levelEnded_ = false;
  engine::Ref<engine::GameObject> levelScope_;
};

}  // namespace Porrel
