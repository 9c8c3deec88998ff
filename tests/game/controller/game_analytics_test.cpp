// The game core's analytics travel to the game server as real messages.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/assets/assets.h"
#include "engine/content/content.h"
#include "engine/core/file_io.h"
#include "engine/core/scene.h"
#include "game/controller/game_controller.h"
#include "localization/localizable.h"
#include "online/client/game_client.h"
#include "online/model/game_messages.h"
#include "tests/game/controller/game_scene.h"
#include "tests/online/online_test.h"

namespace {
using Porrel::GameController;
using Tovrin::Common::GameClient;
using ResponseServerStatus = com::tvk::game::model::response::ResponseServerStatus;

// Joins the in-process server of OnlineTest with a running game scene. SetUp opens the scene
// before anything connects, so a test calls LogIn first and only then triggers the analytics it
// wants to see arrive.
class GameAnalyticsTest : public porrel::testing::OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    scene.Open();
    // A fatal assertion leaves only the function it stands in, so a failed set-up has to be caught
    // here before scene.client is read.
    if (HasFatalFailure()) return;
    client = scene.client;
    Tovrin::Localizable::SetLanguage("loc_en");
  }

  // Connects, caches the server status and logs in as a guest.
  void LogIn() {
    client->StartHTTPClient(server().baseUrl());
    std::shared_ptr<GameClient::Response> status;
    // Both requests answer through callbacks while RunUntil runs. The error callbacks do nothing,
    // so a refused request shows up as the failed wait below it.
    client->DoRequestServerStatus([&](auto reply) { status = reply; }, [](const std::string&) {});
    ASSERT_TRUE(RunUntil([&] { return status != nullptr; }));
    auto reply = std::dynamic_pointer_cast<ResponseServerStatus>(status);
    ASSERT_TRUE(reply);
    client->CacheConfigServerStatus(reply->responseConfigServerStatus);
    bool loggedIn = false;
    client->DoLogin(
        "device-login-id-0002", "guest", "", [&](auto) { loggedIn = true; },
        [](const std::string&) {});
    ASSERT_TRUE(RunUntil([&] { return loggedIn; }));
  }

  // The analytics messages the server has received, as "type source".
  std::vector<std::string> AnalyticsReceived() {
    std::vector<std::string> out;
    // Requests of other kinds, such as those LogIn makes, are passed over. A kept one reads like
    // "PLAY_ATTEMPT LEVEL_1".
    for (const auto& r : server().Requests()) {
      const auto& m = r["message"];
      if (r["path"] == "/requestMessage" && m.is_object() && m.contains("requestDataType"))
        out.push_back(m["requestDataType"].get<std::string>() + " " +
                      m["requestDataSource"].get<std::string>());
    }
    return out;
  }

  porrel::testing::GameScene scene;
  GameClient* client = nullptr;
};

TEST_F(GameAnalyticsTest, ALevelStartReachesTheServerAsAMessage) {
  LogIn();
  // The scene's own controller; its first level started before the login and was not sent.
  GameController* game = GameController::Current.get();
  ASSERT_NE(game, nullptr);
  game->RestartGame();
  const std::string expected = "PLAY_ATTEMPT LEVEL_" + std::to_string(client->CurrentLevel);
  ASSERT_TRUE(RunUntil([&] { return !AnalyticsReceived().empty(); }));
  // Equality with a one-element list also proves that the level started before the login was not
  // delivered late.
  EXPECT_EQ(AnalyticsReceived(), std::vector<std::string>{expected});
  const auto last = server().Requests().back();
  EXPECT_TRUE(last["signatureValid"].get<bool>()) << last.dump();
}

}  // namespace
