// Every screen a player reaches, in the program's window on a display of its own at two sizes
// (a landscape laptop's and a portrait phone's), against the local game server whose controls
// make the troubles: each screen's screenshot is kept in the build folder, with one contact
// sheet of all, and checked for readable texts that nothing covers, buttons that show what
// they do, and taps that reach the button at the centre of which they land.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/file_io.h"
#include "tests/app/picture.h"
#include "tests/app/player.h"
#include "tests/app/porrel_process.h"
#include "tests/app/screen_checks.h"
#include "tests/support/game_server.h"

namespace porrel::testing {
namespace {
namespace fs = std::filesystem;
using Json = Controlled::Json;

struct Display {
  const char* name;
  int width, height;
  // The window that fits it: the design's 1080 by 1920 at the largest size there is room for.
  int windowWidth, windowHeight;
};

void PrintTo(const Display& display, std::ostream* out) {
  *out << display.name << " " << display.width << "x" << display.height;
}

constexpr Display kDisplays[] = {
    {"landscape", 1920, 1080, 607, 1080},
    {"portrait", 1080, 1920, 1080, 1920},
};

constexpr const char* kArtifacts = PORREL_ARTIFACTS_DIR;

// The player's way through the screens: it shoots and checks each one it reaches, and keeps
// count of the buttons it saw and the ones its taps reached.
class Walk {
 public:
  Walk(Controlled& program, fs::path shots, const Display& display)
      : program_(program), player_(program), shots_(std::move(shots)), display_(display) {}

  Player& player() { return player_; }

  // Waits until what shows under the parts stands still (everything when none), then shoots
  // it as `name` and checks it; the objects shown.
  Json Shoot(const std::string& name, const std::vector<std::string>& parts = {"/"}) {
    const std::optional<Json> shown = player_.WaitUntilSettled(parts);
    EXPECT_TRUE(shown) << name << " never stood still";
    return ShootNow(name, shown.value_or(Json::object()));
  }
  // Shoots the next frame as `name` and checks it against the objects just shown.
  Json ShootNow(const std::string& name, const Json& shown) {
    SCOPED_TRACE(name);
    const fs::path file = shots_ / (name + ".png");
    const std::optional<Json> answer = program_.Ask("screenshot " + file.string());
    EXPECT_TRUE(answer && answer->value("screenshot", "") == file.string())
        << (answer ? answer->dump() : "no answer");
    const Picture shot(file);
    EXPECT_TRUE(shot.loaded()) << file;
    if (!shot.loaded()) return shown;
    EXPECT_EQ(shot.width(), display_.windowWidth) << "the window fits the display";
    EXPECT_EQ(shot.height(), display_.windowHeight);
    for (const std::string& problem : TextProblems(shot, shown)) ADD_FAILURE() << problem;
    for (const std::string& problem : ButtonProblems(shown)) ADD_FAILURE() << problem;
    // The buttons that can be tapped: those of the front screen, not under a dialog's blocker.
    const Json& list = Player::List(shown);
    for (size_t i = static_cast<size_t>(LastBlocker(list, shot.width(), shot.height()) + 1);
         i < list.size(); ++i)
      if (list[i].value("button", false) && list[i].value("interactable", false))
        seen_.insert(list[i].value("path", ""));
    last_ = file;
    return shown;
  }
  const fs::path& lastShot() const { return last_; }

