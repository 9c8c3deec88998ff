// Binding and unbinding login platforms, and the push token of the logged-in player.

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "online/client/game_client.h"
#include "online/model/game_messages.h"
#include "online/player/player_controller.h"
#include "online/transport/game_http_client.h"
#include "tests/online/online_test.h"

namespace {
using engine::LogCapture;
using Tovrin::Common::GameClient;
using Tovrin::Vesko::Logic::PlayerController;
namespace request = com::tvk::game::model::request;

// Serves as the token of the guest login and, when binding, as the existing user id, because the
// guest is known to the server by this value.
const std::string kDevice = "device-login-id-0002";

// Each test begins with a guest already logged in and with an empty request list.
class GameClientAccountsTest : public porrel::testing::OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    client_ = engine::GameObject::Create("GameClient")->AddComponent<GameClient>();
    client_->StartHTTPClient(server().baseUrl());
    Outcome login;
    client_->DoLogin(kDevice, "guest", "", OnReply(login), OnError(login));
    ASSERT_TRUE(Finish(login));
    ASSERT_TRUE(client_->Player);
    // Forgets the login's own request, so that index 0 is the first request a test makes and an
    // empty list means it sent nothing.
    server().Control({{"clearRequests", true}});
  }
  Outcome Bind(const std::string& existingUserId, const std::string& existingPlatform,
               const std::string& token, const std::string& platform, const std::string& userId) {
    Outcome o;
    client_->DoBindLogin(existingUserId, existingPlatform, token, platform, userId, OnReply(o),
                         OnError(o));
    // The result is not checked here; callers see a call that never answered as an Outcome with no
    // replies.
    Finish(o);
    return o;
  }

  GameClient* client_ = nullptr;
};

TEST_F(GameClientAccountsTest, ABoundLoginBecomesTheCachedOneAndUnbindsAgain) {
  Outcome bound = Bind(kDevice, "guest", "fb-token", "fb", "fb-user");
  ASSERT_EQ(bound.replies, 1) << bound.error;
  EXPECT_TRUE(bound.reply->IsResponseSuccess());
  // A bind travels on the same path as a login. Only the message class and the extra fields about
  // the existing login tell the two apart.
  const nlohmann::json sent = server().Requests().at(0);
  EXPECT_EQ(sent["path"], "/requestLogin");
  EXPECT_EQ(sent["message"]["_class"], request::RequestBindLogin::kName);
  // Platforms are passed in lower case and sent in upper case, so "guest" goes out as "GUEST".
  EXPECT_EQ(sent["message"]["requestExistingPlatform"], "GUEST");
  EXPECT_EQ(sent["message"]["requestLoginPlatform"], "FB");
  EXPECT_EQ(sent["message"]["requestLoginAccessToken"], "fb-token");
  EXPECT_TRUE(sent["signatureValid"]);
  EXPECT_EQ(client_->Player->model()->playerLoginPlatforms,
            (std::vector<std::string>{"GUEST", "FB"}));
  // The cast is the actual check: it gives null for the plain login request cached by SetUp, so a
  // result shows that the bind request has taken its place.
  auto cached = std::dynamic_pointer_cast<request::RequestBindLogin>(client_->_cachedRequestLogin);
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->requestLoginUserID, "fb-user");

  // Messages now carry the bound login, which the server knows.
  Outcome analytic;
  client_->DoSendAnalytic("LEVEL_START", "LEVEL_1", OnReply(analytic), OnError(analytic));
  ASSERT_TRUE(Finish(analytic));
  EXPECT_TRUE(analytic.reply->IsResponseSuccess());

  Outcome unbound;
  client_->DoUnbindLogin("fb-token", "fb", "fb-user", OnReply(unbound), OnError(unbound));
  ASSERT_TRUE(Finish(unbound));
  ASSERT_EQ(unbound.replies, 1);
  EXPECT_EQ(unbound.reply->_class, com::tvk::game::model::response::kResponseUnbindLogin);
  EXPECT_TRUE(unbound.reply->IsResponseSuccess());
  // Taken from the back of the list because the bind and the analytic message were sent before it.
  EXPECT_EQ(server().Requests().back()["message"]["_class"], request::RequestUnbindLogin::kName);

  Outcome invalid;
  // An unknown platform is reported within the call, so there is nothing to wait for. DoBindLogin
  // treats the same mistake differently and calls nothing back.
  client_->DoUnbindLogin("t", "google", "u", OnReply(invalid), OnError(invalid));
  EXPECT_EQ(invalid.error, "Invalid login platform!");
}

