#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/settings.h"
#include "engine/flow/flow_graph.h"
#include "engine/flow/fsm.h"
#include "engine/flow/graph.h"
#include "game/board/board_controller.h"
#include "game/board/card.h"
#include "game/controller/game_controller.h"
#include "game/lane/card_lane_controller.h"
#include "online/client/game_client.h"
#include "tests/game/controller/game_test.h"

namespace {
using Porrel::Card;
using Porrel::CardLaneController;
using Porrel::GameController;
using Tovrin::Common::GameClient;

class GameControllerTest : public porrel::testing::GameTest {};

// The game scene's own controller and graph: the graph starts the stored level and hears its end.
TEST_F(GameControllerTest, TheScenesGraphStartsTheLevelWhoseControllerMadeItsSubControllers) {
  std::vector<std::string> children;
  for (int i = 0; i < game->transform()->childCount(); ++i)
    children.push_back(game->transform()->GetChild(i)->gameObject()->name());
  EXPECT_EQ(children, (std::vector<std::string>{"PowerUpController", "BoardController",
                                                "CardLaneController", "OrderController", "Level"}))
      << "the sub-controllers, then the running level's scope";
  EXPECT_TRUE(lane->StovePrefab && lane->PanPrefab && lane->PlainIngredient);
  engine::Fsm* flow = game->GetComponent<engine::FlowGraph>()->Fsm();
  EXPECT_EQ(flow->ActiveStateName(), "Playing");
  EXPECT_EQ(Sent("PLAY_ATTEMPT"), 1);
  EXPECT_EQ(game->TotalTile, static_cast<int>(game->boardController()->CardList.size()));
  EXPECT_GT(game->TotalTile, 0);
  game->DisplayGameOver();
  Frames(1);
  EXPECT_EQ(flow->ActiveStateName(), "Level Over");
}

// Pans placed straight into a rebuilt lane, one code a placement.
TEST_F(GameControllerTest, PlacementsGroupAlikePansAndEliminateTriples) {
  struct Case {
    const char* what;
    std::vector<int> lane, result;
  };
  for (const Case& c :
       {Case{"groups beside the first alike", {1, 2, 3, 1}, {1, 1, 2, 3}},
        Case{"a triple goes, the rest collapses", {1, 1, 2, 1}, {2}},
        Case{"same as the last stays", {2, 1, 1}, {2, 1, 1}},
        Case{"a seventh completing a triple", {1, 2, 3, 4, 6, 6, 6}, {1, 2, 3, 4}}}) {
    SCOPED_TRACE(c.what);
    lane->InstantiateStove(7);
    game->TotalTile = 99;  // keeps the end checks quiet
    for (int code : c.lane) lane->ActivateStove(code);
    Settle();
    EXPECT_EQ(lane->PanCodes(), c.result);
    for (size_t i = 0; i < lane->PanVCs.size(); ++i) {
      const auto at = lane->PanVCs[i]->transform()->position();
      const auto slot = lane->GetStovePosition(static_cast<int32_t>(i));
      EXPECT_NEAR(at.x, slot.x, 0.01f) << "pan " << i << " sits on its slot";
    }
  }
  EXPECT_EQ(finishes(), 0);
}

TEST_F(GameControllerTest, AFullLaneEndsTheLevelOnceAndLeavesThePlacementQueued) {
  lane->InstantiateStove(6);
  game->TotalTile = 99;
  for (int code : {1, 2, 3, 4, 5, 6, 1}) lane->ActivateStove(code);
  Frames(200);
  EXPECT_EQ(lane->PanCodes(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(lane->AnimationTaskList2.size(), 1u) << "the seventh stays first in the queue";
  EXPECT_EQ(finishes(), 1);
  EXPECT_FALSE(game->IsGameRunning);
  EXPECT_TRUE(game->GoalCleared) << "level 1 has goal 0";
  EXPECT_EQ(client->CurrentLevel, 2) << "the stored level advanced once";
  EXPECT_EQ(Sent("LAST_COMPLETED_LEVEL_1"), 0) << "not on the full-lane path";
  EXPECT_EQ(Sent("PLAY_ATTEMPT"), 1) << "the scene's start only";
}

// Level 1 has goal 0: playing every tile wins it.
TEST_F(GameControllerTest, PlayingEveryUncoveredTileWinsTheLevelOnce) {
  StartLevel();
  const int tiles = game->TotalTile;
  ASSERT_GT(tiles, 0);
  EXPECT_EQ(Play([](const auto&) { return 0; }), tiles);
  Frames(60);  // later end checks find the end again
  EXPECT_TRUE(Uncovered().empty());
  EXPECT_EQ(game->TotalTile, 0);
  EXPECT_TRUE(lane->PanCodes().empty());
  EXPECT_EQ(finishes(), 1);
  EXPECT_TRUE(game->GoalCleared);
  EXPECT_FALSE(game->IsGameRunning);
  EXPECT_EQ(client->CurrentLevel, 2);
  EXPECT_EQ(engine::Settings::GetInt(GameClient::kCurrentLevelKey, 0), 2) << "stored once";
  EXPECT_EQ(Sent("LAST_COMPLETED_LEVEL_1"), 1);
}

// Level 2 (goal 50, seven kinds) played so that no kind reaches three: the lane fills.
TEST_F(GameControllerTest, FillingTheLaneWithoutATripleLosesTheLevelOnce) {
  client->CurrentLevel = 2;
  StartLevel();
  const int taps = Play([this](const std::vector<Card*>& tiles) {
    const auto codes = lane->PanCodes();
    for (size_t i = 0; i < tiles.size(); ++i)
      if (std::count(codes.begin(), codes.end(), tiles[i]->GetIngriedentIndex()) < 2)
        return static_cast<int>(i);
    return -1;
  });
  Frames(60);
  EXPECT_EQ(taps, lane->HolderLimit);
  EXPECT_EQ(static_cast<int>(lane->PanCodes().size()), lane->HolderLimit);
  EXPECT_EQ(finishes(), 1);
  EXPECT_FALSE(game->GoalCleared);
  EXPECT_FALSE(game->IsGameRunning);
  EXPECT_EQ(client->CurrentLevel, 2) << "a lost level is not advanced";
  EXPECT_EQ(Sent("LAST_COMPLETED_LEVEL_2"), 0);
}

// A restart while the old level's tiles fly, pans slide or a cooked ingredient goes to the
// trash: nothing of that work reaches the new level, which then plays to its end as usual.
TEST_F(GameControllerTest, ARestartDropsTheOldLevelsWorkInFlight) {
  struct Case {
    const char* what;
    std::function<bool()> moment;
  };
  engine::Transform* trash = engine::GameObject::Find("[TrashCan]")->transform();
  const std::vector<Case> cases = {
      {"a tile in flight", [] { return true; }},
      {"a placement running", [&] { return lane->AnimationSortBlock; }},
      {"a pan fading out", [&] { return game->TotalTile > 0 && lane->PanCodes().size() >= 3; }},
      {"a delivery to the trash", [&] { return trash->childCount() > 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    client->CurrentLevel = 1;
    const int finishedBefore = finishes();
    const int completedBefore = Sent("LAST_COMPLETED_LEVEL_1");
    StartLevel();
    const int tiles = game->TotalTile;
    // Taps every tile as soon as it shows, without waiting for anything, until the moment.
    bool reached = false;
    for (int frame = 0; frame < 300 && !reached; ++frame) {
      for (Card* tile : Uncovered()) Tap(tile);
      reached = c.moment();
      if (!reached) Frames(1);
    }
    ASSERT_TRUE(reached);
    game->RestartGame();
    Frames(120);
    EXPECT_TRUE(lane->PanCodes().empty()) << "no old pan reached the new lane";
    EXPECT_TRUE(lane->AnimationTaskList2.empty());
    EXPECT_EQ(game->TotalTile, tiles);
    EXPECT_EQ(game->Score, 0);
    EXPECT_FALSE(Uncovered().empty()) << "the new board is laid out";
    int alive = 0;
    for (const auto& card : game->boardController()->CardList) alive += card.IsAlive();
    EXPECT_EQ(alive, tiles) << "every tile of the new board is still there";
    EXPECT_EQ(finishes(), finishedBefore);
    EXPECT_EQ(Play([](const auto&) { return 0; }), tiles);
    Frames(60);
    EXPECT_EQ(finishes(), finishedBefore + 1);
    EXPECT_EQ(client->CurrentLevel, 2);
    EXPECT_EQ(Sent("LAST_COMPLETED_LEVEL_1"), completedBefore + 1);
  }
}

TEST_F(GameControllerTest, ARestartByThePlayerIsReportedByHowFarTheLevelWent) {
  struct Case {
    int moves;
    const char* sent;
  };
  std::vector<int> scores;
  game->SetScoreEvent.Add([&](int32_t score) { scores.push_back(score); });
  for (const Case& c : {Case{4, "GAME_RESTART_LESS_THAN_5"}, Case{5, "GAME_RESTART"}}) {
    SCOPED_TRACE(c.moves);
    log.Clear();
    scores.clear();
    game->TotalMove = c.moves;
    game->AddScore(20);
    game->UserRestartGame();
    EXPECT_EQ(Sent(c.sent), 1);
    EXPECT_EQ(Sent("GAME_RESTART_LESS_THAN_5") + Sent("GAME_RESTART"), 1);
    EXPECT_EQ(Sent("PLAY_ATTEMPT"), 1);
    EXPECT_EQ(scores, (std::vector<int>{20, 0})) << "the header is back at 0";
    EXPECT_EQ(game->TotalMove, 0);
  }
}

TEST_F(GameControllerTest, AMissingLevelPlaysTheFirstEntryAndAnEmptyTableTheLastOneAgain) {
  std::vector<int> lobby;
  game->SetLevelLobbyEvent.Add([&](int32_t level) { lobby.push_back(level); });
  client->CurrentLevel = 9;
  log.Clear();
  game->RestartGame();
  EXPECT_EQ(log.Count("===== Analytic Event : PLAY_ATTEMPT / LEVEL_1"), 1u);
  EXPECT_EQ(lobby, std::vector<int>{9}) << "the header shows the player's own level";
  EXPECT_EQ(game->currentLevelConfig()->Level, 1);

  client->LevelConfig = Porrel::LevelDesign{};
  log.Clear();
  game->RestartGame();
  EXPECT_EQ(log.Count("Empty Level Config"), 1u);
  EXPECT_EQ(log.Count("===== Analytic Event : PLAY_ATTEMPT / LEVEL_1"), 1u)
      << "the entry it had is played again";
  EXPECT_GT(game->TotalTile, 0);
}

TEST_F(GameControllerTest, APausedLevelStillEndsAndTheBoundEndTestWeighsTheGoal) {
  const auto pause = engine::FlowGraphAsset::FromText(R"({
      "start": "Pause",
      "variables": [{"name": "paused", "type": "Bool", "value": true}],
      "states": [{"name": "Pause", "actions": [{"type": "Porrel.PauseGame",
                                                "fields": {"isPause": {"var": "paused"}}}],
                  "transitions": [{"event": "FINISHED", "to": "Done"}]},
                 {"name": "Done"}]})",
                                                      "pause.graph.json");
  auto fsm = engine::Fsm::Create(*pause, nullptr);
  fsm->Start();
  EXPECT_EQ(fsm->ActiveStateName(), "Done");
  EXPECT_FALSE(game->IsGameRunning);
  game->TotalTile = 0;
  game->MVPCheckEndGame();
  Frames(2);
  EXPECT_EQ(finishes(), 1) << "pausing does not keep the level from ending";

  // Level 2 has goal 50: with tiles left, only a reached goal ends the level.
  client->CurrentLevel = 2;
  game->RestartGame();
  game->CheckForEndGame();
  Frames(1);
  EXPECT_EQ(finishes(), 1);
  game->AddScore(50);
  game->CheckForEndGame();
  Frames(1);
  EXPECT_EQ(finishes(), 2);
  EXPECT_TRUE(game->GoalCleared);
  EXPECT_EQ(Sent("LAST_COMPLETED_LEVEL_2"), 1);
}

}  // namespace
