#include "online/cloudlog/log_cloud_watch.h"

#include <gtest/gtest.h>

#include "engine/base/url.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "online/client/game_client.h"
#include "online/cloudlog/cloud_watch_logs_client.h"
#include "online/player/player_controller.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/game_server.h"

namespace {
using engine::LogCapture;
using porrel::testing::ExchangeJson;
using porrel::testing::ScriptServer;
using Tovrin::Common::CloudLogCredentials;
using Tovrin::Common::GameClient;
using Tovrin::Common::Actions::LogCloudWatch;
using Tovrin::Vesko::Logic::Player;
using Tovrin::Vesko::Logic::PlayerController;

// The documentation's example pair: no real account.
const char kAccessKeyId[] = "AKIAIOSFODNN7EXAMPLE";
const char kSecretKey[] = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";

class LogCloudWatchTest : public porrel::testing::EngineTest {
 protected:
  static void SetUpTestSuite() {
    peer_ = std::make_unique<ScriptServer>(porrel::testing::ServerScript("cloudlog_proxy.py"));
  }
  static void TearDownTestSuite() { peer_.reset(); }

  void SetUp() override {
    EngineTest::SetUp();
    static int run = 0;
    const std::string unique = std::to_string(++run);
    group_ = "porrel-test-group-" + unique;
    stream_ = "player-" + unique;
    engine::Settings::SetString(CloudLogCredentials::kAccessKeyIdSetting, kAccessKeyId);
    engine::Settings::SetString(CloudLogCredentials::kSecretAccessKeySetting, kSecretKey);
    engine::Settings::SetString(CloudLogCredentials::kEndpointSetting, peer_->baseUrl() + "/");
    Post("/_control", {{"credentials",
                        {{"accessKeyId", kAccessKeyId},
                         {"secretAccessKey", kSecretKey},
                         {"region", "ap-southeast-1"}}}});
    Post("/_group?name=" + group_, {});
    callsBefore_ = ExchangeJson(engine::WebRequest::Get(peer_->baseUrl() + "/_requests")).size();

    client_ = engine::GameObject::Create("GameClient")->AddComponent<GameClient>();
    client_->Player = PlayerController::Create(std::make_shared<Player>(stream_), client_);
    action_.Reset();
    action_.logGroup = engine::FsmString(group_);
  }

  static nlohmann::json Post(const std::string& path, const nlohmann::json& body) {
    return ExchangeJson(
        engine::WebRequest::Post(peer_->baseUrl() + path, body.dump(), "application/json"));
  }
  static void Faults(const nlohmann::json& faults) { Post("/_control", {{"faults", faults}}); }

  // The service calls of this test, oldest first.
  nlohmann::json Calls() const {
    nlohmann::json all = ExchangeJson(engine::WebRequest::Get(peer_->baseUrl() + "/_requests"));
    return nlohmann::json(std::vector<nlohmann::json>(all.begin() + callsBefore_, all.end()));
  }
  nlohmann::json Puts() const {
    nlohmann::json puts = nlohmann::json::array();
    for (const auto& call : Calls())
      if (call["target"] == "PutLogEvents") puts.push_back(call);
    return puts;
  }
  // What the service stored, read back with boto3.
  std::vector<std::string> Stored() const {
    return ExchangeJson(engine::WebRequest::Get(peer_->baseUrl() + "/_events?group=" +
                                                engine::EscapeUrlComponent(group_) +
                                                "&stream=" + engine::EscapeUrlComponent(stream_)))
        .get<std::vector<std::string>>();
  }
  static nlohmann::json TokenOf(const nlohmann::json& put) {
    return put["body"].contains("sequenceToken") ? put["body"]["sequenceToken"] : nlohmann::json();
  }

  void Ship(std::vector<engine::FsmArrayItem> lines) {
    action_.messageList = engine::FsmArray::Of(engine::VariableType::String, std::move(lines));
    action_.OnEnter();
    EXPECT_TRUE(action_.Finished());
  }
  std::string Stored(const char* key) const { return engine::Settings::GetString(key, "<absent>"); }

