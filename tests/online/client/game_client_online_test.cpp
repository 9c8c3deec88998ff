#include "online/client/game_client.h"

#include <gtest/gtest.h>

#include "engine/content/data_asset.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "foundation/codec/codec_util.h"
#include "localization/localizable.h"
#include "online/discovery/server_environment.h"
#include "online/model/game_messages.h"
#include "online/player/player_controller.h"
#include "online/transport/game_http_client.h"
#include "online/transport/game_socket_io_client.h"
#include "online/transport/online_log.h"
#include "tests/online/online_test.h"
#include "tests/support/socket_peer.h"

namespace {
using engine::LogCapture;
using Tovrin::CodecUtil;
using Tovrin::Common::GameClient;
using ResponseServerStatus = com::tvk::game::model::response::ResponseServerStatus;
using ResponseClientAnalytics = com::tvk::porrel::game::model::response::ResponseClientAnalytics;

const std::string kDeviceLoginId = "device-login-id-0001";

class GameClientOnlineTest : public porrel::testing::OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    client_ = engine::GameObject::Create("GameClient")->AddComponent<GameClient>();
    Tovrin::Localizable::SetLanguage("loc_en");
  }

  void Connect() { client_->StartHTTPClient(server().baseUrl()); }
  // Status first, so that the login carries login data.
  void CacheStatus() {
    Outcome status;
    client_->DoRequestServerStatus(OnReply(status), OnError(status));
    ASSERT_TRUE(Finish(status));
    auto reply = std::dynamic_pointer_cast<ResponseServerStatus>(status.reply);
    ASSERT_TRUE(reply);
    client_->CacheConfigServerStatus(reply->responseConfigServerStatus);
  }
  Outcome Login(const std::string& token, const std::string& platform = "guest",
                const std::string& userId = "") {
    Outcome o;
    client_->DoLogin(token, platform, userId, OnReply(o), OnError(o));
    EXPECT_TRUE(Finish(o));
    return o;
  }
  Outcome Analytic() {
    Outcome o;
    client_->DoSendAnalytic("LEVEL_START", "LEVEL_3", OnReply(o), OnError(o));
    EXPECT_TRUE(Finish(o));
    return o;
  }
  std::vector<std::string> Paths() {
    std::vector<std::string> paths;
    for (const auto& r : server().Requests()) paths.push_back(r["path"]);
    return paths;
  }

  GameClient* client_ = nullptr;
};

TEST_F(GameClientOnlineTest, GuestLoginEndToEnd) {
  Connect();
  CacheStatus();
  int loggedIn = 0;
  client_->OnLoggedInEvent.Add([&] { ++loggedIn; });
  Outcome login = Login(kDeviceLoginId);
  EXPECT_EQ(login.replies, 1);
  EXPECT_EQ(login.errors, 0);
  EXPECT_TRUE(login.reply->IsResponseSuccess());
  EXPECT_EQ(loggedIn, 1);

  const nlohmann::json sent = server().Requests().back();
  EXPECT_EQ(sent["path"], "/requestLogin");
  EXPECT_EQ(sent["signatureValid"], true);
  EXPECT_EQ(sent["message"]["requestLoginPlatform"], "GUEST");
  EXPECT_EQ(sent["message"]["requestLoginUserID"], kDeviceLoginId);
  EXPECT_EQ(sent["message"]["requestLoginAccessToken"], CodecUtil::Sha1(kDeviceLoginId));
  EXPECT_EQ(sent["message"]["requestDeviceID"], engine::Device::uniqueIdentifier());
  EXPECT_EQ(sent["message"]["requestInstallerName"], "Unknown");
  EXPECT_TRUE(sent["message"]["requestLoginData"].is_string());

  ASSERT_TRUE(client_->Player);
  ASSERT_TRUE(client_->Player->model());
  EXPECT_FALSE(client_->Player->Id.empty());
  EXPECT_EQ(client_->Player->GameClient.get(), client_);
  EXPECT_EQ(client_->Player->model()->playerLanguage, "loc_en") << "from the login data";
  EXPECT_EQ(client_->Player->model()->playerClientVersion, engine::Application::version());
}

TEST_F(GameClientOnlineTest, LoginWithoutStatusCarriesNoLoginData) {
  Connect();
  Login(kDeviceLoginId);
  EXPECT_TRUE(server().Requests().back()["message"]["requestLoginData"].is_null());
}