  // Taps the object's centre; true when the tap reached it (or `reaches`, for an image whose
  // parent holds the button).
  bool Tap(const Json& object, const std::string& reaches = "") {
    const std::string path = reaches.empty() ? object.value("path", "") : reaches;
    const std::string tapped = player_.Tap(object);
    if (tapped != path) return false;
    reached_.insert(path);
    return true;
  }
  // Waits until the button shows (and `gone` does not) and taps it, as Player does.
  void TapWhenShown(const std::string& name, const std::string& part,
                    const std::string& gone = "") {
    ASSERT_TRUE(player_.TapWhenShown(name, part, gone)) << name;
    reached_.insert(player_.lastTapped());
  }
  // Waits for a dialog whose title reads `title`, then shoots it.
  void ShootDialog(const std::string& title, const std::string& shotName) {
    ASSERT_TRUE(player_.WaitFor([&](const Json& objects) {
      for (const Json& t : Player::Under(objects, "Confirm Screen/[Screen Container]/[Title]"))
        if (t.value("text", "") == title) return Player::Shows(objects, "Confirm Screen/Blocker");
      return false;
    })) << title;
    Shoot(shotName, {"Confirm Screen/"});
  }
  // Taps the dialog's button and waits until the dialog has gone.
  void CloseDialog(const std::string& button = "[Ok btn]") {
    TapWhenShown(button, "Confirm Screen");
    ASSERT_TRUE(player_.WaitFor(
        [](const Json& objects) { return !Player::Shows(objects, "Confirm Screen"); }));
  }
  void AnswerDialog(const std::string& title, const std::string& shotName,
                    const std::string& button = "[Ok btn]") {
    ShootDialog(title, shotName);
    CloseDialog(button);
  }

  // Every button that showed, tappable, in a screenshot was reached by a tap at its centre.
  void ExpectEveryButtonReached() const {
    for (const std::string& path : seen_)
      EXPECT_TRUE(reached_.count(path)) << "no tap reached " << path;
  }

 private:
  Controlled& program_;
  Player player_;
  fs::path shots_;
  Display display_;
  std::set<std::string> seen_, reached_;
  fs::path last_;
};

class ScreensWindowTest : public PorrelTest, public ::testing::WithParamInterface<Display> {
 protected:
  void SetUp() override {
    PorrelTest::SetUp();
    display = std::make_unique<app::VirtualDisplay>(GetParam().width, GetParam().height);
    environment.push_back("DISPLAY=" + display->name());
    // Each case's own folder, emptied first, so that no shot of an earlier run stays.
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    shots = fs::path(kArtifacts) / GetParam().name / test.substr(0, test.find('/'));
    fs::remove_all(shots);
    fs::create_directories(shots);
  }
  void TearDown() override {
    if (HasFailure())
      std::cerr << "The program's standard error:\n" << engine::ReadFileBytes(err()).value_or("");
    // The contact sheet of every screenshot there is, made again by each case as it ends.
    EXPECT_TRUE(WriteContactSheet(kArtifacts));
    PorrelTest::TearDown();
  }

  // The program in the test's display, for at most five minutes of frames, dealing the same
  // boards each run.
  Controlled Start(const FakeGameServer& server, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--frames", "18000",          "--seed",     "2",
                                     "--server", server.baseUrl(), "--settings", settings()};
    args.insert(args.end(), more.begin(), more.end());
    return StartControlled(std::move(args));
  }
  // Ends a program whose troubles were meant to be logged: it still quits cleanly.
  void QuitAfterTrouble(Controlled& program) {
    ASSERT_TRUE(program.Ask("quit"));
    const Outcome run = Finish(program.pid());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
  }

