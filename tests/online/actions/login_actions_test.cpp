#include "online/actions/login_actions.h"

#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "online/client/game_client.h"
#include "tests/online/online_test.h"
#include "tests/support/one_action_graph.h"

namespace {
using porrel::testing::OneActionGraph;
using Tovrin::Common::GameClient;

const nlohmann::json kLoginEvents = {{"onSuccess", "In"}, {"onFail", "Out"}};

class LoginActionsTest : public porrel::testing::OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    client_ = engine::GameObject::Create("GameClient")->AddComponent<GameClient>();
    client_->StartHTTPClient(server().baseUrl());
  }
  // The state the login's graph ends in.
  std::string Login(const std::string& token, const std::string& vendor,
                    const std::string& userId = "") {
    Start(token, vendor, userId);
    RunUntil([&] { return graph_->state() != "Run"; });
    return graph_->state();
  }
  void Start(const std::string& token, const std::string& vendor, const std::string& userId = "") {
    graph_ = std::make_unique<OneActionGraph>(
        "Tovrin.Common.Actions.RequestLogin",
        nlohmann::json{{"loginToken", token}, {"loginVendor", vendor}, {"loginUserId", userId}},
        kLoginEvents);
  }

  GameClient* client_ = nullptr;
  std::unique_ptr<OneActionGraph> graph_;
};

TEST_F(LoginActionsTest, ALoginSucceedsOrFailsByItsReply) {
  EXPECT_EQ(Login("device-1", "guest"), "In");
  ASSERT_TRUE(client_->Player);
  client_->_cachedRequestLogin.reset();  // else the first login is sent again
  EXPECT_EQ(Login("fb-token", "fb", ""), "Out") << "the server refuses a login without user id";

  server().Control(
      {{"replyFields", {{"/requestLogin", {{"responseStatus", "ERR_PLAYER_BANNED"}}}}}});
  client_->_cachedRequestLogin.reset();
  EXPECT_EQ(Login("device-2", "guest"), "Out");
}

TEST_F(LoginActionsTest, ErrorsFailAndMaintenanceSendsNothing) {
  EXPECT_EQ(Login("", "guest"), "Out") << "an empty token";
  EXPECT_EQ(Login("t", "google"), "Out") << "an unknown platform";
  // Both refusals above are decided on the client, before a request is made.
  EXPECT_TRUE(server().Requests().empty()) << "nothing was sent";

  server().Control({{"fail500", 3}});
  EXPECT_EQ(Login("device-1", "guest"), "Out");

  int maintenance = 0;
  client_->openServerMaintenanceScreen = [&] { ++maintenance; };
  server().Control(
      {{"replyFields", {{"/requestLogin", {{"responseStatus", "ERR_SERVER_MAINTENANCE"}}}}}});
  // Started without Login, which would wait for the graph to leave "Run"; under maintenance it
  // stays there and only the screen callback fires.
  Start("device-1", "guest");
  ASSERT_TRUE(RunUntil([&] { return maintenance == 1; }));
  // The state is checked after this and not at once, so that an event arriving behind the callback
  // would still be noticed.
  Settle();
  EXPECT_EQ(graph_->state(), "Run") << "no event";

  // client_ dangles from here on and must not be used again in this test.
  engine::Destroy(client_->gameObject());
  Frames(1);
  EXPECT_EQ(Login("device-1", "guest"), "Out") << "no game client";
}

TEST_F(LoginActionsTest, DeviceLoginIdIsTheDeviceOrANewGuid) {
  const nlohmann::json variables = {{{"name", "id"}, {"type", "String"}}};
  OneActionGraph device("Tovrin.Common.Actions.GenerateDeviceLoginId",
                        {{"deviceId", {{"var", "id"}}}}, nlohmann::json::object(), variables);
  OneActionGraph random("Tovrin.Common.Actions.GenerateDeviceLoginId",
                        {{"deviceId", {{"var", "id"}}}, {"random", true}}, nlohmann::json::object(),
                        variables);
  Frames(1);
  EXPECT_EQ(device.String("id"), engine::Device::uniqueIdentifier());
  const std::string guid = random.String("id");
  // The usual text form of a GUID has 32 hex digits and 4 hyphens, 36 characters in all.
  EXPECT_EQ(guid.size(), 36u);
  EXPECT_NE(guid, engine::Device::uniqueIdentifier());
}

}  // namespace
