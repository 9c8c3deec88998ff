// The program played in its window, on the X display that xvfb-run gives the test, against the
// local game server: screenshots of the home screen, a level in play and the goal screen, kept
// in the build folder and checked where their key pieces show.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/app/player.h"
#include "tests/app/porrel_process.h"
#include "tests/support/game_server.h"

namespace {
namespace fs = std::filesystem;
using porrel::testing::Controlled;
using porrel::testing::Player;
using Json = Controlled::Json;
using Rgb = std::array<int, 3>;

// The sample content's plain colours.
constexpr Rgb kHomeBackground{0xF7, 0xE3, 0xC4};
constexpr Rgb kPlayButton{0x4C, 0xAF, 0x50};
constexpr Rgb kCounter{0x8D, 0x6E, 0x63};
constexpr Rgb kGoalPanel{0xFF, 0xF4, 0xE0};
constexpr Rgb kTomato{220, 50, 40};

// A screenshot's pixels, read back through SDL_image.
class Picture {
 public:
  explicit Picture(const fs::path& file) {
    if (SDL_Surface* loaded = IMG_Load(file.c_str())) {
      surface_.reset(SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0));
      SDL_FreeSurface(loaded);
    }
  }
  bool loaded() const { return surface_ != nullptr; }
  // The colour at a point in the objects' coordinates: pixels from the bottom left.
  Rgb At(double x, double y) const {
    const int column = static_cast<int>(x);
    const int row = surface_->h - 1 - static_cast<int>(y);
    if (column < 0 || row < 0 || column >= surface_->w || row >= surface_->h) return {-1, -1, -1};
    const auto* pixel =
        static_cast<const uint8_t*>(surface_->pixels) + row * surface_->pitch + column * 4;
    return {pixel[0], pixel[1], pixel[2]};
  }

 private:
  struct Free {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
  };
  std::unique_ptr<SDL_Surface, Free> surface_;
};

::testing::AssertionResult Near(const Rgb& seen, const Rgb& wanted) {
  for (size_t i = 0; i < 3; ++i)
    if (std::abs(seen[i] - wanted[i]) > 12)
      return ::testing::AssertionFailure()
             << "(" << seen[0] << ", " << seen[1] << ", " << seen[2] << ") where (" << wanted[0]
             << ", " << wanted[1] << ", " << wanted[2] << ") should show";
  return ::testing::AssertionSuccess();
}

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
  EXPECT_TRUE(Near(homeShot.At(20, 20), kHomeBackground)) << "the home screen's background";
  EXPECT_TRUE(Near(LeftEdge(homeShot, First(*home, "Home Screen/[Play Btn]")), kPlayButton))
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
  EXPECT_TRUE(Near(LeftEdge(levelShot, First(*level, "Game Screen/Counter")), kCounter))
      << "the counter under the pans";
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
  EXPECT_TRUE(Near(LeftEdge(goalShot, First(*goal, "Goal Screen/Panel/[Play Btn]")), kPlayButton))
      << "the goal screen's button";

  Quit(program);
}

}  // namespace
