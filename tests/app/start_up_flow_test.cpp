// The sample content's start-up, in-process: "Splash Scene" and its flow graph against the
// fake game server, from the splash screen to the home screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/start_up_settings.h"
#include "engine/content/content.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/settings.h"
#include "localization/localizable.h"
#include "online/client/game_client.h"
#include "screens/confirm/notification_screen_controller.h"
#include "screens/home/home_screen_controller.h"
#include "screens/login/login_screen_controller.h"
#include "screens/splash/splash_screen_controller.h"
#include "tests/screens/screens_fixture.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/game_server.h"

namespace {
using porrel::testing::FakeGameServer;
using porrel::testing::TapObject;
using porrel::testing::TextOf;
using Tovrin::Common::UI::LoginScreenController;
using Tovrin::Common::UI::NotificationScreenController;

class StartUpFlowTest : public porrel::testing::EngineTest {
 protected:
  static void SetUpTestSuite() { server_ = std::make_unique<FakeGameServer>(); }
  static void TearDownTestSuite() { server_.reset(); }
  void SetUp() override {
    EngineTest::SetUp();
    // Clears what an earlier test left on the shared server, such as a login fault not yet used
    // up; the exact request counts below rely on it too.
    server().Control({{"reset", true}});
  }
  static FakeGameServer& server() { return *server_; }

  // The program's start-up against the fake server, or the one given.
  static void Start(const std::string& serverUrl = server().baseUrl()) {
    engine::Settings::SetString(porrel::app::kServerUrlKey, serverUrl);
    porrel::app::SetStartUpGlobals();
    ASSERT_TRUE(engine::Content::Initialize(porrel::testing::SourceDir() / "content"));
    ASSERT_TRUE(engine::SceneManager::LoadScene("Splash Scene"));
  }
  template <class Screen>
  static Screen* WaitForScreen() {
    EXPECT_TRUE(RunUntil([] { return Screen::Current() && Screen::Current()->Started(); }))
        << Screen::SCREEN_NAME << " did not open";
    return Screen::Current();
  }
  // The dialog that the start-up opens, as "title: message".
  static std::string Dialog() {
    NotificationScreenController* dialog = WaitForScreen<NotificationScreenController>();
    if (!dialog) return "<none>";
    return TextOf((*dialog)["[Title]"]) + ": " + TextOf((*dialog)["[Message]"]);
  }
  // The label of the open dialog's button.
  static std::string DialogButton() {
    NotificationScreenController* dialog = NotificationScreenController::Current();
    return dialog ? TextOf((*dialog)["[Ok label]"]) : "<none>";
  }
  // Taps the dialog's button once its opening zoom is over and waits until the dialog has
  // gone, as a player would before tapping what lies under it.
  static bool Accept() {
    auto opened = [] {
      NotificationScreenController* dialog = NotificationScreenController::Current();
      return dialog && dialog->state() == UIToolKit::UIScreenState::Appeared;
    };
    if (!FramesUntil(opened)) return false;
    NotificationScreenController* dialog = NotificationScreenController::Current();
    return TapObject((*dialog)["[Ok btn]"]) &&
           FramesUntil([] { return NotificationScreenController::Current() == nullptr; });
  }
  static HomeScreenController* LogInAsGuest() {
    LoginScreenController* login = WaitForScreen<LoginScreenController>();
    if (!login) return nullptr;
    EXPECT_TRUE(TapObject((*login)["[Guest Login Btn]"]));
    return WaitForScreen<HomeScreenController>();
  }
  // The language that the server's player model took from the login.
  static std::string PlayerLanguage() {
    const Tovrin::Common::GameClient* client = Tovrin::Common::GameClient::Current.get();
    if (!client || !client->Player || !client->Player->model()) return "<no player>";
    return client->Player->model()->playerLanguage.value_or("<none>");
  }
  static size_t RequestsTo(const std::string& path) {
    size_t count = 0;
    for (const auto& request : server().Requests()) count += request["path"] == path;
    return count;
  }