TEST_F(GameClientOnlineTest, SecondLoginUpdatesTheSamePlayer) {
  Connect();
  Login(kDeviceLoginId);
  auto first = client_->Player;
  int loggedIn = 0, updated = 0;
  client_->OnLoggedInEvent.Add([&] { ++loggedIn; });
  first->OnPlayerUpdateEvent().Add([&] { ++updated; });
  Login(kDeviceLoginId);
  EXPECT_EQ(client_->Player, first);
  EXPECT_EQ(loggedIn, 1);
  EXPECT_EQ(updated, 1);
}

// The first login's request is the process's: later logins send it again, whatever they are
// given, with fresh login data.
TEST_F(GameClientOnlineTest, LaterLoginsResendTheFirstRequestWithFreshLoginData) {
  Connect();
  Login(kDeviceLoginId);
  CacheStatus();
  Login("another-device", "guest");
  Login("fb-token", "fb", "fb-user");
  std::vector<nlohmann::json> logins;
  for (const auto& request : server().Requests())
    if (request["path"] == "/requestLogin") logins.push_back(request["message"]);
  ASSERT_EQ(logins.size(), 3u);
  for (const nlohmann::json& login : logins) {
    EXPECT_EQ(login["requestID"], logins[0]["requestID"]) << "the same request";
    EXPECT_EQ(login["requestLoginPlatform"], "GUEST");
    EXPECT_EQ(login["requestLoginUserID"], kDeviceLoginId);
    EXPECT_EQ(login["requestLoginAccessToken"], CodecUtil::Sha1(kDeviceLoginId));
  }
  EXPECT_TRUE(logins[0]["requestLoginData"].is_null()) << "no status was cached yet";
  EXPECT_TRUE(logins[1]["requestLoginData"].is_string()) << "refreshed for each send";
}

TEST_F(GameClientOnlineTest, BadLoginArgumentsSendNothing) {
  Connect();
  const struct {
    std::string token, platform, error;
  } cases[] = {{"", "guest", "Login Token should not be null or empty!"},
               {"tok", "GUEST", "Invalid login platform!"},
               {"tok", "twitter", "Invalid login platform!"}};
  for (const auto& c : cases) {
    Outcome o;
    client_->DoLogin(c.token, c.platform, "user", OnReply(o), OnError(o));
    Settle();
    EXPECT_EQ(o.errors, 1) << c.platform;
    EXPECT_EQ(o.replies, 0) << c.platform;
    EXPECT_EQ(o.error, c.error) << c.platform;
  }
  EXPECT_TRUE(server().Requests().empty());
  EXPECT_FALSE(client_->CachedRequestLogin());
}

TEST_F(GameClientOnlineTest, RequestsBeforeTheHttpClientReportAnError) {
  Outcome login, status, message;
  client_->DoLogin(kDeviceLoginId, "guest", "", OnReply(login), OnError(login));
  client_->DoRequestServerStatus(OnReply(status), OnError(status));
  client_->DoSendAnalytic("t", "s", OnReply(message), OnError(message));
  Settle();
  for (const Outcome* o : {&login, &status, &message}) {
    EXPECT_EQ(o->errors, 1);
    EXPECT_EQ(o->error, "Error: HTTP client is not started!");
  }
  engine::DateTime::SetUtcClock([] { return engine::DateTime(2026, 4, 5).ticks(); });
  EXPECT_EQ(client_->GetServerTime(), engine::DateTime::Now()) << "the device's time";
  engine::DateTime::SetUtcClock({});
}

TEST_F(GameClientOnlineTest, MessageCarriesTheCachedLogin) {
  Connect();
  Login(kDeviceLoginId);
  LogCapture log;
  Outcome sent = Analytic();
  EXPECT_EQ(sent.replies, 1);
  EXPECT_TRUE(std::dynamic_pointer_cast<ResponseClientAnalytics>(sent.reply));
  EXPECT_TRUE(sent.reply->IsResponseSuccess());
  EXPECT_EQ(log.Count("===== Analytic Event : LEVEL_START / LEVEL_3"), 1u);

  const nlohmann::json request = server().Requests().back();
  EXPECT_EQ(request["path"], "/requestMessage");
  EXPECT_EQ(request["signatureValid"], true);
  EXPECT_EQ(request["seed"], *client_->Player->model()->_id);
  EXPECT_EQ(request["authData"]["requestLoginUserID"], kDeviceLoginId);
  EXPECT_EQ(request["authData"]["requestID"], client_->CachedRequestLogin()->requestID);
  EXPECT_EQ(request["message"]["requestDataAmount"], 1);
}

TEST_F(GameClientOnlineTest, MessageBeforeLoginSendsNothing) {
  Connect();
  LogCapture log;
  Outcome o = Analytic();
  EXPECT_EQ(o.errors, 1);
  EXPECT_EQ(o.error, "Error: Cached Request Login is null!");
  EXPECT_EQ(log.Count("=====RequestClientAnalytics failed: Error: Cached Request Login is null!"),
            1u);
  EXPECT_TRUE(server().Requests().empty());
}