  std::unique_ptr<app::VirtualDisplay> display;
  fs::path shots;
};

// Plays until the goal screen shows, as a person plays: serves each customer whose order is
// ready, taps each customer once, and taps the topmost uncovered tile, one tile at a time. The
// first time a cooked triple is seen leaving the lane it is shot as `cookedShot`, and the first
// order ready to serve as `readyShot` (when they are given).
std::optional<Json> PlayToGoal(Walk& walk, const std::string& cookedShot = "",
                               const std::string& readyShot = "") {
  Player& player = walk.player();
  std::set<std::string> customersTapped;
  bool cookedShown = cookedShot.empty(), readyShown = readyShot.empty();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::optional<Json> objects = player.WaitFor([](const Json&) { return true; });
    if (!objects) return std::nullopt;
    if (Player::Button(*objects, "[Play Btn]", "Goal Screen")) return objects;
    const std::vector<Json> cooked = Player::Under(*objects, "/Ingredient/[Ingredient]");
    if (!cookedShown && !cooked.empty()) {
      cookedShown = true;
      // The cooked ingredient in flight is drawn over the board and the lane.
      const Json& list = Player::List(*objects);
      const auto last = [&](const std::string& part) {
        int at = -1;
        for (size_t i = 0; i < list.size(); ++i)
          if (list[i].value("path", "").find(part) != std::string::npos) at = static_cast<int>(i);
        return at;
      };
      const auto first = std::find(list.begin(), list.end(), cooked.front()) - list.begin();
      EXPECT_GT(first, last("[Display Area]/Plate Container")) << "drawn over the tiles";
      EXPECT_GT(first, last("[StoveContainer]/")) << "drawn over the pans";
      walk.ShootNow(cookedShot, *objects);
      continue;
    }
    std::vector<Json> ready;
    for (const Json& serve : Player::Under(*objects, "[Activate]/[Serve Btn]"))
      if (serve.value("interactable", false) && serve.value("path", "").ends_with("[Serve Btn]"))
        ready.push_back(serve);
    if (!readyShown && !ready.empty()) {
      // Shot once no cooked ingredient flies over the customers any more.
      if (!cooked.empty()) continue;
      readyShown = true;
      // On the first level the tutorial's hand points at the button.
      EXPECT_EQ(Player::Under(*objects, "[Activate]/[Tutorial Hand]").at(0).value("sprite", ""),
                "Hand");
      walk.ShootNow(readyShot, *objects);
    }
    for (const Json& serve : ready) walk.Tap(serve);
    for (const Json& customer : Player::Under(*objects, "[Activate]/[Container]"))
      if (customer.value("interactable", false) && customersTapped.insert(customer.dump()).second)
        walk.Tap(customer);
    const std::vector<Player::Tile> tiles = Player::UncoveredTiles(*objects);
    if (tiles.empty() || Player::Shows(*objects, "Goal Screen")) continue;
    const size_t pans = Player::LaneCodes(*objects).size();
    const Player::Tile& tile = tiles.back();
    const std::string parent =
        tile.plate.value("path", "").substr(0, tile.plate.value("path", "").rfind('/'));
    if (!walk.Tap(tile.plate, parent)) continue;
    // One tile at a time: the next tap waits until this one has reached the lane.
    player.WaitFor([&](const Json& now) {
      return Player::LaneCodes(now).size() != pans || Player::Shows(now, "Goal Screen") ||
             !Player::Under(now, "/Ingredient/[Ingredient]").empty();
    });
  }
  ADD_FAILURE() << "the goal screen did not show";
  return std::nullopt;
}