  std::string group_, stream_;
  size_t callsBefore_ = 0;
  GameClient* client_ = nullptr;
  LogCloudWatch action_;
  static inline std::unique_ptr<ScriptServer> peer_;
};

TEST_F(LogCloudWatchTest, FirstRunCreatesTheStreamAndShipsEveryLineInOrder) {
  LogCapture log;
  Ship({std::string("first line"), engine::Ref<engine::Object>(), std::string("second line"),
        int32_t{42}});
  EXPECT_EQ(Stored(), (std::vector<std::string>{"first line", "second line", "42"}));

  const auto puts = Puts();
  ASSERT_EQ(puts.size(), 4u);  // the first line twice: before and after the stream exists
  EXPECT_EQ(TokenOf(puts[0]), "-");
  EXPECT_TRUE(TokenOf(puts[1]).is_null()) << "\"null\" stored: no token sent";
  EXPECT_EQ(log.Count("Log Stream for user has been created"), 1u);
  const auto event = puts[3]["body"]["logEvents"][0];
  EXPECT_EQ(event["message"], "42");
  EXPECT_GT(event["timestamp"].get<int64_t>(), 1'600'000'000'000);
  EXPECT_EQ(puts[3]["body"]["logStreamName"], stream_);
  EXPECT_NE(Stored(LogCloudWatch::kSequenceSetting), "null");
}

TEST_F(LogCloudWatchTest, EveryCallIsSignedAsBotocoreSignsIt) {
  Faults({{{"error", "InvalidSequenceTokenException"}, {"expectedSequenceToken", "495"}}});
  Ship({std::string("a line with \"quotes\", ünïcödé and a\nbreak")});
  const auto calls = Calls();
  ASSERT_GE(calls.size(), 3u);  // PutLogEvents, CreateLogStream and the tries after
  for (const auto& call : calls) {
    EXPECT_EQ(call["signatureMatchesBotocore"], true) << call.dump();
  }
}

TEST_F(LogCloudWatchTest, SequenceTokenAnswers) {
  Ship({std::string("make the stream")});
  struct Case {
    const char* name;
    std::string stored;
    nlohmann::json faults;
    std::vector<nlohmann::json> tokensSent;
    bool arrives;
    const char* logLine;
  };
  const std::vector<Case> cases = {
      {"invalid token, then success with the expected one",
       "stale",
       {{{"error", "InvalidSequenceTokenException"}, {"expectedSequenceToken", "49612345"}}},
       {"stale", "49612345"},
       true,
       "Invalid token"},
      {"invalid token without an expected one: no token next",
       "stale",
       {{{"error", "InvalidSequenceTokenException"}}},
       {"stale", nullptr},
       true,
       "Invalid token"},
      {"already accepted: done",
       "tok",
       {{{"error", "DataAlreadyAcceptedException"}, {"expectedSequenceToken", "x"}}},
       {"tok"},
       false,
       "Data already accepted"},
      {"three invalid tokens drop the line",
       "t0",
       {{{"error", "InvalidSequenceTokenException"}, {"expectedSequenceToken", "t1"}},
        {{"error", "InvalidSequenceTokenException"}, {"expectedSequenceToken", "t2"}},
        {{"error", "InvalidSequenceTokenException"}, {"expectedSequenceToken", "t3"}}},
       {"t0", "t1", "t2"},
       false,
       "Invalid token"},
      {"an invalid parameter logs the line",
       "tok",
       {{{"error", "InvalidParameterException"}}},
       {"tok"},
       false,
       "the line of the case"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Settings::SetString(LogCloudWatch::kSequenceSetting, c.stored);
    Faults(c.faults);
    const size_t putsBefore = Puts().size();
    const size_t storedBefore = Stored().size();
    LogCapture log;
    Ship({std::string("the line of the case")});
    const auto puts = Puts();
    std::vector<nlohmann::json> sent;
    for (size_t i = putsBefore; i < puts.size(); ++i) sent.push_back(TokenOf(puts[i]));
    EXPECT_EQ(sent, c.tokensSent);
    EXPECT_EQ(Stored().size(), storedBefore + (c.arrives ? 1 : 0));
    EXPECT_TRUE(log.Contains(c.logLine));
  }

  // After a dropped line, the next one starts again at its first try.
  engine::Settings::SetString(LogCloudWatch::kSequenceSetting, "t3");
  Ship({std::string("after the drop")});
  EXPECT_EQ(Stored().back(), "after the drop");
}

TEST_F(LogCloudWatchTest, AnswersThatAreNotAcceptedAreLoggedOnce) {
  Ship({std::string("make the stream")});
  struct Case {
    const char* name;
    nlohmann::json faults;
    const char* warning;
    bool arrives;
  };
  const std::vector<Case> cases = {
      {"a 503",
       {{{"status", 503}}},
       "Unable to send log to cloudWatch: status ServiceUnavailable",
       false},
      {"a 200 that rejected the event",
       {{{"rejected", true}}},
       "cloudWatch rejected the log event",
       true},
      {"another service error",
       {{{"error", "ServiceUnavailableException"}, {"message", "busy"}}},
       "ServiceUnavailableException: busy",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Faults(c.faults);
    const size_t putsBefore = Puts().size();
    const size_t storedBefore = Stored().size();
    LogCapture log;
    Ship({std::string("one line")});
    EXPECT_EQ(Puts().size(), putsBefore + 1);
    EXPECT_EQ(log.Count(c.warning), 1u);
    EXPECT_EQ(Stored().size(), storedBefore + (c.arrives ? 1 : 0));
  }
}

TEST_F(LogCloudWatchTest, FailingStreamCreationIsLoggedAndTheLineGivenUp) {
  Faults({{{"target", "CreateLogStream"}, {"status", 500}},
          {{"target", "CreateLogStream"}, {"status", 500}},
          {{"target", "CreateLogStream"}, {"status", 500}}});
  LogCapture log;
  Ship({std::string("no stream for this one")});
  EXPECT_EQ(Puts().size(), 3u);
  EXPECT_EQ(log.Count("Unable to create the log stream"), 3u);
  EXPECT_EQ(Stored(LogCloudWatch::kSequenceSetting), "null");
  EXPECT_TRUE(Stored().empty());
}

TEST_F(LogCloudWatchTest, NoSecretReachesTheLog) {
  Faults({{{"error", "UnrecognizedClientException"},
           {"message", std::string("The security token ") + kAccessKeyId + " is invalid"}}});
  LogCapture log;
  Ship({std::string("line")});
  ASSERT_TRUE(log.Contains("UnrecognizedClientException: The security token [access key id]"));
  const auto calls = Calls();
  ASSERT_FALSE(calls.empty());
  for (const auto& entry : log.entries()) {
    EXPECT_EQ(entry.message.find(kSecretKey), std::string::npos) << entry.message;
    EXPECT_EQ(entry.message.find(kAccessKeyId), std::string::npos) << entry.message;
    EXPECT_EQ(entry.message.find("Signature="), std::string::npos) << entry.message;
  }
}

TEST_F(LogCloudWatchTest, NothingIsShippedWithoutPlayerCredentialsOrService) {
  client_->Player.reset();
  {
    LogCapture log;
    Ship({std::string("a"), std::string("b")});
    EXPECT_EQ(log.Count("No logged-in player; 2 lines not shipped"), 1u);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);
  }
  client_->Player = PlayerController::Create(std::make_shared<Player>(stream_), client_);
  // Missing keys, or a region that would change the service's address.
  for (const auto& [key, value] : std::vector<std::pair<const char*, std::string>>{
           {CloudLogCredentials::kSecretAccessKeySetting, ""},
           {CloudLogCredentials::kAccessKeyIdSetting, ""},
           {CloudLogCredentials::kRegionSetting, "evil.example/x"}}) {
    SCOPED_TRACE(key);
    engine::Settings::SetString(CloudLogCredentials::kAccessKeyIdSetting, kAccessKeyId);
    engine::Settings::SetString(CloudLogCredentials::kSecretAccessKeySetting, kSecretKey);
    engine::Settings::DeleteKey(CloudLogCredentials::kRegionSetting);
    engine::Settings::SetString(key, value);
    LogCapture log;
    Ship({std::string("a")});
    EXPECT_EQ(log.Count("Cloud log credentials are not set or the region is malformed; 1 lines "
                        "not shipped"),
              1u);
  }
  engine::Settings::DeleteKey(CloudLogCredentials::kRegionSetting);
  EXPECT_TRUE(Calls().empty());

  // A service that is not there: one try per line, one line in the log.
  engine::Settings::SetString(CloudLogCredentials::kSecretAccessKeySetting, kSecretKey);
  int port = 0;
  {
    ScriptServer gone(porrel::testing::ServerScript("echo_server.py"));
    port = gone.port();
  }
  engine::Settings::SetString(CloudLogCredentials::kEndpointSetting,
                              "http://127.0.0.1:" + std::to_string(port) + "/");
  LogCapture log;
  Ship({std::string("a"), std::string("b")});
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 2u);
}

}  // namespace
