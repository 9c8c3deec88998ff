/*
 * Runs the HTTP game client against a fake server and checks both what is sent and what the caller
 * hears. A test sets the server's behaviour with Control, sends with Status, and Finish runs
 * frames until a callback comes and then a few more, so that a second one would be noticed. The
 * server's request list tells how many attempts were made. Up to three attempts belong to one
 * request, and they end in a single reply or a single error.
 */
#include "online/transport/game_http_client.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "tests/online/online_test.h"

namespace {
using engine::DateTime;
using engine::LogCapture;
using GameServerStatus = com::tvk::game::model::response::ResponseServerStatus;

class GameHttpClientTest : public porrel::testing::OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    host_ = engine::GameObject::Create("Host")->AddComponent<engine::Component>();
    // The client runs its requests on this component, so they live only as long as it does.
    client_ = GameHttpClient::Create(server().baseUrl(), host_);
  }

  // Every callback of one request.
  struct Outcome {
    int replies = 0;
    int errors = 0;
    std::string error;
    std::shared_ptr<GameHttpClient::Response> reply;
    int calls() const { return replies + errors; }
  };
  std::shared_ptr<Outcome> Status(int timeout = 10) {
    // Both callbacks share ownership of the outcome, so one that runs after the test has let go of
    // it still writes to live memory.
    auto outcome = std::make_shared<Outcome>();
    client_->RequestServerStatus(
        [outcome](auto reply) {
          ++outcome->replies;
          outcome->reply = reply;
        },
        [outcome](const std::string& error) {
          ++outcome->errors;
          outcome->error = error;
        },
        timeout);
    return outcome;
  }
  bool Finish(const std::shared_ptr<Outcome>& outcome) {
    bool done = RunUntil([&] { return outcome->calls() > 0; });
    Settle();
    return done;
  }

  engine::Component* host_ = nullptr;
  std::shared_ptr<GameHttpClient> client_;
};

TEST_F(GameHttpClientTest, StatusRequestIsSignedWithItsPath) {
  auto outcome = Status();
  ASSERT_TRUE(Finish(outcome));
  EXPECT_EQ(outcome->calls(), 1);
  auto status = std::dynamic_pointer_cast<GameServerStatus>(outcome->reply);
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->IsResponseSuccess());
  ASSERT_TRUE(status->responseConfigServerStatus);
  EXPECT_EQ(status->responseConfigServerStatus->configMinClientVersion(), "0.0.1");

  const nlohmann::json requests = server().Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["path"], "/requestServerStatus");
  EXPECT_EQ(requests[0]["contentType"], "text/plain");
  EXPECT_EQ(requests[0]["signatureValid"], true);
  EXPECT_EQ(requests[0]["message"]["_class"], "com.tvk.game.model.request.RequestServerStatus");
  EXPECT_TRUE(requests[0]["authData"].is_null());
}

TEST_F(GameHttpClientTest, ThreeTimeoutsSendOneBodyThriceAndReportOnce) {
  // The server stays silent for longer than the time-out of 1 passed below, three times in a row,
  // so each attempt runs out.
  server().Control({{"timeout", 3}, {"timeoutSeconds", 3}});
  LogCapture log;
  auto outcome = Status(1);
  ASSERT_TRUE(Finish(outcome));
  EXPECT_EQ(outcome->errors, 1);
  EXPECT_EQ(outcome->replies, 0);
  EXPECT_EQ(outcome->error, "ERR_TIMEOUT");
  EXPECT_EQ(log.Count("GameHTTPClient - Network error: Request timeout"), 1u);

  const nlohmann::json requests = server().Requests();
  ASSERT_EQ(requests.size(), 3u);
  // A retry resends the same text, so the request id and the signature stay the same across
  // attempts.
  EXPECT_EQ(requests[0]["body"], requests[1]["body"]);
  EXPECT_EQ(requests[1]["body"], requests[2]["body"]);
}

TEST_F(GameHttpClientTest, ServerErrorThenReplyGivesOneSuccess) {
  // One failure leaves attempts to spare: the second request succeeds and the caller never hears
  // of the first.
  server().Control({{"fail500", 1}});
  auto outcome = Status();
  ASSERT_TRUE(Finish(outcome));
  EXPECT_EQ(outcome->replies, 1);
  EXPECT_EQ(outcome->errors, 0);
  EXPECT_EQ(server().Requests().size(), 2u);

  // Three failures use up the attempts, and only then is the error reported.
  server().Control({{"fail500", 3}});
  auto failed = Status();
  ASSERT_TRUE(Finish(failed));
  EXPECT_EQ(failed->calls(), 1);
  EXPECT_EQ(failed->error, "ERR_HTTP_ERROR");
}

