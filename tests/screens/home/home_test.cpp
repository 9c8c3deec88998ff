/*
 * Opens the home screen over a client with chosen goals and level, and checks its labels, its play
 * button and its reaction to missing or switched languages. The client and the stored cleared mark
 * have to be in place before the screen opens, because it draws from them at that moment; a change
 * made later shows after another Open. The language tests also add or remove localizers, which are
 * registered by address and looked up when a label needs its text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/content.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/settings.h"
#include "engine/flow/flow_graph.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text_renderer.h"
#include "game/controller/game_controller.h"
#include "localization/localizable.h"
#include "screens/home/home_screen_controller.h"
#include "tests/screens/screens_fixture.h"

namespace {
using porrel::testing::TapObject;
using porrel::testing::TextOf;
using Tovrin::Common::GameClient;

class HomeScreenTest : public porrel::testing::ScreensTest {
 protected:
  // Needs an open screen, since Current() is dereferenced unchecked; Shown has the same condition.
  static std::string Text(const char* child) {
    return TextOf((*HomeScreenController::Current())[child]);
  }
  static bool Shown(const char* child) {
    return (*HomeScreenController::Current())[child]->activeSelf();
  }
};

TEST_F(HomeScreenTest, ItShowsTheLevelItsGoalAndWhetherEveryLevelIsCleared) {
  struct Case {
    int level, goal, cleared;
    const char* amount;
  };
  // The marks -1 and 7 show that any value other than 0 counts as cleared here, whereas the goal
  // screen accepts nothing but 1. Goals of 0 and 999 print without a separator, 1250000 with two.
  const Case cases[] = {
      {1, 1500, 0, "1,500"}, {10, 1250000, 1, "1,250,000"}, {3, 0, -1, "0"}, {2, 999, 7, "999"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    Restart();
    // The other levels get 100, so a lookup at the wrong index would show 100 instead of the
    // expected amount.
    std::vector<int> goals(10, 100);
    goals[static_cast<size_t>(c.level - 1)] = c.goal;
    if (c.cleared) engine::Settings::SetInt(GameClient::kAllLevelClearedKey, c.cleared);
    MakeClient(goals, c.level);
    OpenScreen<HomeScreenController>();
    EXPECT_EQ(Text("[Current Level]"), "Level " + std::to_string(c.level));
    EXPECT_EQ(Text("[Goal Level]"), "Level " + std::to_string(c.level) + " Goal");
    EXPECT_EQ(Text("[Goal Amount]"), c.amount);
    // The cleared banner and the goal details exclude each other: exactly one of them is active.
    EXPECT_EQ(Shown("[Goal Cleared]"), c.cleared != 0);
    EXPECT_EQ(Shown("[Goal Detail]"), c.cleared == 0);
  }
}

TEST_F(HomeScreenTest, AnOpenOfTheLiveScreenDrawsTheCurrentLevelAgain) {
  GameClient* client = MakeClient({1500, 2500}, 1);
  HomeScreenController* home = OpenScreen<HomeScreenController>();
  // Writing the field raises no event, so the label can change only because the Open below draws
  // again.
  client->CurrentLevel = 2;
  HomeScreenController::Open({});
  EXPECT_EQ(HomeScreenController::Current(), home);
  EXPECT_EQ(Text("[Current Level]"), "Level 2");
  EXPECT_EQ(Text("[Goal Amount]"), "2,500");
}

TEST_F(HomeScreenTest, PlaySoundsTheButtonAndLoadsTheGameScene) {
  MakeClient({1500}, 1);
  OpenScreen<HomeScreenController>();
  // Lets the screen fade in, so that the tap can reach the button.
  Frames(40);
  EXPECT_TRUE(TapObject((*HomeScreenController::Current())["[Play Btn]"]));
  EXPECT_EQ(sounds, std::vector<std::string>{"BtnSFX"});
  // The new scene is checked after two more frames, not straight after the tap.
  Frames(2);
  EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Game Scene");
  // The scene's own controller has started the stored level.
  Porrel::GameController* game = Porrel::GameController::Current.get();
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->GetComponent<engine::FlowGraph>()->Fsm()->ActiveStateName(), "Playing");
}

TEST_F(HomeScreenTest, WithoutAGameClientItDrawsWhatItCanAndWarnsOnce) {
  // The mark lives in the settings and not in the client, so the cleared banner can still be drawn
  // without one.
  engine::Settings::SetInt(GameClient::kAllLevelClearedKey, 1);
  OpenScreen<HomeScreenController>();
  HomeScreenController::Open({});
  EXPECT_EQ(Text("[Goal Amount]"), "") << "the template's text";
  EXPECT_TRUE(Shown("[Goal Cleared]"));
  // Two opens without a client still give a single warning.
  EXPECT_EQ(log.Count("no game client", nullptr), 1u);
  log.Clear();
}

TEST_F(HomeScreenTest, AMissingTextLeavesTheLabelEmpty) {
  // english is the fixture's localizer; without it no key has a text. The goal amount is a
  // formatted number that needs no key, so it still appears.
  Tovrin::Localizable::RemoveLocalizer(&english);
  MakeClient({1500}, 1);
  OpenScreen<HomeScreenController>();
  EXPECT_EQ(Text("[Current Level]"), "");
  EXPECT_EQ(Text("[Goal Amount]"), "1,500");
  // The play label's font has no text to name it either; it keeps its font.
  EXPECT_EQ(log.Count("No localizable value that matches :\"font.main\" in localization files."),
            1u);
  log.Clear();
}

TEST_F(HomeScreenTest, ALanguageSwitchChangesThePlayLabelsTextAndFontAndBack) {
  // This localizer is a local object registered by its address, so it has to be removed again
  // before the test returns.
  porrel::testing::FileLocalizer chinese{"cn.json"};
  Tovrin::Localizable::AddLocalizer(&chinese);
  MakeClient({1500}, 1);
  OpenScreen<HomeScreenController>();
  // The label is looked up once and kept, because a language switch changes this same object.
  const engine::GameObject* label =
      (*HomeScreenController::Current())["[Play Btn]"]->transform()->Find("Label")->gameObject();
  // Joins text, font, material and source font into one string, with a dash for a null pointer, so
  // a single comparison covers all four and a failure shows which part is off.
  auto shown = [&] {
    const auto* text = label->GetComponent<engine::TextLabel>();
    const engine::FontAsset* font = text->font();
    const engine::Material* material = text->fontSharedMaterial();
    return text->text() + " / " + (font ? font->name() : "-") + " / " +
           (material ? material->name() : "-") + " / " +
           (font && font->sourceFontFile() ? font->sourceFontFile()->name() : "-");
  };
  // The first step comes back as the last, to show that nothing of the second language's font or
  // material stays behind.
  const std::pair<const char*, std::string> steps[] = {
      {"loc_en", "Play / Latin / Latin_Regular / DejaVuSans"},
      {"loc_cn", "\xE5\xBC\x80\xE5\xA7\x8B / Chinese / Chinese_Regular / wqy-microhei"},
      {"loc_en", "Play / Latin / Latin_Regular / DejaVuSans"},
  };
  for (const auto& [language, expected] : steps) {
    SCOPED_TRACE(language);
    Tovrin::Localizable::SetLanguage(language);
    // The text follows in the next frame and its font once the font's load has completed.
    for (int i = 0; i < 10 && shown() != expected; ++i) Frames(1);
    // The loop above gives up after 10 frames, so this comparison is what reports a label that
    // never caught up.
    EXPECT_EQ(shown(), expected);
  }
  Tovrin::Localizable::RemoveLocalizer(&chinese);
}

}  // namespace