 private:
  static inline std::unique_ptr<FakeGameServer> server_;
};

TEST_F(StartUpFlowTest, FromTheSplashScreenThroughAGuestLoginToTheHomeScreen) {
  Start(server().baseUrl() + "/");
  HomeScreenController* home = LogInAsGuest();
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(TextOf((*home)["[Current Level]"]), "Level 1");
  EXPECT_EQ(Tovrin::Localizable::Language, "loc_en");
  EXPECT_TRUE(FramesUntil([] { return LoginScreenController::Current() == nullptr; }))
      << "the login screen closes";

  // The order the data needs: the server list, a probe, the status, then the login.
  std::vector<std::string> paths;
  for (const auto& request : server().Requests()) paths.push_back(request["path"]);
  EXPECT_EQ(paths, (std::vector<std::string>{"/serverList", "/heartbeat", "/requestServerStatus",
                                             "/requestLogin"}));
  EXPECT_EQ(server().Requests().back()["message"]["requestLoginPlatform"], "GUEST");
  EXPECT_EQ(PlayerLanguage(), "loc_en") << "the login sends the language set before it";
}

TEST_F(StartUpFlowTest, TheLanguageSettingShowsTheHomeScreenInChinese) {
  engine::Settings::SetString(porrel::app::kLanguageKey, "loc_cn");
  Start();
  HomeScreenController* home = LogInAsGuest();
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(TextOf((*home)["[Current Level]"]), "第1关");
  EXPECT_EQ(Tovrin::Localizable::Language, "loc_cn");
  EXPECT_EQ(PlayerLanguage(), "loc_cn");
}

// Each trouble of the start-up shows its dialog; once the trouble is gone its button goes on.
TEST_F(StartUpFlowTest, TroublesShowADialogAndItsButtonTriesAgain) {
  struct Case {
    const char* name;
    nlohmann::json control;
    const char* dialog;
  };
  const Case cases[] = {
      {"no live server",
       {{"heartbeatStatus", 503}, {"serverList", {{"ips", {"127.0.0.1"}}}}},
       "No connection: The game server cannot be reached. Check the connection and try again."},
      {"maintenance",
       {{"replyFields", {{"/requestServerStatus", {{"responseServerMaintenance", true}}}}},
        {"statusConfig", {{"configLocMaintenanceMessage", {{"loc_en", "Back at noon"}}}}}},
       "Server under maintenance: Back at noon"},
      {"an old client",
       {{"statusConfig", {{"configMinClientVersions", {{"android", "9.0.0"}, {"ios", "9.0.0"}}}}}},
       "Update needed: This version of the game is too old for the server. Please update it."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives each case a fresh engine. The calls stay balanced: the first TearDown matches the
    // framework's own SetUp, and the last SetUp its final TearDown. SetUp resets the server, so
    // the case's faults must follow it.
    TearDown();
    SetUp();
    server().Control(c.control);
    Start();
    EXPECT_EQ(Dialog(), c.dialog);
    // The start-up has to stop at the dialog, before any login is sent.
    EXPECT_EQ(RequestsTo("/requestLogin"), 0u);
    if (std::string(c.name) == "an old client") continue;  // the store opens; nothing changes
    // The fault goes before the button is tapped, because the tap starts the next attempt.
    server().Control({{"reset", true}});
    EXPECT_TRUE(Accept());
    EXPECT_NE(LogInAsGuest(), nullptr);
  }
}

// Frame by frame, as each is drawn: the home screen after the guest login is filled in from the
// first frame it shows in.
TEST_F(StartUpFlowTest, TheHomeScreenShowsFilledInFromItsFirstFrame) {
  porrel::testing::FrameWatch watch;
  Start();
  ASSERT_NE(LogInAsGuest(), nullptr);
  Frames(2);
  EXPECT_GT(watch.framesShowing("Home Screen"), 0);
  EXPECT_EQ(watch.faults(), std::vector<std::string>{});
}

// The start-up's own texts come from the texts once they are loaded: the first "No connection"
// comes before them, in English whatever the language; a maintenance answer to the login starts
// the whole start-up again, and the same trouble then shows in Chinese, over a Chinese splash.
TEST_F(StartUpFlowTest, ATroubleDialogIsEnglishBeforeTheTextsAreLoadedAndChineseAfter) {
  const nlohmann::json noLiveServer = {{"heartbeatStatus", 503},
                                       {"serverList", {{"ips", {"127.0.0.1"}}}}};
  const auto splashMessage = [] {
    const auto* splash = Tovrin::Vesko::UI::SplashScreenController::Current();
    return splash ? splash->option.message : "<no splash screen>";
  };
  engine::Settings::SetString(porrel::app::kLanguageKey, "loc_cn");
  server().Control(noLiveServer);
  Start();
  EXPECT_EQ(
      Dialog(),
      "No connection: The game server cannot be reached. Check the connection and try again.");
  EXPECT_EQ(DialogButton(), "Retry");
  EXPECT_EQ(splashMessage(), "Finding a server");

  server().Control({{"reset", true}});
  server().Control({{"maintenanceLogins", 1}});
  ASSERT_TRUE(Accept());
  LoginScreenController* login = WaitForScreen<LoginScreenController>();
  ASSERT_NE(login, nullptr);
  EXPECT_TRUE(TapObject((*login)["[Guest Login Btn]"]));
  EXPECT_EQ(Dialog(), "服务器维护中: 服务器维护中，请稍后再试。");
  server().Control(noLiveServer);
  ASSERT_TRUE(Accept());
  EXPECT_EQ(Dialog(), "无法连接: 无法连接到游戏服务器。请检查网络连接后重试。");
  EXPECT_EQ(DialogButton(), "重试");
  EXPECT_EQ(splashMessage(), "正在寻找服务器");
}

TEST_F(StartUpFlowTest, ALoginThatFailsShowsADialogAndReturnsToTheLoginScreen) {
  // The fault is tied to the login path, so the earlier requests succeed and the login screen can
  // open.
  server().Control({{"fail500", 10}, {"faultPath", "/requestLogin"}});
  Start();
  LoginScreenController* login = WaitForScreen<LoginScreenController>();
  ASSERT_NE(login, nullptr);
  EXPECT_TRUE(TapObject((*login)["[Guest Login Btn]"]));
  EXPECT_EQ(Dialog(), "Login failed: Logging in did not succeed.");
  server().Control({{"reset", true}});
  EXPECT_TRUE(Accept());
  EXPECT_NE(LogInAsGuest(), nullptr);
}

TEST_F(StartUpFlowTest, ALoginProviderThatThisBuildLacksSendsThePlayerBackToTheLoginScreen) {
  Start();
  LoginScreenController* login = WaitForScreen<LoginScreenController>();
  ASSERT_NE(login, nullptr);
  EXPECT_TRUE(TapObject((*login)["[Fb Login Btn]"]));
  EXPECT_EQ(Dialog(),
            "Not available: This way of logging in is not available here. Play as a guest.");
  EXPECT_TRUE(Accept());
  EXPECT_NE(LogInAsGuest(), nullptr);
  // Nothing resets the server during this test, so the single request is the guest login's; the
  // provider's button sent none.
  EXPECT_EQ(RequestsTo("/requestLogin"), 1u);
}

}  // namespace