TEST_F(GameHttpClientTest, UnreadableRepliesGiveOneProcessingError) {
  // The text null parses as JSON but yields no packet, so a null result has to be handled as well
  // as a parse failure.
  for (const char* body : {"this is not a packet", "null", "", "\"eJwDAAAAAAE=\""}) {
    server().Control({{"garbage", 1}, {"garbageBody", body}});
    // A new capture for each body, so that the count of 1 belongs to that body alone.
    LogCapture log;
    auto outcome = Status();
    ASSERT_TRUE(Finish(outcome)) << body;
    EXPECT_EQ(outcome->errors, 1) << body;
    EXPECT_EQ(outcome->replies, 0) << body;
    EXPECT_EQ(outcome->error, "ERR_PROCESSING_ERROR") << body;
    EXPECT_EQ(log.Count("exception : "), 1u) << body;
  }
}

TEST_F(GameHttpClientTest, ThrowingReplyHandlerIsNoSecondOutcome) {
  LogCapture log;
  int errors = 0, replies = 0;
  client_->RequestServerStatus(
      [&](auto) {
        ++replies;
        // The exception is caught and logged. It must not pass for a failed request, or the caller
        // would get an error, or a second reply, after the first.
        throw std::runtime_error("handler broke");
      },
      [&](const std::string&) { ++errors; }, 10);
  ASSERT_TRUE(RunUntil([&] { return replies > 0; }));
  Settle();
  EXPECT_EQ(server().Requests().size(), 1u) << "no second attempt that could answer again";
  EXPECT_EQ(replies, 1);
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(log.Count("exception : handler broke"), 1u);
}

TEST_F(GameHttpClientTest, ServerTimeKeepsTheShortestTripAndFollowsJumps) {
  const DateTime now(2026, 3, 1, 12, 0, 0, 0, engine::DateTimeKind::Utc);
  // With a fixed clock the trip takes no time, so the measured difference is exactly how far the
  // server is behind.
  DateTime::SetUtcClock([now] { return now.ticks(); });
  // 800 is taken as the first value and 300 replaces it as the smaller. The third reply carries no
  // server time, so 300 stays although 100 would be smaller. 6300 is larger, but so far off that
  // it counts as a jump of the clock and is taken.
  const struct {
    int serverBehindMs;
    bool dropServerTime;
    double expected;
  } steps[] = {{800, false, 800}, {300, false, 300}, {100, true, 300}, {6300, false, 6300}};
  for (const auto& step : steps) {
    const DateTime serverTime = now.AddMilliseconds(-step.serverBehindMs);
    server().Control({{"serverTime", serverTime.ToString("yyyy-MM-ddTHH:mm:ss.fff") + "+00:00"},
                      {"dropServerTime", step.dropServerTime}});
    auto outcome = Status();
    ASSERT_TRUE(Finish(outcome));
    EXPECT_EQ(outcome->replies, 1);
    EXPECT_DOUBLE_EQ(client_->serverTimeDifferenceInMilliseconds, step.expected)
        << step.serverBehindMs;
  }
  // A positive difference means the server is behind, so it is subtracted from the local time.
  EXPECT_EQ(client_->GetServerTime(), DateTime::Now().AddMilliseconds(-6300));
  DateTime::SetUtcClock({});
}

TEST_F(GameHttpClientTest, DisconnectedClientFailsAsNetworkError) {
  client_->Disconnect();
  EXPECT_EQ(client_->url, "");
  // The client stays usable without an address: the request ends in one error and does not throw.
  auto outcome = Status();
  ASSERT_TRUE(Finish(outcome));
  EXPECT_EQ(outcome->errors, 1);
  EXPECT_EQ(outcome->error, "ERR_NETWORK_ERROR");
}

TEST_F(GameHttpClientTest, RequestsDieWithTheirHost) {
  auto outcome = Status();
  // Neither callback runs once the host is gone, so a caller cannot count on always getting an
  // answer.
  engine::Destroy(host_->gameObject());
  Settle();
  EXPECT_EQ(outcome->calls(), 0);
  LogCapture log;
  auto later = Status();
  Settle();
  EXPECT_EQ(later->calls(), 0);
  EXPECT_EQ(log.Count("host component is gone"), 1u);
}

}  // namespace
