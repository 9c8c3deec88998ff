// The program played in its window, on the X display that xvfb-run gives the test, against the
// local game server: screenshots of the home screen, a level in play and the goal screen, kept
// in the build folder and checked where their key pieces show.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/app/picture.h"
#include "tests/app/player.h"
#include "tests/app/porrel_process.h"
#include "tests/support/game_server.h"

namespace {
namespace fs = std::filesystem;
using porrel::testing::Controlled;
using porrel::testing::Near;
using porrel::testing::Picture;
using porrel::testing::Player;
using porrel::testing::Rgb;
using Json = Controlled::Json;

// The sample content's colours: the buttons' green, the goal panel's cream, the middle of a
// pan place (the burner's plate), the counter's steel around it, and the tomato's red.
constexpr Rgb kPlayButton{0x2E, 0x7D, 0x32};
constexpr Rgb kGoalPanel{0xFF, 0xF6, 0xE5};
constexpr Rgb kPanPlace{0x26, 0x32, 0x38};
constexpr Rgb kCounter{0x94, 0xA6, 0xAF};
constexpr Rgb kTomato{0xE5, 0x39, 0x35};

class PlayWindowTest : public porrel::testing::PorrelTest {
 protected:
  void SetUp() override {
    PorrelTest::SetUp();
    fs::create_directories(kArtifacts);
  }

  // Saves the next frame shown as the named artefact and reads it back.
  static Picture Shoot(Controlled& program, const std::string& name) {
    const fs::path file = fs::path(kArtifacts) / name;
    const std::optional<Json> answer = program.Ask("screenshot " + file.string());
    EXPECT_TRUE(answer && answer->value("screenshot", "") == file.string())
        << (answer ? answer->dump() : "no answer");
    Picture picture(file);
    EXPECT_TRUE(picture.loaded()) << file << ": " << IMG_GetError();
    return picture;
  }
  static Json First(const Json& objects, const std::string& part) {
    const std::vector<Json> found = Player::Under(objects, part);
    EXPECT_FALSE(found.empty()) << part << " does not show";
    return found.empty() ? Json{{"x", -1}, {"y", -1}, {"width", 0}, {"height", 0}} : found.front();
  }
  // A point just inside the object's left edge, at its middle height: away from its label.
  static Rgb LeftEdge(const Picture& picture, const Json& object) {
    return picture.At(object["x"].get<double>() - object["width"].get<double>() / 2 + 8,
                      object["y"].get<double>());
  }

  static constexpr const char* kArtifacts = PORREL_ARTIFACTS_DIR;
};

TEST_F(PlayWindowTest, TheHomeScreenALevelInPlayAndTheGoalScreenShowTheirPieces) {
  const porrel::testing::FakeGameServer server;
  // At most four minutes of frames: a test that fails leaves no program running on.
  Controlled program = StartControlled(
      {"--frames", "14400", "--server", server.baseUrl(), "--settings", settings()});
  Player player(program);

  ASSERT_TRUE(player.LogInAsGuest());
  const std::optional<Json> home = player.WaitUntilSettled({"Screen/"});
  ASSERT_TRUE(home);
  const Picture homeShot = Shoot(program, "home.png");
  ASSERT_TRUE(homeShot.loaded());
  EXPECT_TRUE(Near(LeftEdge(homeShot, First(*home, "Home Screen/[Play Btn]")), kPlayButton, 20))
      << "the play button";

  ASSERT_TRUE(player.TapWhenShown("[Play Btn]", "Home Screen", "Login Screen"));
  ASSERT_TRUE(player.WaitFor([](const Json& objects) {
    return Player::Shows(objects, "Plate Container/[Ingredient]") &&
           !Player::Shows(objects, "Home Screen");
  }));
  const std::optional<Json> level = player.WaitUntilSettled({"Screen/", "[Display Area]"});
  ASSERT_TRUE(level);
  const Picture levelShot = Shoot(program, "level.png");
  ASSERT_TRUE(levelShot.loaded());
  // The pans' places stand on the counter, drawn over it.
  for (int slot = 0; slot < 7; ++slot) {
    const Json place = First(*level, "[StoveContainer]/Stove_" + std::to_string(slot));
    const Rgb middle = levelShot.At(place["x"].get<double>(), place["y"].get<double>());
    EXPECT_TRUE(Near(middle, kPanPlace, 16)) << "pan place " << slot;
    EXPECT_FALSE(Near(middle, kCounter, 40)) << "the counter shows at pan place " << slot;
  }
  // The tile drawn last lies on top; a tomato shows red at its middle, a lettuce green.
  const Json tile = Player::Under(*level, "Plate Container/[Ingredient]").back();
  const Rgb middle = levelShot.At(tile["x"].get<double>(), tile["y"].get<double>());
  if (tile.value("sprite", "") == "1")
    EXPECT_TRUE(Near(middle, kTomato)) << tile.dump();
  else
    EXPECT_TRUE(middle[1] > middle[0] && middle[1] > middle[2]) << tile.dump();

  ASSERT_TRUE(player.PlayToTheGoalScreen());
  const std::optional<Json> goal = player.WaitUntilSettled({"Goal Screen/"});
  ASSERT_TRUE(goal);
  const Picture goalShot = Shoot(program, "goal.png");
  ASSERT_TRUE(goalShot.loaded());
  EXPECT_TRUE(Near(LeftEdge(goalShot, First(*goal, "Goal Screen/Panel")), kGoalPanel))
      << "the goal panel";
  EXPECT_TRUE(
      Near(LeftEdge(goalShot, First(*goal, "Goal Screen/Panel/[Play Btn]")), kPlayButton, 20))
      << "the goal screen's button";

  Quit(program);
}

}  // namespace