// From a start with no server through the troubles of the start-up (each dialog shot and
// answered), the login screen, the home screen and a level with a tile in a pan, a triple
// cooked and the pause dialog, to the goal screen won, the next level and home again.
TEST_P(ScreensWindowTest, FromAStartWithTroublesThroughALevelWonToHome) {
  FakeGameServer server;
  server.Control({{"heartbeatStatus", 500}});
  Controlled program = Start(server);
  Walk walk(program, shots, GetParam());

  walk.ShootDialog("No connection", "01 no connection");
  // The server comes up, answers its status slowly (so the splash screen shows) and says it
  // is under maintenance.
  server.Control(
      {{"heartbeatStatus", 200},
       {"timeout", 1},
       {"timeoutSeconds", 6},
       {"faultPath", "/requestServerStatus"},
       {"replyFields", {{"/requestServerStatus", {{"responseServerMaintenance", true}}}}},
       {"statusConfig",
        {{"configLocMaintenanceMessage",
          {{"loc_en", "The kitchen is being cleaned. Back in a moment!"}}}}}});
  walk.CloseDialog();
  ASSERT_TRUE(walk.player().WaitFor([](const Json& objects) {
    const std::vector<Json> text = Player::Under(objects, "Splash Screen/[Text]");
    return !text.empty() && text[0].value("text", "").starts_with("Checking the server") &&
           !Player::Shows(objects, "Confirm Screen");
  }));
  walk.Shoot("02 splash", {"Splash Screen/"});
  walk.ShootDialog("Server under maintenance", "03 maintenance");
  server.Control({{"replyFields", Json::object()}, {"faultPath", nullptr}});
  walk.CloseDialog();

  ASSERT_TRUE(walk.player().WaitFor([](const Json& objects) {
    return Player::Button(objects, "[Guest Login Btn]", "Login Screen") &&
           !Player::Shows(objects, "Splash Screen");
  }));
  walk.Shoot("04 login", {"Login Screen/"});
  walk.TapWhenShown("[FB Messenger Btn]", "Login Screen");
  walk.TapWhenShown("[Gmail Btn]", "Login Screen");
  walk.TapWhenShown("[Google Login Btn]", "Login Screen");
  walk.AnswerDialog("Not available", "05 not available");
  walk.TapWhenShown("[Fb Login Btn]", "Login Screen", "Confirm Screen");
  walk.AnswerDialog("Not available", "05 not available");
  server.Control({{"fail500", 3}, {"faultPath", "/requestLogin"}});
  walk.TapWhenShown("[Guest Login Btn]", "Login Screen", "Confirm Screen");
  walk.ShootDialog("Login failed", "06 login failed");
  server.Control({{"fail500", 0}, {"faultPath", nullptr}});
  walk.CloseDialog();
  walk.TapWhenShown("[Guest Login Btn]", "Login Screen", "Confirm Screen");

  ASSERT_TRUE(walk.player().WaitFor([](const Json& objects) {
    return Player::Button(objects, "[Play Btn]", "Home Screen") &&
           !Player::Shows(objects, "Login Screen");
  }));
  walk.Shoot("07 home", {"Home Screen/"});
  walk.TapWhenShown("[Play Btn]", "Home Screen");

  // A level in play, once both customers are seated.
  ASSERT_TRUE(walk.player().WaitFor(
      [](const Json& objects) {
        return Player::Under(objects, "[Activate]/[Container]").size() == 2 &&
               !Player::UncoveredTiles(objects).empty() && !Player::Shows(objects, "Home Screen");
      },
      std::chrono::seconds(40)));
  const Json level = walk.Shoot("08 level", {"Screen/", "[Display Area]", "OrderTable"});
  for (const char* piece : {"Header Menu/[Level]", "Header Menu/[Score]", "Game Screen/Counter",
                            "[StoveContainer]/Stove_6", "Footer Menu/[Setting]"})
    EXPECT_TRUE(Player::Shows(level, piece)) << piece;
  // The header's score is clear of the customers' order bubbles.
  const std::vector<Json> score = Player::Under(level, "Header Menu/[Score]");
  ASSERT_EQ(score.size(), 1u);
  for (const Json& bubble : Player::Under(level, "[Activate]/[Menu]")) {
    EXPECT_GT(score[0]["y"].get<double>() - score[0]["height"].get<double>() / 2,
              bubble["y"].get<double>() + bubble["height"].get<double>() / 2)
        << bubble.dump();
  }

  // A tile in a pan: its ingredient shows at the pan's place.
  const std::vector<Player::Tile> tiles = Player::UncoveredTiles(level);
  ASSERT_FALSE(tiles.empty());
  const Player::Tile tapped = tiles.back();
  const std::string tilePath = tapped.plate.value("path", "");
  ASSERT_TRUE(walk.Tap(tapped.plate, tilePath.substr(0, tilePath.rfind('/'))));
  ASSERT_TRUE(walk.player().WaitFor(
      [](const Json& objects) { return Player::LaneCodes(objects).size() == 1; }));
  // The pans stand still once placed; their fire flickers on.
  const Json inPan = walk.Shoot("09 tile in a pan", {"Pan/[Plate]", "Pan/[Ingredient]"});
  const std::vector<Json> pan = Player::Under(inPan, "[StoveContainer]/Pan/[Ingredient]");
  ASSERT_EQ(pan.size(), 1u);
  EXPECT_EQ(pan[0].value("sprite", ""), tapped.code);
  const Picture panShot(walk.lastShot());
  std::map<std::string, double> distance;
  for (int code = 1; code <= 9; ++code)
    distance[std::to_string(code)] =
        SpriteDistance(panShot, pan[0],
                       Picture(SourceDir() / "content/base/sprites/ingredients" /
                               (std::to_string(code) + ".png")));
  EXPECT_LT(distance[tapped.code], 40) << "the tapped tile's ingredient shows in its pan";
  for (const auto& [code, d] : distance) {
    if (code != tapped.code) {
      EXPECT_LT(distance[tapped.code], d) << "and not ingredient " << code;
    }
  }

  // The power-ups, each reached by its tap: undo takes the tile back, shuffle lays the board
  // out again, reserve (with nothing in the lane) fails quietly.
  for (const char* power : {"[Undo Power]", "[Shuffle Power]", "[Reserve Power]"})
    walk.TapWhenShown(power, "Footer Menu");

  // The pause dialog, then play on to the goal, a triple seen leaving on the way.
  walk.TapWhenShown("[Setting]", "Footer Menu");
  walk.AnswerDialog("Paused", "12 paused");
  std::optional<Json> goal = PlayToGoal(walk, "10 triple cooked", "11 order ready");
  // A level lost by bad luck is tried again, as a person would.
  for (int tries = 1; goal && !Player::Shows(*goal, "[Goal Cleared]") && tries < 3; ++tries) {
    walk.Shoot("14 goal lost", {"Goal Screen/"});
    walk.TapWhenShown("[Play Btn]", "Goal Screen");
    goal = PlayToGoal(walk);
  }
  ASSERT_TRUE(goal && Player::Shows(*goal, "[Goal Cleared]")) << "the level was won";
  walk.Shoot("13 goal won", {"Goal Screen/"});

  // The next level, paused, and home.
  walk.TapWhenShown("[Play Btn]", "Goal Screen");
  walk.TapWhenShown("[Setting]", "Footer Menu", "Goal Screen");
  walk.AnswerDialog("Paused", "12 paused", "[Ok Other btn]");
  ASSERT_TRUE(walk.player().WaitFor([](const Json& objects) {
    return Player::Button(objects, "[Play Btn]", "Home Screen") &&
           Player::Shows(objects, "Home Screen/Level Ribbon/[Current Level]");
  }));
  walk.ExpectEveryButtonReached();
  QuitAfterTrouble(program);
}

