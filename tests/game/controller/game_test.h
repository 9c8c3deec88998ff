#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/flow/fsm.h"
#include "engine/flow/graph.h"
#include "game/board/card.h"
#include "game/controller/game_controller.h"
#include "game/lane/card_lane_controller.h"
#include "game/orders/new_customer_view_controller.h"
#include "online/client/game_client.h"
#include "tests/game/controller/game_scene.h"
#include "tests/support/engine_fixture.h"

namespace porrel::testing {

// The sample game scene with a game client on the fixture level table, a game controller and
// a graph that counts the level ends; plays levels the way a player does, by tapping tiles
// where they show on the screen.
class GameTest : public EngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Before the scene's first frame, in which its graph opens the screens and starts the level:
  // what the screens need when they draw (texts) goes in here.
  virtual void BeforeTheFirstFrame() {}

  // Runs frames until the lane has nothing queued or running, then a little more.
  void Settle(int limit = 600);
  // The tiles a player can tap now: shown on the board and not covered.
  std::vector<Porrel::Card*> Uncovered() const;
  // Starts the stored level and waits until its board is laid out.
  void StartLevel();
  // Taps the tile where it shows on the screen; false when the tap went to something else.
  static bool Tap(Porrel::Card* card);
  // Whether the customer slot's child of that name is shown.
  static bool Shown(const Porrel::NewCustomerViewController* slot, const char* name);
  // Taps the slot's serve button where it shows on the screen.
  static bool TapServe(const Porrel::NewCustomerViewController* slot);
  // Plays the level tap by tap, choosing among the uncovered tiles with `pick` (-1: stop),
  // until the level ends or no tile is left; gives the number of taps.
  int Play(const std::function<int(const std::vector<Porrel::Card*>&)>& pick);
  // Analytics go out as messages; each announces itself with a log line first.
  int Sent(const std::string& type) const;
  // The "GAME_FINISH" broadcasts that reached the counting graph since SetUp.
  static int finishes();

  engine::LogCapture log;
  GameScene scene;
  std::unique_ptr<engine::FlowGraphAsset> graph;
  std::unique_ptr<engine::Fsm> counter;
  Tovrin::Common::GameClient* client = nullptr;
  Porrel::GameController* game = nullptr;
  Porrel::CardLaneController* lane = nullptr;
};

}  // namespace porrel::testing
