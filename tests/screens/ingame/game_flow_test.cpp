#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/flow/flow_graph.h"
#include "engine/ui/event_system.h"
#include "engine/ui/selectable.h"
#include "game/board/card.h"
#include "game/powerups/power_up_controller.h"
#include "screens/confirm/notification_screen_controller.h"
#include "screens/goal/game_over_screen_controller.h"
#include "screens/home/home_screen_controller.h"
#include "screens/ingame/bare_screens.h"
#include "screens/ingame/inner_game_footer_screen_controller.h"
#include "screens/ingame/inner_game_header_screen_controller.h"
#include "tests/game/controller/game_test.h"
#include "tests/screens/screens_fixture.h"

namespace {
using UIToolKit::UIScreenState;

// The game scene's own graph, played the way a player does: tiles and the screens' buttons are
// tapped where they show.
class GameFlowTest : public porrel::testing::GameTest {
 protected:
  void BeforeTheFirstFrame() override {
    Tovrin::Localizable::AddLocalizer(&english);
    Tovrin::Localizable::SetLanguage("loc_en");
  }
  void SetUp() override {
    GameTest::SetUp();
    if (HasFatalFailure()) return;
    // Three levels, the first two without a goal: each is cleared with its board.
    auto& levels = *client->LevelConfig.Levels;
    levels.resize(3);
    levels[1].Goal = 0;
    flow = game->GetComponent<engine::FlowGraph>()->Fsm();
  }
  // Runs frames until the screen has fully appeared.
  template <class X>
  X* WaitFor() {
    for (int i = 0; i < 120; ++i) {
      if (X::Current() && X::Current()->state() == UIScreenState::Appeared) return X::Current();
      Frames(1);
    }
    ADD_FAILURE() << "the screen did not appear";
    return nullptr;
  }
  // Prefers tiles that complete or join the pans already in the lane.
  int Pick(const std::vector<Porrel::Card*>& tiles) const {
    const std::vector<int32_t> pans = lane->PanCodes();
    int best = 0, bestCount = -1;
    for (size_t i = 0; i < tiles.size(); ++i) {
      const int count =
          static_cast<int>(std::count(pans.begin(), pans.end(), tiles[i]->GetIngriedentIndex()));
      if (count > bestCount) best = static_cast<int>(i), bestCount = count;
    }
    return best;
  }
  std::string HeaderText(const char* child) const {
    return porrel::testing::TextOf((*InnerGameHeaderScreenController::Current())[child]);
  }