// A level lost: the lane filled with seven pans, no three alike, on a level of four
// ingredients; then tried again and left for home.
TEST_P(ScreensWindowTest, ALevelLostWhenTheLaneIsFull) {
  ASSERT_TRUE(engine::WriteFileAtomically(settings(), R"({"porrel.current.level": 4})"));
  FakeGameServer server;
  Controlled program = Start(server);
  Walk walk(program, shots, GetParam());
  walk.TapWhenShown("[Guest Login Btn]", "Login Screen");
  walk.TapWhenShown("[Play Btn]", "Home Screen", "Login Screen");
  // The board laid out.
  ASSERT_TRUE(walk.player().WaitFor([](const Json& objects) {
    return !Player::UncoveredTiles(objects).empty() && !Player::Shows(objects, "Home Screen");
  }));
  ASSERT_TRUE(walk.player().WaitUntilSettled({"[Display Area]"}));

  std::optional<Json> goal;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!goal && std::chrono::steady_clock::now() < deadline) {
    const std::optional<Json> objects = walk.player().WaitFor([](const Json&) { return true; });
    ASSERT_TRUE(objects);
    if (Player::Button(*objects, "[Play Btn]", "Goal Screen")) {
      goal = objects;
      break;
    }
    const std::vector<Player::Tile> tiles = Player::UncoveredTiles(*objects);
    if (tiles.empty() || Player::Shows(*objects, "Goal Screen")) continue;
    // The tile whose ingredient the lane holds least, so that no three come together.
    const std::vector<std::string> lane = Player::LaneCodes(*objects);
    const Player::Tile* pick = &tiles.back();
    for (const Player::Tile& tile : tiles)
      if (std::count(lane.begin(), lane.end(), tile.code) <
          std::count(lane.begin(), lane.end(), pick->code))
        pick = &tile;
    const std::string path = pick->plate.value("path", "");
    if (!walk.Tap(pick->plate, path.substr(0, path.rfind('/')))) continue;
    walk.player().WaitFor([&](const Json& now) {
      return Player::LaneCodes(now).size() != lane.size() || Player::Shows(now, "Goal Screen");
    });
  }
  ASSERT_TRUE(goal) << "the goal screen did not show";
  EXPECT_TRUE(Player::Shows(*goal, "[Goal Failed]"));
  walk.Shoot("14 goal lost", {"Goal Screen/"});
  walk.TapWhenShown("[Play Btn]", "Goal Screen");
  // Paused and resumed, then paused and left for home.
  walk.TapWhenShown("[Setting]", "Footer Menu", "Goal Screen");
  walk.AnswerDialog("Paused", "12 paused");
  walk.TapWhenShown("[Setting]", "Footer Menu");
  walk.AnswerDialog("Paused", "12 paused", "[Ok Other btn]");
  ASSERT_TRUE(walk.player().WaitFor(
      [](const Json& objects) { return Player::Button(objects, "[Play Btn]", "Home Screen"); }));
  walk.ExpectEveryButtonReached();
  Quit(program);
}