TEST_F(GameClientAccountsTest, ARefusedBindKeepsTheLoginThatWorks) {
  // Keeps the shared pointer itself, so the comparisons below demand the very same request object
  // and not merely an equal one.
  auto before = client_->_cachedRequestLogin;
  Outcome refused = Bind("nobody", "guest", "fb-token", "fb", "fb-user");
  // A refusal by the server is still a reply and arrives through the reply callback with its
  // status. Only a failed transport, as below, ends in the error callback. Neither may replace the
  // cached login, which later messages depend on.
  ASSERT_EQ(refused.replies, 1);
  EXPECT_EQ(refused.reply->responseStatus, "ERR_PLAYER_NOT_FOUND");
  EXPECT_EQ(client_->_cachedRequestLogin, before);

  server().Control({{"fail500", 3}});
  Outcome failed = Bind(kDevice, "guest", "fb-token", "fb", "fb-user");
  EXPECT_EQ(failed.error, "ERR_HTTP_ERROR");
  EXPECT_EQ(client_->_cachedRequestLogin, before);
}

TEST_F(GameClientAccountsTest, ABindWithSomethingMissingDoesNothing) {
  struct Case {
    std::string existingUserId, existingPlatform, token, platform;
  };
  // Each row spoils one argument: four leave one empty and the last names an unknown platform. The
  // user id is "u" throughout, so it cannot be the cause.
  const std::vector<Case> cases = {
      {"", "guest", "t", "fb"},    {kDevice, "", "t", "fb"},          {kDevice, "guest", "", "fb"},
      {kDevice, "guest", "t", ""}, {kDevice, "guest", "t", "google"},
  };
  for (const Case& c : cases) {
    Outcome o;
    client_->DoBindLogin(c.existingUserId, c.existingPlatform, c.token, c.platform, "u", OnReply(o),
                         OnError(o));
    // Finish would wait for an answer that never comes. Settling first gives a late callback or
    // request the chance to show up before the counts are read.
    Settle();
    EXPECT_EQ(o.calls(), 0) << c.existingUserId << "/" << c.existingPlatform << "/" << c.token
                            << "/" << c.platform;
  }
  // Checked once after the loop, since none of the cases may have sent anything.
  EXPECT_TRUE(server().Requests().empty());
}

TEST_F(GameClientAccountsTest, ThePushTokenReachesTheServerAndItsReplyUpdatesThePlayer) {
  int updates = 0;
  // Counts update events for the whole test, so the later checks for 1 mean that no further update
  // came.
  client_->Player->OnPlayerUpdateEvent().Add([&] { ++updates; });
  LogCapture log;
  Outcome sent;
  client_->Player->RequestSetFCMToken("push-token-1", OnReply(sent), OnError(sent));
  ASSERT_TRUE(Finish(sent));
  ASSERT_EQ(sent.replies, 1) << sent.error;
  EXPECT_EQ(sent.reply->_class,
            com::tvk::porrel::game::model::response::ResponseSetFCMToken::kName);
  const nlohmann::json request = server().Requests().back();
  // Player messages use a path of their own, apart from the one for logins and binds.
  EXPECT_EQ(request["path"], "/requestMessage");
  EXPECT_EQ(request["message"]["requestPlayerFCMToken"], "push-token-1");
  EXPECT_EQ(log.Count("ResponseSetFCMToken Success!"), 1u);
  EXPECT_EQ(updates, 1);

  // Overrides the status with null. The reply still reaches the caller, but since it does not say
  // success the player is not updated.
  server().Control({{"replyFields", {{"/requestMessage", {{"responseStatus", nullptr}}}}}});
  Outcome noStatus;
  client_->Player->RequestSetFCMToken("push-token-2", OnReply(noStatus), OnError(noStatus));
  ASSERT_TRUE(Finish(noStatus));
  EXPECT_EQ(noStatus.replies, 1);
  EXPECT_EQ(updates, 1) << "a reply without status changes nothing";

  server().Control({{"fail500", 3}});
  Outcome failed;
  client_->Player->RequestSetFCMToken("push-token-3", OnReply(failed), OnError(failed));
  ASSERT_TRUE(Finish(failed));
  // The failure is reported twice, to the caller's error callback and in the log, both with the
  // same code.
  EXPECT_EQ(failed.error, "ERR_HTTP_ERROR");
  EXPECT_EQ(log.Count("RequestSetFCMToken failed: ERR_HTTP_ERROR"), 1u);

  Outcome noHost;
  // A mock has no game client to send through, so the error comes back within the call and no
  // waiting is needed.
  PlayerController::CreateMock()->RequestSetFCMToken("t", OnReply(noHost), OnError(noHost));
  EXPECT_EQ(noHost.errors, 1) << "a controller without its game client";
}

// Being initialized and having a model are separate things: a mock reports Initialized while
// model() is null, so code that is handed one must still check the model. InitializeMock ignores
// its argument, and it takes UpdateController to set a model.
TEST(PlayerControllerMock, IsInitializedWithoutAModel) {
  auto model = std::make_shared<com::tvk::porrel::game::model::Player>("p1");
  auto mock = PlayerController::CreateMock();
  EXPECT_TRUE(mock->Initialized);
  EXPECT_EQ(mock->model(), nullptr);
  mock->InitializeMock(model);
  EXPECT_EQ(mock->model(), nullptr) << "the given model is not kept";
  mock->UpdateController(model);
  EXPECT_EQ(mock->model(), model) << "initialized, so it can be updated";
}

}  // namespace
