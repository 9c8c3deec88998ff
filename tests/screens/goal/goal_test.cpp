/*
 * Sets up a finished level by hand, opens the goal screen over it, and checks what the screen
 * draws, sounds and reports. A test first calls EndLevel, which makes the client and then a game
 * controller with the chosen result, because the screen reads both when it opens. It then opens
 * the screen either through a small graph, which turns the two callbacks into words in heard, or
 * directly with OpenScreen when no event is needed. The last test skips EndLevel to see the screen
 * without a game.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/settings.h"
#include "game/controller/game_controller.h"
#include "screens/goal/game_over_screen_controller.h"
#include "tests/screens/screens_fixture.h"
#include "tests/support/game_stage.h"

namespace {
using porrel::testing::heard;
using porrel::testing::TapObject;
using porrel::testing::TextOf;
using Tovrin::Common::GameClient;

class GoalScreenTest : public porrel::testing::ScreensTest {
 protected:
  // A game controller that has ended a level, on a table of ten levels whose goals are the
  // level times 1000 (level 1: 0).
  Porrel::GameController* EndLevel(int currentLevel, int allCleared, bool cleared, int score) {
    std::vector<int> goals;
    // The list counts from 0, so level 3 finds its goal of 3000 at goals[2].
    for (int level = 1; level <= 10; ++level) goals.push_back(level == 1 ? 0 : level * 1000);
    EXPECT_TRUE(porrel::testing::LoadGameStage());
    // A mark of 0 is not stored at all, so those cases run with the key absent.
    if (allCleared) engine::Settings::SetInt(GameClient::kAllLevelClearedKey, allCleared);
    MakeClient(goals, currentLevel);
    auto* game =
        engine::GameObject::Create("GameController")->AddComponent<Porrel::GameController>();
    // The result is written straight into the controller; no tile is played, so score and outcome
    // can be combined freely.
    game->GoalCleared = cleared;
    game->Score = score;
    return game;
  }
  // A graph that opens the goal screen and hears its two events.
  void OpenFromGraph() {
    // Each callback is bound to a graph event, and the state that event leads to records one word,
    // so heard tells which of the two callbacks ran.
    RunGraph(R"({"start": "Open", "events": ["RESTART", "HOME"],
        "globalTransitions": [{"event": "RESTART", "to": "Restart"}, {"event": "HOME", "to": "Home"}],
        "states": [
          {"name": "Open", "actions": [{"type": "OpenGameOverScreenController",
             "fields": {"onRestart": "RESTART", "onHome": "HOME"}}]},
          {"name": "Restart", "actions": [{"type": "Tests.Hear", "fields": {"what": "restart"}}]},
          {"name": "Home", "actions": [{"type": "Tests.Hear", "fields": {"what": "home"}}]}]})");
    // A tap needs the screen fully shown, so this waits for Appeared, with 60 frames as the limit
    // so that a screen that never gets there cannot hang the test.
    for (int i = 0; i < 60 && !(Goal() && Goal()->state() == UIToolKit::UIScreenState::Appeared);
         ++i)
      Frames(1);
    ASSERT_NE(Goal(), nullptr);
  }
  // Null while no screen is open. Text and Shown dereference it unchecked, so call them after an
  // open.
  static GameOverScreenController* Goal() { return GameOverScreenController::Current(); }
  static std::string Text(const char* child) { return TextOf((*Goal())[child]); }
  static bool Shown(const char* child) { return (*Goal())[child]->activeSelf(); }
};

TEST_F(GoalScreenTest, TheOutcomeDecidesTheBannerTheLabelTheShownLevelAndThePlayButton) {
  struct Case {
    const char* what;
    // The level stored in the client, which after a clear is already the next one to play.
    int current, allCleared;
    bool cleared;
    const char* label;
    const char* level;
    const char* goal;
    const char* plays;
  };
  // With current 4 and a clear, the screen names level 3 and its goal of 3,000; after a failure it
  // names the current level itself. Level 10 has no successor, so clearing it leaves current at
  // 10, and the stored mark 1 tells that apart from having just cleared 9. Play goes home when the
  // level is cleared and current is the last one, otherwise it restarts.
  const Case cases[] = {
      {"3 cleared", 4, 0, true, "Continue", "Level 3 Goal", "3,000", "restart"},
      {"9 cleared: the last level is next", 10, 0, true, "Home", "Level 9 Goal", "9,000", "home"},
      {"10 cleared", 10, 1, true, "Home", "Level 10 Goal", "10,000", "home"},
      {"5 failed", 5, 0, false, "Retry", "Level 5 Goal", "5,000", "restart"},
      {"10 failed", 10, 0, false, "Retry", "Level 10 Goal", "10,000", "restart"},
      {"2 cleared, a stored mark other than 1: only 1 keeps the level", 3, 2, true, "Continue",
       "Level 2 Goal", "2,000", "restart"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The checks compare whole lists of sounds and events, and a stored mark must not reach the
    // next case, so each case starts afresh.
    Restart();
    EndLevel(c.current, c.allCleared, c.cleared, 12345);
    OpenFromGraph();
    EXPECT_EQ(Shown("[Goal Cleared]"), c.cleared);
    EXPECT_EQ(Shown("[Goal Failed]"), !c.cleared);
    EXPECT_EQ(Text("[Play Label]"), c.label);
    EXPECT_EQ(Text("[Goal Level]"), c.level);
    EXPECT_EQ(Text("[Goal Amount]"), c.goal);
    EXPECT_EQ(Text("[Score]"), "12,345");
    EXPECT_TRUE(TapObject((*Goal())["[Play Btn]"]));
    EXPECT_EQ(heard, std::vector<std::string>{c.plays});
    EXPECT_TRUE(Goal()->closing()) << "the screen fades out after the event";
    // The outcome sound belongs to the opening and the button sound to the tap, hence this order.
    EXPECT_EQ(sounds,
              (std::vector<std::string>{c.cleared ? "MatchWinSFX" : "MatchLoseSFX", "BtnSFX"}));
  }
}

TEST_F(GoalScreenTest, AGoalOfZeroShowsNothingAndAScoreOfZeroShowsZero) {
  EndLevel(1, 0, false, 0);
  OpenScreen<GameOverScreenController>();
  // The two zeros differ: level 1 has no goal, so its label stays empty, while a score of 0 is a
  // real result.
  EXPECT_EQ(Text("[Goal Amount]"), "");
  EXPECT_EQ(Text("[Score]"), "0");
}

TEST_F(GoalScreenTest, AnOpenOfTheLiveScreenRedrawsItWithoutASecondSound) {
  Porrel::GameController* game = EndLevel(5, 0, false, 100);
  GameOverScreenController* goal = OpenScreen<GameOverScreenController>();
  game->Score = 2500;
  // The score was changed in the controller without any event, so the new text proves that Open
  // reads it again.
  GameOverScreenController::Open({});
  EXPECT_EQ(Goal(), goal);
  EXPECT_EQ(Text("[Score]"), "2,500");
  // Gives a late second sound time to show up before the list is compared.
  Frames(30);
  EXPECT_EQ(sounds, std::vector<std::string>{"MatchLoseSFX"});
}

TEST_F(GoalScreenTest, APlayWithoutCallbacksStillSounds) {
  EndLevel(4, 0, true, 100);
  OpenScreen<GameOverScreenController>();
  Frames(40);
  EXPECT_TRUE(TapObject((*Goal())["[Play Btn]"]));
  EXPECT_EQ(sounds, (std::vector<std::string>{"MatchWinSFX", "BtnSFX"}));
  // With no callback to run, the tap also leaves the screen open, unlike the taps in the graph
  // test above.
  EXPECT_FALSE(Goal()->closing());
}

TEST_F(GoalScreenTest, WithoutTheGameItCountsNotClearedScoreZeroAndWarnsOnce) {
  OpenScreen<GameOverScreenController>();
  // The second open repeats the search for game and client, which is what could double the
  // warnings counted below.
  GameOverScreenController::Open({});
  EXPECT_TRUE(Shown("[Goal Failed]"));
  EXPECT_EQ(Text("[Play Label]"), "Retry");
  EXPECT_EQ(Text("[Score]"), "0");
  EXPECT_EQ(sounds, std::vector<std::string>{"MatchLoseSFX"});
  EXPECT_EQ(log.Count("no game controller"), 1u);
  EXPECT_EQ(log.Count("no game client"), 1u);
  log.Clear();
}

}  // namespace
