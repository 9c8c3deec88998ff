/*
 * Plays the real game scene through its controller and checks what each level leaves behind. Tests
 * put pans straight into the lane or tap tiles on the board, let frames run, and then read the
 * lane, the tile count, the score, the number of finishes, the player's stored level and the
 * analytics found in the log. The scene has already started one level when a test body begins, so
 * counts include that start unless the log is cleared. The client's current level is read when a
 * level starts, so it has to be set before StartLevel or RestartGame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/settings.h"
#include "engine/flow/flow_graph.h"
#include "engine/flow/fsm.h"
#include "engine/flow/graph.h"
#include "engine/ui/event_system.h"
#include "game/board/board_controller.h"
#include "game/board/card.h"
#include "game/controller/game_controller.h"
#include "game/lane/card_lane_controller.h"
#include "game/orders/new_customer_view_controller.h"
#include "game/orders/order_controller.h"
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
  // The child order is part of the check: the sub-controllers come first and the level's own scope
  // last.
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
  // Ending the level only signals the graph; the frame after it lets the graph move from Playing
  // to Level Over.
  game->DisplayGameOver();
  Frames(1);
  EXPECT_EQ(flow->ActiveStateName(), "Level Over");
}

// Pans placed straight into a rebuilt lane, one code a placement.
TEST_F(GameControllerTest, PlacementsGroupAlikePansAndEliminateTriples) {
  // The lane field lists the codes in the order they are placed, and result the codes left in the
  // lane from left to right.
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
    // Rebuilding the lane for each case keeps the pans of the case before out of the result.
    lane->InstantiateStove(7);
    game->TotalTile = 99;  // keeps the end checks quiet
    for (int code : c.lane) lane->ActivateStove(code);
    Settle();
    EXPECT_EQ(lane->PanCodes(), c.result);
    for (size_t i = 0; i < lane->PanVCs.size(); ++i) {
      // The codes can be in the right order while a pan still stands at its old place, so the
      // position is compared with the slot of the same index.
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
  // Six different codes fill the six slots without a triple. The seventh, a second 1, would only
  // make a pair, so it cannot free any room.
  for (int code : {1, 2, 3, 4, 5, 6, 1}) lane->ActivateStove(code);
  // Far more frames than the ending needs, so that a second finish or a late placement would show.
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
  // Play asks the function for an index into the uncovered tiles and returns how many taps it
  // made. Index 0 takes the first tile each time.
  EXPECT_EQ(Play([](const auto&) { return 0; }), tiles);
  Frames(60);  // later end checks find the end again
  EXPECT_TRUE(Uncovered().empty());
  EXPECT_EQ(game->TotalTile, 0);
  EXPECT_TRUE(lane->PanCodes().empty());
  EXPECT_EQ(finishes(), 1);
  EXPECT_TRUE(game->GoalCleared);
  EXPECT_FALSE(game->IsGameRunning);
  EXPECT_EQ(client->CurrentLevel, 2);
  // A second finish would have advanced the stored level to 3.
  EXPECT_EQ(engine::Settings::GetInt(GameClient::kCurrentLevelKey, 0), 2) << "stored once";
  EXPECT_EQ(Sent("LAST_COMPLETED_LEVEL_1"), 1);
}

// Level 4, the largest (ninety tiles of six kinds, customers, goal 300), laid out in the
// four-way mirrored pattern with two side stacks and won by taps: tiles that complete what the
// lane holds first, and every order served as soon as it shows its serve button.
TEST_F(GameControllerTest, TheLargestLevelInAMirroredPatternWithSideStacksIsWonByTaps) {
  constexpr int kLevel = 4;
  // Levels count from 1 and the table from 0, so level 4 is at index 3. The entry is a reference
  // into the client's own table, and the changes must be made before StartLevel lays out the
  // board.
  Porrel::LevelDesignObject& entry = (*client->LevelConfig.Levels)[kLevel - 1];
  entry.Pattern = static_cast<int32_t>(Porrel::TileArrangement::Horizontal_Symmetry);
  entry.ReserveStackAmt = 2;
  client->CurrentLevel = kLevel;
  StartLevel();
  Settle();
  const int tiles = game->TotalTile;
  ASSERT_EQ(tiles, 90);
  // Every tile off the side stacks has its mirror image across the board's middle, but for
  // the last, partial group of four.
  const float side = 3.5f * Porrel::BoardController::CARD_SIZE;
  std::vector<engine::Vector3> board;
  for (const auto& tile : game->boardController()->CardList) board.push_back(tile->BoardPosition);
  // Compares x and y only, within a hundredth, so tiles lying on top of each other count as one
  // place and rounding does not matter.
  auto holds = [&](float x, float y) {
    return std::any_of(board.begin(), board.end(), [&](engine::Vector3 at) {
      return std::fabs(at.x - x) < 0.01f && std::fabs(at.y - y) < 0.01f;
    });
  };
  for (float y : {0.0f, 20.0f})
    EXPECT_TRUE(holds(-side, y) && holds(side, y)) << "a side stack's pair at height " << y;
  // Every tile has its mirror image across the board's middle, but for the last, partial
  // group of four.
  const auto unmirrored = std::count_if(board.begin(), board.end(),
                                        [&](engine::Vector3 at) { return !holds(-at.x, at.y); });
  // An incomplete group of four holds at most three tiles, hence the limit.
  EXPECT_LE(unmirrored, 3);

  Porrel::OrderController* orders = game->orderController();
  int served = 0;
  auto serveReady = [&] {
    for (const auto& slot : orders->tableOrders) {
      engine::GameObject* serve = slot ? (*slot)["[Serve Btn]"] : nullptr;
      // Empty slots and orders whose button is not showing yet are skipped; a later call picks
      // them up.
      if (!serve || !serve->activeInHierarchy()) continue;
      const engine::Vector3 at = serve->transform()->position();
      // Tap returns the object it hit, so this also fails when something else covers the button.
      EXPECT_EQ(engine::Input::Tap({at.x, at.y}), serve);
      ++served;
      Frames(40);
    }
  };
  const int taps = Play([&](const std::vector<Card*>& uncovered) {
    serveReady();
    // A kind the lane holds twice completes a triple; one it holds once, or one that shows
    // three times, is started only while the lane has room; customers' kinds come first.
    const std::vector<int> lane = this->lane->PanCodes();
    const int room = this->lane->HolderLimit - static_cast<int>(lane.size());
    std::vector<int> wanted;
    for (const auto& slot : orders->tableOrders)
      if (slot && slot->isActive)
        wanted.insert(wanted.end(), slot->IngredientList.begin(), slot->IngredientList.end());
    int best = 0, bestScore = -1;
    for (size_t i = 0; i < uncovered.size(); ++i) {
      const int code = uncovered[i]->GetIngriedentIndex();
      const int inLane = static_cast<int>(std::count(lane.begin(), lane.end(), code));
      const int shown =
          static_cast<int>(std::count_if(uncovered.begin(), uncovered.end(), [code](Card* tile) {
            return tile->GetIngriedentIndex() == code;
          }));
      const bool asked = std::count(wanted.begin(), wanted.end(), code) > 0;
      // With codes 1, 1, 2 in a lane of seven, room is 4: a tile of kind 1 scores 1000, one of
      // kind 2 scores 500, and a new kind showing twice scores 120. A customer's wish adds 5, less
      // than the step of 10 for one more tile shown, so it only decides between otherwise equal
      // choices.
      int score = inLane == 2 ? 1000 : 0;
      if (inLane == 1 && (shown >= 2 || room > 2)) score += 500;
      if (inLane == 0 && room > 2) score += 100 + 10 * std::min(shown, 3);
      if (asked) score += 5;
      // Starting from -1 means that even a tile scoring 0 is chosen, so there is always a move
      // while tiles are uncovered. On a tie the first tile stays.
      if (score > bestScore) best = static_cast<int>(i), bestScore = score;
    }
    return best;
  });
  // Orders may still be waiting after the last tile is tapped. The bound of ten rounds keeps a
  // level that never ends from hanging the test.
  for (int round = 0; round < 10 && !game->levelEnded(); ++round) {
    serveReady();
    Frames(60);
  }
  EXPECT_EQ(taps, tiles);
  EXPECT_EQ(game->TotalTile, 0);
  EXPECT_GT(served, 0);
  EXPECT_EQ(finishes(), 1);
  EXPECT_GE(game->Score, entry.Goal);
  EXPECT_TRUE(game->GoalCleared);
  EXPECT_EQ(client->CurrentLevel, kLevel + 1) << "the 999-tile level comes after it";
  EXPECT_EQ(engine::Settings::GetInt(GameClient::kAllLevelClearedKey, 0), 0);
  EXPECT_EQ(Sent("LAST_COMPLETED_LEVEL_4"), 1);
}

// Level 2 (goal 50, seven kinds) played so that no kind reaches three: the lane fills.
TEST_F(GameControllerTest, FillingTheLaneWithoutATripleLosesTheLevelOnce) {
  client->CurrentLevel = 2;
  StartLevel();
  const int taps = Play([this](const std::vector<Card*>& tiles) {
    const auto codes = lane->PanCodes();
    // Takes the first tile whose kind is in the lane fewer than two times. Seven kinds with two
    // pans each allow fourteen pans without a triple.
    for (size_t i = 0; i < tiles.size(); ++i)
      if (std::count(codes.begin(), codes.end(), tiles[i]->GetIngriedentIndex()) < 2)
        return static_cast<int>(i);
    return -1;
  });
  Frames(60);
  // Each tap added one pan and none left, so the taps equal the lane's limit.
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
  // Each moment is polled after the taps of a frame. The first is true at once, so the restart
  // comes before any frame has moved the tapped tiles.
  const std::vector<Case> cases = {
      {"a tile in flight", [] { return true; }},
      {"a placement running", [&] { return lane->AnimationSortBlock; }},
      {"a pan fading out", [&] { return game->TotalTile > 0 && lane->PanCodes().size() >= 3; }},
      {"a delivery to the trash", [&] { return trash->childCount() > 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Winning the case before advanced the player to level 2, so each case goes back to level 1.
    client->CurrentLevel = 1;
    // Finishes and messages add up over the cases, so the checks below compare against the counts
    // taken here.
    const int finishedBefore = finishes();
    const int completedBefore = Sent("LAST_COMPLETED_LEVEL_1");
    StartLevel();
    const int tiles = game->TotalTile;
    // Taps every tile as soon as it shows, without waiting for anything, until the moment.
    bool reached = false;
    for (int frame = 0; frame < 300 && !reached; ++frame) {
      for (Card* tile : Uncovered()) Tap(tile);
      reached = c.moment();
      // No frame runs once the moment is reached, so the restart meets exactly the state that was
      // found.
      if (!reached) Frames(1);
    }
    ASSERT_TRUE(reached);
    game->RestartGame();
    // Gives leftover work of the old level time to arrive, if any had survived the restart.
    Frames(120);
    EXPECT_TRUE(lane->PanCodes().empty()) << "no old pan reached the new lane";
    EXPECT_TRUE(lane->AnimationTaskList2.empty());
    EXPECT_EQ(game->TotalTile, tiles);
    EXPECT_EQ(game->Score, 0);
    EXPECT_FALSE(Uncovered().empty()) << "the new board is laid out";
    // The list keeps an entry for a destroyed card, so its size alone would not show a tile
    // removed by the old level's work.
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
  // The two cases stand on either side of the limit: 4 moves is still an early restart, 5 is not.
  for (const Case& c : {Case{4, "GAME_RESTART_LESS_THAN_5"}, Case{5, "GAME_RESTART"}}) {
    SCOPED_TRACE(c.moves);
    // Clearing the log makes the counts below belong to this case alone.
    log.Clear();
    scores.clear();
    game->TotalMove = c.moves;
    game->AddScore(20);
    game->UserRestartGame();
    EXPECT_EQ(Sent(c.sent), 1);
    // The sum rules out that both restart messages are sent for one restart.
    EXPECT_EQ(Sent("GAME_RESTART_LESS_THAN_5") + Sent("GAME_RESTART"), 1);
    EXPECT_EQ(Sent("PLAY_ATTEMPT"), 1);
    EXPECT_EQ(scores, (std::vector<int>{20, 0})) << "the header is back at 0";
    EXPECT_EQ(game->TotalMove, 0);
  }
}

TEST_F(GameControllerTest, AMissingLevelPlaysTheFirstEntryAndAnEmptyTableTheLastOneAgain) {
  std::vector<int> lobby;
  game->SetLevelLobbyEvent.Add([&](int32_t level) { lobby.push_back(level); });
  // The table has no entry for level 9, so the first entry is played while the player's own level
  // number stays as it is.
  client->CurrentLevel = 9;
  log.Clear();
  game->RestartGame();
  EXPECT_EQ(log.Count("===== Analytic Event : PLAY_ATTEMPT / LEVEL_1"), 1u);
  EXPECT_EQ(lobby, std::vector<int>{9}) << "the header shows the player's own level";
  EXPECT_EQ(game->currentLevelConfig()->Level, 1);

  // With no entries at all there is nothing to fall back on in the table, so the controller keeps
  // the entry from the restart above, which is level 1.
  client->LevelConfig = Porrel::LevelDesign{};
  log.Clear();
  game->RestartGame();
  EXPECT_EQ(log.Count("Empty Level Config"), 1u);
  EXPECT_EQ(log.Count("===== Analytic Event : PLAY_ATTEMPT / LEVEL_1"), 1u)
      << "the entry it had is played again";
  EXPECT_GT(game->TotalTile, 0);
}

TEST_F(GameControllerTest, APausedLevelStillEndsAndTheBoundEndTestWeighsTheGoal) {
  // A graph of one action whose isPause field is bound to a variable. It reaches Done only when
  // the action reports FINISHED, and it does so within Start, without a frame.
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
  // No tiles left is what ends the level here, although the pause has already cleared
  // IsGameRunning.
  game->TotalTile = 0;
  game->MVPCheckEndGame();
  Frames(2);
  EXPECT_EQ(finishes(), 1) << "pausing does not keep the level from ending";

  // Level 2 has goal 50: with tiles left, only a reached goal ends the level.
  client->CurrentLevel = 2;
  game->RestartGame();
  // The score is 0 of 50 and tiles remain, so this call must change nothing. After the 50 points
  // below, the same call ends the level: reaching the goal exactly is enough.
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
