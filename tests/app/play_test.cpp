// The program as a person plays it, headless, as its own process against the local game
// server: the whole start-up, a guest login, level 1 to its goal screen, the next level, home.
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/file_io.h"
#include "tests/app/player.h"
#include "tests/app/porrel_process.h"
#include "tests/support/game_server.h"

namespace {
using porrel::testing::Controlled;
using porrel::testing::Player;
using Json = Controlled::Json;

class PlayTest : public porrel::testing::PorrelTest {
 protected:
  static void SetUpTestSuite() { server_ = std::make_unique<porrel::testing::FakeGameServer>(); }
  static void TearDownTestSuite() { server_.reset(); }
  static porrel::testing::FakeGameServer& server() { return *server_; }

  static std::string TextUnder(const Json& objects, const std::string& part) {
    const std::vector<Json> found = Player::Under(objects, part);
    return found.empty() ? "<none>" : found.front().value("text", "<no text>");
  }

 private:
  static inline std::unique_ptr<porrel::testing::FakeGameServer> server_;
};

// The board that this seed deals for level 1, played carefully, serves three customers: $45
// of the goal's $30.
constexpr const char* kSeed = "2";

TEST_F(PlayTest, FromTheSplashScreenThroughLevelOneAndTheNextLevelToHome) {
  server().Control({{"reset", true}});
  // At most four minutes of frames: a test that fails leaves no program running on.
  Controlled program = StartControlled({"--headless", "--frames", "14400", "--seed", kSeed,
                                        "--server", server().baseUrl(), "--settings", settings()});
  Player player(program);

  const std::optional<Json> home = player.LogInAsGuest();
  ASSERT_TRUE(home);
  EXPECT_EQ(TextUnder(*home, "Home Screen/Level Ribbon/[Current Level]"), "Level 1");
  const Json requests = server().Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back()["path"], "/requestLogin");
  EXPECT_EQ(requests.back()["message"]["requestLoginPlatform"], "GUEST");
  EXPECT_EQ(requests.back()["signatureValid"], true);

  ASSERT_TRUE(player.TapWhenShown("[Play Btn]", "Home Screen", "Login Screen"));
  const std::optional<Json> level = player.WaitFor([](const Json& objects) {
    return objects.value("scene", "") == "Game Scene" &&
           Player::Shows(objects, "Plate Container/[Plate]") &&
           Player::Button(objects, "[Setting]", "Footer Menu") &&
           TextUnder(objects, "Header Menu/[Level]") == "Level 1";
  });
  ASSERT_TRUE(level);

  ASSERT_TRUE(player.PlayToTheGoalScreen());
  // Its texts are drawn in a frame after its first.
  const std::optional<Json> goal = player.WaitFor([](const Json& objects) {
    return TextUnder(objects, "Goal Screen/Panel/[Play Btn]/[Play Label]") != "<none>";
  });
  ASSERT_TRUE(goal);
  EXPECT_TRUE(Player::Shows(*goal, "Goal Screen/Panel/[Goal Cleared]")) << "level 1 is won";
  EXPECT_EQ(TextUnder(*goal, "Header Menu/[Score]"), "$45/30") << "with a customer to spare";
  EXPECT_EQ(TextUnder(*goal, "Goal Screen/Panel/[Play Btn]/[Play Label]"), "Continue");

  // Continue starts the next level; its settings button leads home.
  ASSERT_TRUE(player.TapWhenShown("[Play Btn]", "Goal Screen", ""));
  const std::optional<Json> next = player.WaitFor([](const Json& objects) {
    return !Player::Shows(objects, "Goal Screen") &&
           Player::Button(objects, "[Setting]", "Footer Menu") &&
           TextUnder(objects, "Header Menu/[Level]") == "Level 2";
  });
  ASSERT_TRUE(next);
  ASSERT_TRUE(player.TapWhenShown("[Setting]", "Footer Menu", ""));
  ASSERT_TRUE(player.TapWhenShown("[Ok Other btn]", "Confirm Screen", ""));
  const std::optional<Json> back = player.WaitFor([](const Json& objects) {
    return Player::Button(objects, "[Play Btn]", "Home Screen") &&
           !Player::Shows(objects, "Confirm Screen") && !Player::Shows(objects, "Footer Menu");
  });
  ASSERT_TRUE(back);
  EXPECT_EQ(TextUnder(*back, "Home Screen/Level Ribbon/[Current Level]"), "Level 2");

  Quit(program);
  const Json stored = Json::parse(engine::ReadFileBytes(settings()).value_or("{}"), nullptr, false);
  // The level reached is kept; the mark that every level is cleared waits for the last level.
  EXPECT_EQ(stored.value("porrel.current.level", Json()), 2) << stored.dump();
  EXPECT_FALSE(stored.contains("porrel.allLevel.cleared")) << stored.dump();
}

// The login screen's help: the chat button opens the messenger link that the start-up graph
// gives, the mail button a mail to the support address of the application's configuration.
TEST_F(PlayTest, TheLoginScreensHelpButtonsOpenTheMessengerLinkAndTheSupportMail) {
  server().Control({{"reset", true}});
  Controlled program = StartControlled({"--headless", "--verbose", "--frames", "3600", "--server",
                                        server().baseUrl(), "--settings", settings()});
  Player player(program);
  struct Case {
    const char* button;
    const char* opened;
  };
  const Case cases[] = {
      {"[FB Messenger Btn]", "https://porrel.example/help"},
      {"[Gmail Btn]",
       "mailto:support@porrel.example?subject=Support%20Requested%20-%20(Device%20Model%3A%20PC%2C"
       "%20Product%3A%20Porrel%2C%20Version%3A%20v1.0.0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    ASSERT_TRUE(player.TapWhenShown(c.button, "Login Screen", ""));
    EXPECT_TRUE(Said(std::string("Address to open: ") + c.opened + "\n"));
  }
  Quit(program);
  const std::string log = engine::ReadFileBytes(err()).value_or("");
  EXPECT_EQ(log.find("support e-mail address is not set"), std::string::npos) << log;
}

// The language chosen in the settings file: the home screen's texts come in Chinese.
TEST_F(PlayTest, TheLanguageSettingShowsTheHomeScreenInChinese) {
  server().Control({{"reset", true}});
  std::ofstream(settings()) << R"({"porrel.language": "loc_cn"})";
  Controlled program = StartControlled(
      {"--headless", "--frames", "3600", "--server", server().baseUrl(), "--settings", settings()});
  Player player(program);
  ASSERT_TRUE(player.LogInAsGuest());
  const std::optional<Json> home = player.WaitFor([](const Json& objects) {
    return TextUnder(objects, "Home Screen/[Play Btn]/Label") != "<none>";
  });
  ASSERT_TRUE(home);
  EXPECT_EQ(TextUnder(*home, "Home Screen/Level Ribbon/[Current Level]"), "第1关");
  EXPECT_EQ(TextUnder(*home, "Home Screen/[Play Btn]/Label"), "开始");
  Quit(program);
}

}  // namespace