TEST_F(GameClientOnlineTest, UnauthorizedMessageLogsInOnceAndResendsOnce) {
  Connect();
  Login(kDeviceLoginId);
  server().Control({{"clearRequests", true}, {"unauthorizedOnce", true}});
  Outcome o = Analytic();
  EXPECT_EQ(o.replies, 1);
  EXPECT_EQ(o.errors, 0);
  EXPECT_TRUE(o.reply->IsResponseSuccess());
  EXPECT_EQ(Paths(),
            (std::vector<std::string>{"/requestMessage", "/requestLogin", "/requestMessage"}));
}

// The resend is the last try: its own ERR_UNAUTHORIZED goes to the success callback.
TEST_F(GameClientOnlineTest, AResendAnsweredUnauthorizedAgainIsTheReply) {
  Connect();
  Login(kDeviceLoginId);
  server().Control({{"clearRequests", true}, {"unauthorizedMessages", 2}});
  Outcome o = Analytic();
  EXPECT_EQ(o.replies, 1);
  EXPECT_EQ(o.errors, 0);
  ASSERT_TRUE(o.reply);
  EXPECT_EQ(o.reply->responseStatus, "ERR_UNAUTHORIZED");
  EXPECT_EQ(Paths(),
            (std::vector<std::string>{"/requestMessage", "/requestLogin", "/requestMessage"}))
      << "one re-login and one resend, no more";
}

TEST_F(GameClientOnlineTest, FailedReloginEndsTheMessageWithAnError) {
  Connect();
  Login(kDeviceLoginId);
  server().Control({{"clearRequests", true},
                    {"unauthorizedOnce", true},
                    {"fail500", 3},
                    {"faultPath", "/requestLogin"}});
  Outcome o = Analytic();
  EXPECT_EQ(o.calls(), 1);
  EXPECT_EQ(o.error, "ERR_HTTP_ERROR");
  EXPECT_EQ(Paths(), (std::vector<std::string>{"/requestMessage", "/requestLogin", "/requestLogin",
                                               "/requestLogin"}));
}

TEST_F(GameClientOnlineTest, UnusableLoginRepliesAreOneProcessingError) {
  using com::tvk::common::model::response::ResponsePacket;
  Connect();
  Login(kDeviceLoginId);
  auto player = client_->Player;
  const std::string playerId = player->Id;

  ResponseClientAnalytics wrongType("SUCCESS");
  com::tvk::game::model::response::ResponseLogin undated("SUCCESS");
  undated.responsePlayerData =
      com::tvk::porrel::game::model::Player(engine::serial::blank).ToData();
  for (const auto* reply :
       std::initializer_list<const GameClient::Response*>{&wrongType, &undated}) {
    server().Control({{"garbage", 1}, {"garbageBody", *ResponsePacket(*reply).ToData()}});
    int loggedIn = 0;
    auto subscription = client_->OnLoggedInEvent.Add([&] { ++loggedIn; });
    Outcome o = Login(kDeviceLoginId);
    client_->OnLoggedInEvent.Remove(subscription);
    EXPECT_EQ(o.calls(), 1) << *reply->_class;
    EXPECT_EQ(o.error, "ERR_PROCESSING_ERROR") << *reply->_class;
    EXPECT_EQ(loggedIn, 0);
    EXPECT_EQ(client_->Player, player) << "the player stays";
    EXPECT_EQ(client_->Player->Id, playerId) << "and is not touched";
  }
}

TEST_F(GameClientOnlineTest, TransportFailureOfALoginClearsTheCache) {
  Connect();
  Login(kDeviceLoginId);
  server().Control({{"fail500", 3}});
  Outcome o = Login(kDeviceLoginId);
  EXPECT_EQ(o.calls(), 1);
  EXPECT_EQ(o.error, "ERR_HTTP_ERROR");
  EXPECT_FALSE(client_->CachedRequestLogin());
  EXPECT_TRUE(client_->Player);
}

