// Every way out of trouble that a player can meet in the start-up and the game: the program as
// its own process, headless, against the local fake game server, whose controls bring on each
// trouble; each row plays on to the home screen or a level.
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/file_io.h"
#include "tests/app/player.h"
#include "tests/app/porrel_process.h"
#include "tests/support/game_server.h"

namespace {
namespace fs = std::filesystem;
using porrel::testing::Controlled;
using porrel::testing::Player;
using Json = Controlled::Json;

// The game server's own address: the server list names it, so that it can stop listening
// while the list's address (the control one) answers on.
constexpr const char* kGameHost = "127.0.0.2";
// The board this seed deals for level 1 is won by a careful player (see the play test).
constexpr const char* kSeed = "2";

class TroubleTest;
struct Trouble {
  const char* name;
  void (TroubleTest::*play)();
};
void PrintTo(const Trouble& trouble, std::ostream* out) { *out << trouble.name; }

class TroubleTest : public porrel::testing::PorrelTest,
                    public ::testing::WithParamInterface<Trouble> {
 public:
  // The rows.
  void NoServerThenRetry();
  void MaintenanceAtTheStatusCheck();
  void MaintenanceAtTheLogin();
  void AnOutdatedClient();
  void AContentErrorThenRetryOnceMended();
  void AFailedLogin();
  void TheServerStoppingDuringALevel();

 protected:
  static void SetUpTestSuite() {
    server_ =
        std::make_unique<porrel::testing::FakeGameServer>(std::vector<std::string>{kGameHost});
  }
  static void TearDownTestSuite() { server_.reset(); }
  void SetUp() override {
    PorrelTest::SetUp();
    server().Control({{"reset", true}});
    server().Control({{"serverList", {{"ips", {kGameHost}}}}});
  }
  static porrel::testing::FakeGameServer& server() { return *server_; }

  // The program, headless, with its information lines, from this content.
  void StartProgram(const fs::path& content = porrel::testing::SourceDir() / "content") {
    program_.emplace(StartControlled({"--headless", "--verbose", "--frames", "36000", "--seed",
                                      kSeed, "--content", content.string(), "--server",
                                      server().baseUrl(), "--settings", settings()}));
    player_.emplace(*program_);
  }
  // Ends the program as a person does; the troubles leave their error lines in the log.
  void EndProgram() {
    Quit(*program_, true);
    player_.reset();
    program_.reset();
  }
  Player& player() { return *player_; }

  static std::string TextOf(const Json& objects, const std::string& part) {
    const std::vector<Json> found = Player::Under(objects, part);
    return found.empty() ? "<none>" : found.front().value("text", "<no text>");
  }
  // The dialog with that title once its button can be tapped; its objects, or none.
  std::optional<Json> WaitForDialog(const std::string& title) {
    return player().WaitFor([&](const Json& objects) {
      return TextOf(objects, "Confirm Screen/[Screen Container]/[Title]") == title &&
             Player::Button(objects, "[Ok btn]", "Confirm Screen");
    });
  }
  // Taps the dialog's button, which the player sees labelled so.
  void TapDialogButton(const std::string& label) {
    const std::optional<Json> shown = player().WaitFor([](const Json& objects) {
      return Player::Button(objects, "[Ok btn]", "Confirm Screen") != nullptr;
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(TextOf(*shown, "Confirm Screen/[Screen Container]/Buttons/[Ok btn]/[Ok label]"),
              label);
    ASSERT_TRUE(player().TapWhenShown("[Ok btn]", "Confirm Screen", ""));
  }
  static size_t RequestsTo(const std::string& path) {
    size_t count = 0;
    for (const Json& request : server().Requests()) count += request["path"] == path;
    return count;
  }
  // Until the server has had more requests to the path than `before`, frame by frame.
  bool WaitForRequests(const std::string& path, size_t before) {
    return player().WaitFor([&](const Json&) { return RequestsTo(path) > before; }).has_value();
  }
  // The home screen after a guest login, at level 1.
  void LogInToHome() {
    const std::optional<Json> home = player().LogInAsGuest();
    ASSERT_TRUE(home);
    EXPECT_EQ(TextOf(*home, "Home Screen/Level Ribbon/[Current Level]"), "Level 1");
  }
  // How many lines of the program's log hold the text.
  size_t LinesSaying(const std::string& text) const {
    porrel::testing::Outcome log;
    log.err = engine::ReadFileBytes(err()).value_or("");
    size_t count = 0;
    for (const std::string& line : log.errLines()) count += line.find(text) != std::string::npos;
    return count;
  }

 private:
  static inline std::unique_ptr<porrel::testing::FakeGameServer> server_;
  std::optional<Controlled> program_;
  std::optional<Player> player_;
};

TEST_P(TroubleTest, PlaysOnToHomeOrALevel) { (this->*GetParam().play)(); }

// Nothing answers at the game server's address: "No connection", and Retry asks again; once the
// server is up, Retry finds it.
void TroubleTest::NoServerThenRetry() {
  server().Control({{"heartbeats", {{kGameHost, "refuse"}}}});
  StartProgram();
  ASSERT_TRUE(WaitForDialog("No connection"));
  const size_t lists = RequestsTo("/serverList");
  TapDialogButton("Retry");
  ASSERT_TRUE(WaitForRequests("/serverList", lists)) << "Retry searches again";
  ASSERT_TRUE(WaitForDialog("No connection")) << "and, the server still down, says so again";

  server().Control({{"heartbeats", nlohmann::json::object()}});
  TapDialogButton("Retry");
  LogInToHome();
  EndProgram();
}

// The status check answers maintenance: the dialog's Retry checks again until it is over.
void TroubleTest::MaintenanceAtTheStatusCheck() {
  server().Control(
      {{"replyFields", {{"/requestServerStatus", {{"responseServerMaintenance", true}}}}}});
  StartProgram();
  ASSERT_TRUE(WaitForDialog("Server under maintenance"));
  const size_t checks = RequestsTo("/requestServerStatus");
  TapDialogButton("Retry");
  ASSERT_TRUE(WaitForRequests("/requestServerStatus", checks));
  ASSERT_TRUE(WaitForDialog("Server under maintenance"));

  server().Control({{"replyFields", nlohmann::json::object()}});
  TapDialogButton("Retry");
  LogInToHome();
  EndProgram();
}

// The login answers maintenance: its dialog's OK loads the splash scene again, and the whole
// start-up runs once more, to the home screen.
void TroubleTest::MaintenanceAtTheLogin() {
  server().Control({{"maintenanceLogins", 1}});
  StartProgram();
  ASSERT_TRUE(player().TapWhenShown("[Guest Login Btn]", "Login Screen", ""));
  ASSERT_TRUE(WaitForDialog("Server under maintenance"));
  const size_t lists = RequestsTo("/serverList");
  TapDialogButton("OK");
  ASSERT_TRUE(player().WaitFor([](const Json& objects) {
    return objects.value("scene", "") == "Splash Scene" && Player::Shows(objects, "Splash Screen");
  })) << "the splash screen again";
  LogInToHome();
  EXPECT_EQ(RequestsTo("/serverList"), lists + 1) << "the start-up ran again";
  EXPECT_EQ(RequestsTo("/requestLogin"), 2u);
  EndProgram();
}

// A client older than the server's minimum: Update opens the store, and the dialog stays for
// the next tap, which opens it again. The updated client (the server's minimum met) then
// starts to the home screen.
void TroubleTest::AnOutdatedClient() {
  server().Control({{"statusConfig",
                     {{"configMinClientVersions", {{"android", "99.0.0"}, {"ios", "99.0.0"}}}}}});
  StartProgram();
  ASSERT_TRUE(WaitForDialog("Update needed"));
  for (size_t taps = 1; taps <= 2; ++taps) {
    SCOPED_TRACE(taps);
    TapDialogButton("Update");
    ASSERT_TRUE(player().WaitFor([&](const Json&) {
      return LinesSaying("Address to open: market://details?id=") == taps;
    })) << "the store opens";
    const std::optional<Json> after = player().WaitUntilSettled({"Confirm Screen"});
    ASSERT_TRUE(after);
    EXPECT_EQ(TextOf(*after, "Confirm Screen/[Screen Container]/[Title]"), "Update needed");
    EXPECT_TRUE(Player::Button(*after, "[Ok btn]", "Confirm Screen")) << "the dialog stays";
  }
  EndProgram();

  server().Control({{"statusConfig", nlohmann::json::object()}});
  StartProgram();
  LogInToHome();
  EndProgram();
}

// A broken sound manifest in a copy of the content: "Content error" with what went wrong, and
// once the file is mended, Retry runs the start-up again from the splash screen (the texts,
// loaded already, load once more) to the home screen.
void TroubleTest::AContentErrorThenRetryOnceMended() {
  const fs::path source = porrel::testing::SourceDir() / "content";
  const fs::path content = dataDir() / "content";
  fs::copy(source, content, fs::copy_options::recursive);
  const fs::path manifest = content / "base/sounds/manifests/btn.asset.json";
  const std::optional<std::string> sound = engine::ReadFileBytes(manifest);
  ASSERT_TRUE(sound);
  std::ofstream(manifest, std::ios::trunc) << "{\"type\": ";
  StartProgram(content);
  const std::optional<Json> error = WaitForDialog("Content error");
  ASSERT_TRUE(error);
  EXPECT_NE(TextOf(*error, "Confirm Screen/[Screen Container]/[Message]"), "")
      << "the dialog says what went wrong";

  ASSERT_TRUE(engine::WriteFileAtomically(manifest, *sound));
  const size_t lists = RequestsTo("/serverList");
  TapDialogButton("Retry");
  LogInToHome();
  EXPECT_EQ(RequestsTo("/serverList"), lists + 1) << "from the splash screen on";
  EndProgram();
}

// The server refuses the login: "Login failed", and Retry leads back to the login screen.
void TroubleTest::AFailedLogin() {
  server().Control(
      {{"replyFields", {{"/requestLogin", {{"responseStatus", "ERR_AUTHENTICATION_FAILED"}}}}}});
  StartProgram();
  ASSERT_TRUE(player().TapWhenShown("[Guest Login Btn]", "Login Screen", ""));
  ASSERT_TRUE(WaitForDialog("Login failed"));
  server().Control({{"replyFields", nlohmann::json::object()}});
  TapDialogButton("Retry");
  LogInToHome();
  EXPECT_EQ(RequestsTo("/requestLogin"), 2u);
  EndProgram();
}

// The game server stops while level 1 is played and comes back before the next: the level
// plays on to its goal screen without it, and the next level's report reaches it.
void TroubleTest::TheServerStoppingDuringALevel() {
  StartProgram();
  LogInToHome();
  ASSERT_TRUE(player().TapWhenShown("[Play Btn]", "Home Screen", "Login Screen"));
  ASSERT_TRUE(player().WaitFor([](const Json& objects) {
    return objects.value("scene", "") == "Game Scene" &&
           Player::Shows(objects, "Plate Container/[Plate]") &&
           Player::Button(objects, "[Setting]", "Footer Menu");
  }));
  ASSERT_TRUE(WaitForRequests("/requestMessage", 0)) << "level 1's start is reported";
  server().Control({{"heartbeats", {{kGameHost, "refuse"}}}});
  const size_t messages = RequestsTo("/requestMessage");

  const std::optional<Json> goal = player().PlayToTheGoalScreen();
  ASSERT_TRUE(goal);
  EXPECT_TRUE(Player::Shows(*goal, "Goal Screen/Panel/[Goal Cleared]")) << "level 1 is won";
  EXPECT_FALSE(Player::Shows(*goal, "Confirm Screen")) << "no dialog for a lost report";
  EXPECT_EQ(RequestsTo("/requestMessage"), messages) << "nothing reached the stopped server";

  server().Control({{"heartbeats", nlohmann::json::object()}});
  ASSERT_TRUE(player().TapWhenShown("[Play Btn]", "Goal Screen", ""));
  ASSERT_TRUE(player().WaitFor([](const Json& objects) {
    return !Player::Shows(objects, "Goal Screen") &&
           TextOf(objects, "Header Menu/[Level]") == "Level 2";
  }));
  ASSERT_TRUE(player().WaitFor([](const Json&) {
    for (const Json& request : server().Requests())
      if (request["path"] == "/requestMessage" &&
          request["message"].value("requestDataSource", "") == "LEVEL_2")
        return true;
    return false;
  })) << "the next level's start reaches the server again";
  EndProgram();
}

const Trouble kTroubles[] = {
    {"NoServerThenRetry", &TroubleTest::NoServerThenRetry},
    {"MaintenanceAtTheStatusCheck", &TroubleTest::MaintenanceAtTheStatusCheck},
    {"MaintenanceAtTheLogin", &TroubleTest::MaintenanceAtTheLogin},
    {"AnOutdatedClient", &TroubleTest::AnOutdatedClient},
    {"AContentErrorThenRetryOnceMended", &TroubleTest::AContentErrorThenRetryOnceMended},
    {"AFailedLogin", &TroubleTest::AFailedLogin},
    {"TheServerStoppingDuringALevel", &TroubleTest::TheServerStoppingDuringALevel},
};
// CTest names each row by its printed value: ".../PlaysOnToHomeOrALevel/NoServerThenRetry".
INSTANTIATE_TEST_SUITE_P(EveryTrouble, TroubleTest, ::testing::ValuesIn(kTroubles));

}  // namespace