// The troubles that stop a start: each its own start, with its dialog shot.
TEST_P(ScreensWindowTest, TheDialogsOfTroublesThatStopAStart) {
  struct Case {
    const char* shot;
    const char* title;
    Json control;
    bool brokenContent;
    const char* tap;  // the login screen's button that meets the trouble, if any
  };
  const Case cases[] = {
      {"15 maintenance at login",
       "Server under maintenance",
       {{"maintenanceLogins", 1}},
       false,
       "[Guest Login Btn]"},
      {"16 update needed",
       "Update needed",
       {{"statusConfig",
         {{"configMinClientVersions", {{"android", "99.0.0"}, {"ios", "99.0.0"}}}}}},
       false,
       nullptr},
      {"17 content error", "Content error", Json::object(), true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shot);
    FakeGameServer server;
    server.Control(c.control);
    std::vector<std::string> more;
    if (c.brokenContent) {
      const fs::path content = dataDir() / "content";
      fs::remove_all(content);
      fs::copy(SourceDir() / "content", content, fs::copy_options::recursive);
      std::ofstream(content / "base/sounds/manifests/btn.asset.json") << "{";
      more = {"--content", content.string()};
    }
    Controlled program = Start(server, more);
    Walk walk(program, shots, GetParam());
    if (c.tap) walk.TapWhenShown(c.tap, "Login Screen");
    ASSERT_TRUE(walk.player().WaitFor([&](const Json& objects) {
      for (const Json& t : Player::Under(objects, "Confirm Screen/[Screen Container]/[Title]"))
        if (t.value("text", "") == c.title) return true;
      return false;
    }));
    walk.Shoot(c.shot, {"Confirm Screen/"});
    // Its button takes the tap; what follows is the trouble's own story.
    walk.TapWhenShown("[Ok btn]", "Confirm Screen");
    walk.ExpectEveryButtonReached();
    QuitAfterTrouble(program);
  }
}

INSTANTIATE_TEST_SUITE_P(Displays, ScreensWindowTest, ::testing::ValuesIn(kDisplays),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace porrel::testing