TEST_F(GameClientOnlineTest, NoSecretReachesTheLog) {
  Tovrin::Common::OnlineLog::SetVerbose(true);  // even the verbose lines
  Connect();
  CacheStatus();
  LogCapture log;
  Login(kDeviceLoginId);
  server().Control({{"unauthorizedOnce", true}});
  Analytic();
  Login("fb-secret-token", "fb", "fb-user");
  std::vector<std::string> secrets = {kDeviceLoginId, CodecUtil::Sha1(kDeviceLoginId),
                                      "fb-secret-token"};
  for (const auto& request : server().Requests())
    if (request["packet"].is_object()) secrets.push_back(request["packet"]["requestSignature"]);
  ASSERT_GT(log.entries().size(), 3u);
  EXPECT_GT(log.Count("Create player object"), 0u);
  for (const auto& entry : log.entries())
    for (const auto& secret : secrets)
      EXPECT_EQ(entry.message.find(secret), std::string::npos) << entry.message;
}

TEST_F(GameClientOnlineTest, ReplyTextsOnlyBehindTheVerboseSwitch) {
  Connect();
  LogCapture quiet;
  Login(kDeviceLoginId);
  EXPECT_EQ(quiet.Count("responsePlayerData"), 0u);
  Tovrin::Common::OnlineLog::SetVerbose(true);
  LogCapture verbose;
  Login(kDeviceLoginId);
  EXPECT_EQ(verbose.Count("responsePlayerData"), 1u);
}

// Without an address the client takes the server environment's, and talks to it.
TEST_F(GameClientOnlineTest, AStartWithoutAnAddressReachesTheEnvironmentsServer) {
  LogCapture log;
  client_->StartHTTPClient("");
  EXPECT_FALSE(client_->HTTPClient) << "no environment, no address";
  EXPECT_EQ(log.Count("No server address for the HTTP client"), 1u);
  Outcome refused;
  client_->DoRequestServerStatus(OnReply(refused), OnError(refused));
  EXPECT_EQ(refused.error, "Error: HTTP client is not started!");

  auto* environment = engine::ScriptableObject::CreateInstance<Tovrin::Common::ServerEnvironment>();
  environment->Urls = {{Tovrin::Common::EServerEnvironment::Develop, "127.0.0.1", server().port(),
                        server().port() + 1}};
  client_->StartHTTPClient("");
  ASSERT_TRUE(client_->HTTPClient);
  EXPECT_EQ(client_->HTTPClient->url, "127.0.0.1:" + std::to_string(server().port()));
  Outcome status;
  client_->DoRequestServerStatus(OnReply(status), OnError(status));
  ASSERT_TRUE(Finish(status));
  EXPECT_EQ(status.errors, 0) << status.error;
  ASSERT_TRUE(std::dynamic_pointer_cast<ResponseServerStatus>(status.reply));
  EXPECT_TRUE(status.reply->IsResponseSuccess());
  EXPECT_EQ(Paths(), std::vector<std::string>{"/requestServerStatus"});
}

TEST_F(GameClientOnlineTest, ServerAddresses) {
  client_->ConnectedServerIP = "10.0.0.2";
  EXPECT_EQ(client_->GetHttpURL(), "10.0.0.2:-1");
  client_->SetServerVariables("10.0.0.3", 8080, 8081, "", "sock.example");
  EXPECT_EQ(client_->GetHttpURL(), "10.0.0.3:8080");
  EXPECT_EQ(client_->GetSocketURL(), "sock.example");
  ASSERT_TRUE(client_->HTTPClient);
  EXPECT_EQ(client_->HTTPClient->url, "10.0.0.3:8080");
  client_->SetServerVariables("h", 1, 2, "http.example", "");
  EXPECT_EQ(client_->GetHttpURL(), "http.example");
}

// The socket client replaced from inside one of its own callbacks, as a caller that starts
// again on a failed connection would do: the old client goes and is not touched again.
TEST_F(GameClientOnlineTest, TheSocketClientCanBeStartedAgainFromItsOwnCallback) {
  int refusedPort = 0;
  {
    porrel::testing::SocketPeer gone;
    refusedPort = gone.port();
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(refusedPort);
  struct Restarter : GameSocketIOClient::Listener {
    GameClient* client = nullptr;
    std::string url;
    int errors = 0;
    void OnConnectError() override {
      ++errors;
      client->StartSocketIOClient(url);
    }
  } restarter;
  restarter.client = client_;
  restarter.url = url;
  client_->StartSocketIOClient(url);
  const GameSocketIOClient* first = client_->SocketIOClient.get();
  client_->SocketIOClient->AddListener(&restarter);
  client_->SocketIOClient->Connect();
  ASSERT_TRUE(RunUntil([&] { return restarter.errors > 0; }));
  Frames(3);
  EXPECT_EQ(restarter.errors, 1);
  ASSERT_TRUE(client_->SocketIOClient);
  EXPECT_NE(client_->SocketIOClient.get(), first);
  EXPECT_FALSE(client_->SocketIOClient->connecting) << "the new client waits for its Connect";
}

}  // namespace
