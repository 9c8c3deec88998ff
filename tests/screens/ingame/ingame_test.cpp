/*
 * Checks the header and footer of the in-game screens against a running game: what they draw from
 * the level, the score and the power-up counts, and what a press on a footer button sets off.
 * StartGame loads the real game scene, whose graph opens the screens; game events then reach the
 * screens through handlers, and presses go back to a graph as events. Where a test must hear those
 * events itself, it reopens the footer from its own graph.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/flow/flow_graph.h"
#include "engine/ui/selectable.h"
#include "game/controller/game_controller.h"
#include "game/powerups/power_up_controller.h"
#include "screens/ingame/bare_screens.h"
#include "screens/ingame/inner_game_footer_screen_controller.h"
#include "screens/ingame/inner_game_header_screen_controller.h"
#include "tests/screens/screens_fixture.h"

namespace {
using porrel::testing::TapObject;
using porrel::testing::TextOf;
using Header = InnerGameHeaderScreenController;
using Footer = InnerGameFooterScreenController;
using porrel::testing::heard;

// game and powerUps stay null until StartGame has run, and the text helpers need their screen to
// be open.
class InGameScreensTest : public porrel::testing::ScreensTest {
 protected:
  // The game scene, whose controller's graph opens the in-game screens and starts the stored
  // level, loaded after the client as in the program; runs frames until the header and footer
  // have had their first frame.
  void StartGame(const std::vector<int>& goals, int level) {
    MakeClient(goals, level);
    ASSERT_TRUE(engine::SceneManager::LoadScene("Game Scene"));
    game = Porrel::GameController::Current.get();
    ASSERT_NE(game, nullptr);
    // Both screens are tested for null before Started, as they load over several frames. The loop
    // gives up after 10 frames and the ASSERT below reports it.
    for (int i = 0; i < 10 && !(Header::Current() && Header::Current()->Started() &&
                                Footer::Current() && Footer::Current()->Started());
         ++i)
      Frames(1);
    ASSERT_TRUE(Header::Current() && Footer::Current());
    powerUps = game->powerUpController();
  }
  static std::string HeaderText(const char* child) { return TextOf((*Header::Current())[child]); }
  static engine::GameObject* FooterChild(const char* child) { return (*Footer::Current())[child]; }
  static std::string Badge(const char* button) {
    // The count label is looked up through the button's own view controller, so the same child
    // name serves all three buttons.
    return TextOf(
        (*FooterChild(button)->GetComponent<Porrel::PowerUpViewController>())["[Quantity Label]"]);
  }
  // A press of the button whatever its count shows.
  static void Press(const char* button) {
    // Goes round the tap: a button with no uses left is not interactable, and a tap on it could
    // not reach the failure event.
    FooterChild(button)->GetComponent<engine::Button>()->onClick().Invoke();
  }
  // A graph that opens the live footer again with events it hears.
  engine::Fsm* ReopenFooter() {
    // Opening the live footer again gives it a new option, so its presses reach this graph and no
    // longer the game's. The variable starts as "before" to show whether a press wrote it. The
    // transitions are global because the hearing states have no way out of their own.
    engine::Fsm* fsm = RunGraph(R"({"start": "Open", "events": ["USE", "FAILED", "SETTING"],
        "variables": [{"name": "type", "type": "String", "value": "before"}],
        "globalTransitions": [{"event": "USE", "to": "Use"}, {"event": "FAILED", "to": "Failed"},
                              {"event": "SETTING", "to": "Setting"}],
        "states": [
          {"name": "Open", "actions": [{"type": "OpenInnerGameFooterScreen", "fields": {
             "onPowerUp": "USE", "onPowerUpFailed": "FAILED", "onSetting": "SETTING",
             "powerUpType": {"var": "type"}}}]},
          {"name": "Use", "actions": [{"type": "Tests.Hear", "fields": {"what": "use"}}]},
          {"name": "Failed", "actions": [{"type": "Tests.Hear", "fields": {"what": "failed"}}]},
          {"name": "Setting", "actions": [{"type": "Tests.Hear", "fields": {"what": "setting"}}]}
        ]})");
    Frames(1);
    return fsm;
  }

  Porrel::GameController* game = nullptr;
  Porrel::PowerUpController* powerUps = nullptr;
};

TEST_F(InGameScreensTest, FromTheirFirstFrameTheyShowTheLevelTheScoreAndTheUsesLeft) {
  // Level 1 takes the first goal, 1500, which the header draws as "1,500".
  StartGame({1500, 3000}, 1);
  EXPECT_EQ(HeaderText("[Level]"), "Level 1");
  EXPECT_EQ(HeaderText("[Score]"), "$0/1,500");
  for (const char* button : {"[Undo Power]", "[Shuffle Power]", "[Reserve Power]"})
    EXPECT_EQ(Badge(button), "1") << button;
  EXPECT_NE(MainScreenController::Current(), nullptr);
  EXPECT_NE(InnerGameScreenController::Current(), nullptr);
}

TEST_F(InGameScreensTest, TheHeaderFollowsTheScoreAndTheLevel) {
  StartGame({15000}, 1);
  game->AddScore(12000);
  EXPECT_EQ(HeaderText("[Score]"), "$12,000/15,000");
  // Raised directly, so the header must draw the value the event carries. No frame runs before the
  // check, as handlers are called inside Raise.
  game->SetScoreEvent.Raise(0);
  EXPECT_EQ(HeaderText("[Score]"), "$0/15,000");
  // Brings the drawn score above 0 first, so that the "$0" after the level event shows a reset.
  game->AddScore(1000);
  game->SetLevelLobbyEvent.Raise(7);
  EXPECT_EQ(HeaderText("[Level]"), "Level 7");
  EXPECT_EQ(HeaderText("[Score]"), "$0/15,000");
  Header::Current()->UpdateTotalPlateLeft(1234);
  EXPECT_EQ(HeaderText("[Plate Label]"), "1,234");
}

TEST_F(InGameScreensTest, APressReportsTheUseOrItsFailureAndTheNewOptionIsTheOneUsed) {
  StartGame({1500}, 1);
  engine::Fsm* fsm = ReopenFooter();
  // Reserve has no use left while undo keeps its 1, so the first press fails and the second
  // succeeds.
  powerUps->ReservePowerupUsage = 0;
  Press("[Reserve Power]");
  EXPECT_EQ(heard, std::vector<std::string>{"failed"});
  // A failed use leaves the type variable alone; the next press writes "undo" into it.
  EXPECT_EQ(fsm->Variables().GetFsmString("type")->Value(), "before");
  Press("[Undo Power]");
  EXPECT_EQ(fsm->Variables().GetFsmString("type")->Value(), "undo");
  Press("[Setting]");
  EXPECT_EQ(heard, (std::vector<std::string>{"failed", "use", "setting"}));
  EXPECT_EQ(sounds, (std::vector<std::string>{"BtnSFX", "BtnSFX", "BtnSFX"}));
  // This graph only hears the event and does not run the power-up, so the count stays at 1.
  EXPECT_EQ(powerUps->UndoPowerupUsage, 1) << "the footer only reports";
}

TEST_F(InGameScreensTest, ATapWithAUseLeftRunsThePowerUpThroughTheGameGraph) {
  StartGame({1500}, 1);
  Frames(60);
  engine::Fsm* flow = game->GetComponent<engine::FlowGraph>()->Fsm();
  ASSERT_EQ(flow->ActiveStateName(), "Playing");
  EXPECT_TRUE(TapObject(FooterChild("[Shuffle Power]")));
  // Checked before any frame: the tap reaches the game's graph, which uses the power-up, and the
  // badge and button follow at once.
  EXPECT_EQ(powerUps->ShufflePowerupUsage, 0);
  EXPECT_EQ(Badge("[Shuffle Power]"), "0");
  EXPECT_FALSE(FooterChild("[Shuffle Power]")->GetComponent<engine::Button>()->interactable());
  Frames(2);
  EXPECT_EQ(flow->ActiveStateName(), "Playing");
  // Only the first sound is compared, as the power-up may add its own after it.
  EXPECT_EQ(sounds.front(), "BtnSFX");
}

TEST_F(InGameScreensTest, ClosedScreensHearNoMoreEvents) {
  StartGame({1500}, 1);
  // The events the two screens follow, and how many handlers each has while they are open.
  struct Followed {
    const char* name;
    size_t (*handlers)(Porrel::GameController*, Porrel::PowerUpController*);
  };
  const Followed followed[] = {
      {"score", [](auto* g, auto*) { return g->SetScoreEvent.size(); }},
      {"level", [](auto* g, auto*) { return g->SetLevelLobbyEvent.size(); }},
      {"undo", [](auto*, auto* p) { return p->SetUndoPowerCountEvent.size(); }},
      {"shuffle", [](auto*, auto* p) { return p->SetShufflePowerCountEvent.size(); }},
      {"reserve", [](auto*, auto* p) { return p->SetReservePowerCountEvent.size(); }},
  };
  std::vector<size_t> open;
  // Counted while the screens are open, because others may follow the same events: closing must
  // take away exactly one handler, not bring the count to 0.
  for (const Followed& f : followed) open.push_back(f.handlers(game, powerUps));
  Header::Current()->CloseImmediately();
  Footer::Current()->CloseImmediately();
  Frames(1);
  ASSERT_EQ(Header::Current(), nullptr);
  ASSERT_EQ(Footer::Current(), nullptr);
  for (size_t i = 0; i < std::size(followed); ++i) {
    // Also keeps the subtraction below from wrapping round, as the counts are unsigned.
    ASSERT_GE(open[i], 1u) << followed[i].name << ": followed while open";
    EXPECT_EQ(followed[i].handlers(game, powerUps), open[i] - 1)
        << followed[i].name << ": the closed screen's handler is gone";
  }
  // Under AddressSanitizer a handler left behind would reach freed memory here.
  game->AddScore(10);
  game->SetLevelLobbyEvent.Raise(2);
  powerUps->SetUndoPowerCountEvent.Raise(0);
  powerUps->SetShufflePowerCountEvent.Raise(0);
  powerUps->SetReservePowerCountEvent.Raise(0);
  Frames(1);
}

TEST_F(InGameScreensTest, WithoutAGameControllerTheyDrawNothingAndAPressFails) {
  // Only the client is made and no game scene is loaded, so the screens open without a game
  // controller to follow.
  MakeClient({1500}, 1);
  OpenScreen<Header>();
  OpenScreen<Footer>();
  ReopenFooter();
  Press("[Undo Power]");
  Press("[Shuffle Power]");
  EXPECT_EQ(heard, (std::vector<std::string>{"failed", "failed"}));
  EXPECT_EQ(HeaderText("[Score]"), "");
  // Two lines in all, so neither the reopened footer nor the two failed presses log it again.
  EXPECT_EQ(log.Count("no game controller"), 2u) << "once for each screen";
  log.Clear();
}

}  // namespace
