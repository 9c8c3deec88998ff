/*
 * Tests the harness component, which asks a game server for its status when it starts and logs
 * what comes back. The replies and errors are checked through captured log lines, and the server's
 * record shows whether a request went out at all. Some tests call the handlers directly, to check
 * which replies and which parts of a login are logged.
 */
#include "online/harness/http_network_controller.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "online/model/game_messages.h"
#include "tests/online/online_test.h"

namespace {
using engine::LogCapture;

class HttpNetworkControllerTest : public porrel::testing::OnlineTest {
 protected:
  HttpNetworkController* Place() {
    // The address has to be stored before the component is added, so that it is there whenever the
    // component reads it.
    engine::Settings::SetString(HttpNetworkController::kUrlSettingKey, server().baseUrl());
    return engine::GameObject::Create("Harness")->AddComponent<HttpNetworkController>();
  }
};

TEST_F(HttpNetworkControllerTest, AsksForTheStatusOnceAndLogsTheReply) {
  LogCapture log;
  HttpNetworkController* harness = Place();
  EXPECT_EQ(HttpNetworkController::Instance.get(), harness);
  ASSERT_TRUE(RunUntil([&] { return log.Contains("ResponseServerStatus: "); }));
  EXPECT_EQ(log.Count("TestActionHandler - responseMessage._class: "
                      "com.tvk.game.model.response.ResponseServerStatus"),
            1u);
  EXPECT_EQ(log.Count("ResponseServerStatus: {\"_class\":\"com.tvk.game.model.response."
                      "ResponseServerStatus\""),
            1u);
  EXPECT_EQ(server().Requests().size(), 1u);

  server().Control({{"fail500", 3}});
  // A second request, made by hand, is answered with a server error and must end in a single
  // logged error.
  harness->_RequestServerStatus();
  ASSERT_TRUE(RunUntil([&] { return log.Contains("TestErrorHandler - errMessage: "); }));
  EXPECT_EQ(log.Count("TestErrorHandler - errMessage: ERR_HTTP_ERROR"), 1u);

  // A second component destroys itself, and Instance keeps pointing to the first.
  auto* second = engine::GameObject::Create("Second")->AddComponent<HttpNetworkController>();
  EXPECT_TRUE(second->IsDestroyed()) << "one harness only";
  EXPECT_EQ(HttpNetworkController::Instance.get(), harness);
}

// Before its first frame the harness has no client: each request is one logged error, and
// nothing is sent.
TEST_F(HttpNetworkControllerTest, RequestsBeforeTheFirstFrameAreErrorsAndSendNothing) {
  LogCapture log;
  HttpNetworkController* harness = Place();
  using com::tvk::game::model::request::RequestLogin;
  using com::tvk::porrel::game::model::request::RequestClientAnalytics;
  const RequestLogin login("GUEST", "guest-token", "sha1-of-token", "Android", "guest-token",
                           "Unknown", {});
  harness->_RequestServerStatus();
  harness->_RequestLogin(login);
  harness->_RequestMessage(RequestClientAnalytics("PLAY_ATTEMPT", "LEVEL_1", 1), "player", login);
  EXPECT_EQ(log.Count("TestErrorHandler - errMessage: Error: HTTP client is not started!"), 3u);
  // From the first frame on it works: the status request of its start.
  ASSERT_TRUE(RunUntil([&] { return log.Contains("ResponseServerStatus: "); }));
  // Only the harness's own status request arrived. The three from before the first frame were
  // dropped, not queued until a client existed.
  EXPECT_EQ(server().Requests().size(), 1u);
}

// Only the status reply is logged: a login reply, any other reply and no reply pass quietly.
TEST_F(HttpNetworkControllerTest, RepliesOtherThanTheStatusAreLeftAlone) {
  HttpNetworkController* harness = nullptr;
  {
    // This capture ends with the block, after the reply to the start has been logged. The later
    // capture can then expect no entries at all.
    LogCapture start;
    harness = Place();
    ASSERT_TRUE(RunUntil([&] { return start.Contains("ResponseServerStatus: "); }));
  }
  using namespace com::tvk::game::model::response;
  LogCapture log;
  harness->OnResponseMessage(nullptr, std::make_shared<ResponseLogin>("SUCCESS"));
  harness->OnResponseMessage(nullptr, std::make_shared<ResponseUnauthorized>("ERR_UNAUTHORIZED"));
  // Request and reply may both be null; the handler must take that without logging.
  harness->OnResponseMessage(nullptr, nullptr);
  EXPECT_TRUE(log.entries().empty());
  // The one reply that is logged comes last, which shows that the silence before it was not a
  // capture that records nothing.
  harness->OnResponseMessage(nullptr, std::make_shared<ResponseServerStatus>("SUCCESS"));
  EXPECT_EQ(log.Count("ResponseServerStatus: "), 1u);
}

TEST_F(HttpNetworkControllerTest, TheDevelopmentServerIsASettingOnLoopback) {
  // Created without Place, so no address is stored and the default applies. An address stored by
  // an earlier test must not last into this one.
  auto* harness = engine::GameObject::Create("Harness")->AddComponent<HttpNetworkController>();
  EXPECT_EQ(harness->httpUrlDev, "http://127.0.0.1:9014");
  engine::Destroy(harness->gameObject());
  // The object is gone after the next frame, and Instance is cleared with it.
  Frames(1);
  EXPECT_EQ(HttpNetworkController::Instance.get(), nullptr);
}

TEST_F(HttpNetworkControllerTest, LoginRequestsAreLoggedWithoutCredentials) {
  HttpNetworkController* harness = Place();
  using com::tvk::game::model::request::RequestLogin;
  LogCapture log;
  // For a guest the same token is both user id and device id, so those fields must be hidden as
  // well as the access token. For the other provider the user id and the device id stay readable.
  harness->OnRequestLogin(RequestLogin("GUEST", "guest-token", "sha1-of-token", "Android",
                                       "guest-token", "Unknown", {}));
  harness->OnRequestLogin(
      RequestLogin("FB", "fb-user", "fb-access", "Android", "device-7", "Unknown", {}));
  const auto entries = log.entries();
  ASSERT_EQ(entries.size(), 2u);
  // The last entry is the name of a field, not a value: the access token's field must be left out
  // altogether, not just blanked.
  for (const char* secret :
       {"guest-token", "sha1-of-token", "fb-access", "requestLoginAccessToken"})
    EXPECT_EQ(log.Count(secret), 0u) << secret;
  EXPECT_EQ(log.Count("HttpNetworkController - OnRequestLogin: {\"_class\":"), 2u);
  EXPECT_EQ(log.Count("\"requestLoginUserID\":\"fb-user\""), 1u) << "a provider's id is no secret";
  EXPECT_EQ(log.Count("\"requestDeviceID\":\"device-7\""), 1u);
}

}  // namespace