  porrel::testing::FileLocalizer english{"en.json"};
  engine::Fsm* flow = nullptr;
};

TEST_F(GameFlowTest, LevelOneIsPlayedThroughTheScreensToTheNextLevelAndHome) {
  // The graph opened the in-game screens and started level 1.
  ASSERT_NE(WaitFor<InnerGameHeaderScreenController>(), nullptr);
  ASSERT_NE(WaitFor<InnerGameFooterScreenController>(), nullptr);
  EXPECT_NE(MainScreenController::Current(), nullptr);
  EXPECT_NE(InnerGameScreenController::Current(), nullptr);
  EXPECT_EQ(flow->ActiveStateName(), "Playing");
  EXPECT_EQ(HeaderText("[Level]"), "Level 1");
  EXPECT_EQ(HeaderText("[Score]"), "$0/0");

  const auto pick = [this](const auto& tiles) { return Pick(tiles); };
  EXPECT_GT(Play(pick), 0);
  ASSERT_TRUE(game->levelEnded());
  ASSERT_TRUE(game->GoalCleared);
  GameOverScreenController* goal = WaitFor<GameOverScreenController>();
  ASSERT_NE(goal, nullptr);
  EXPECT_EQ(flow->ActiveStateName(), "Level Over");
  EXPECT_TRUE((*goal)["[Goal Cleared]"]->activeSelf());
  EXPECT_EQ(porrel::testing::TextOf((*goal)["[Play Label]"]), "Continue");
  EXPECT_EQ(porrel::testing::TextOf((*goal)["[Goal Level]"]), "Level 1 Goal");

  // Continue: the goal screen fades out and level 2 starts.
  ASSERT_TRUE(porrel::testing::TapObject((*goal)["[Play Btn]"]));
  EXPECT_EQ(flow->ActiveStateName(), "Playing");
  EXPECT_EQ(client->CurrentLevel, 2);
  EXPECT_FALSE(game->levelEnded());
  Frames(60);
  EXPECT_EQ(GameOverScreenController::Current(), nullptr);
  EXPECT_EQ(HeaderText("[Level]"), "Level 2");
  Settle();

  // A shuffle from the footer, through the graph's use of the power-up.
  Porrel::PowerUpController* powerUps = game->powerUpController();
  ASSERT_EQ(powerUps->ShufflePowerupUsage, 1);
  ASSERT_TRUE(
      porrel::testing::TapObject((*InnerGameFooterScreenController::Current())["[Shuffle Power]"]));
  EXPECT_EQ(powerUps->ShufflePowerupUsage, 0);
  EXPECT_EQ(flow->ActiveStateName(), "Playing");
  Settle();

  // Level 2 cleared: level 3 is the last, so the goal screen goes home.
  EXPECT_GT(Play(pick), 0);
  ASSERT_TRUE(game->GoalCleared);
  goal = WaitFor<GameOverScreenController>();
  ASSERT_NE(goal, nullptr);
  EXPECT_EQ(porrel::testing::TextOf((*goal)["[Play Label]"]), "Home");
  ASSERT_TRUE(porrel::testing::TapObject((*goal)["[Play Btn]"]));
  EXPECT_EQ(flow->ActiveStateName(), "Home");
  HomeScreenController* home = WaitFor<HomeScreenController>();
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(porrel::testing::TextOf((*home)["[Current Level]"]), "Level 3");
  EXPECT_EQ(GameOverScreenController::Current(), nullptr);
}

// The footer's settings button pauses the level behind a dialog: Continue goes on with it,
// Home leaves it for the home screen, with the in-game screens closed.
TEST_F(GameFlowTest, TheSettingsButtonPausesTheLevelUntilContinueOrHome) {
  ASSERT_NE(WaitFor<InnerGameFooterScreenController>(), nullptr);
  using Tovrin::Common::UI::NotificationScreenController;
  const auto openSettings = [this] {
    EXPECT_TRUE(
        porrel::testing::TapObject((*InnerGameFooterScreenController::Current())["[Setting]"]));
    return WaitFor<NotificationScreenController>();
  };

  NotificationScreenController* dialog = openSettings();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(flow->ActiveStateName(), "Paused");
  EXPECT_FALSE(game->IsGameRunning);
  EXPECT_EQ(porrel::testing::TextOf((*dialog)["[Ok label]"]), "Continue");
  ASSERT_TRUE(porrel::testing::TapObject((*dialog)["[Ok btn]"]));
  EXPECT_EQ(flow->ActiveStateName(), "Playing");
  EXPECT_TRUE(game->IsGameRunning);
  Frames(60);
  EXPECT_EQ(NotificationScreenController::Current(), nullptr);

  dialog = openSettings();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(porrel::testing::TextOf((*dialog)["[Ok Other label]"]), "Home");
  ASSERT_TRUE(porrel::testing::TapObject((*dialog)["[Ok Other btn]"]));
  EXPECT_EQ(flow->ActiveStateName(), "Home");
  ASSERT_NE(WaitFor<HomeScreenController>(), nullptr);
  EXPECT_EQ(InnerGameFooterScreenController::Current(), nullptr);
  EXPECT_EQ(InnerGameHeaderScreenController::Current(), nullptr);
  EXPECT_EQ(InnerGameScreenController::Current(), nullptr);
}

// Frame by frame, as each is drawn: the goal screen at the end of a level, the settings dialog
// and the home screen it leads to are filled in from the first frame they show in, and the
// dialog never shows at full size before its zoom.
TEST_F(GameFlowTest, NoFrameShowsAScreenBeforeItIsFilledInOrTheDialogBeforeItsZoom) {
  porrel::testing::FrameWatch watch;
  ASSERT_NE(WaitFor<InnerGameFooterScreenController>(), nullptr);
  EXPECT_GT(Play([this](const auto& tiles) { return Pick(tiles); }), 0);
  GameOverScreenController* goal = WaitFor<GameOverScreenController>();
  ASSERT_NE(goal, nullptr);
  ASSERT_TRUE(porrel::testing::TapObject((*goal)["[Play Btn]"]));
  Frames(60);

  using Tovrin::Common::UI::NotificationScreenController;
  ASSERT_TRUE(
      porrel::testing::TapObject((*InnerGameFooterScreenController::Current())["[Setting]"]));
  NotificationScreenController* dialog = WaitFor<NotificationScreenController>();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(porrel::testing::TapObject((*dialog)["[Ok Other btn]"]));
  ASSERT_NE(WaitFor<HomeScreenController>(), nullptr);

  for (const char* screen : {"Goal Screen", "Confirm Screen", "Home Screen"})
    EXPECT_GT(watch.framesShowing(screen), 0) << screen;
  EXPECT_EQ(watch.faults(), std::vector<std::string>{});
}

}  // namespace
