#include "online/cloudlog/log_cloud_watch.h"

#include <gtest/gtest.h>

#include <filesystem>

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
using Tovrin::Common::CloudWatchLogsClient;
using Tovrin::Common::GameClient;
using Tovrin::Common::Actions::LogCloudWatch;
using Tovrin::Vesko::Logic::Player;
using Tovrin::Vesko::Logic::PlayerController;

// The documentation's example pair: no real account.
const char kAccessKeyId[] = "AKIAIOSFODNN7EXAMPLE";
const char kSecretKey[] = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";

// The loopback log service of tests/servers/log_service.py: it keeps sequence tokens as the
// real service does and checks every call's signature with botocore.
class LogCloudWatchTest : public porrel::testing::EngineTest {
 protected:
  static void SetUpTestSuite() {
    peer_ = std::make_unique<ScriptServer>(porrel::testing::ServerScript("log_service.py"));
    Post("/_control", {{"credentials",
                        {{"accessKeyId", kAccessKeyId},
                         {"secretAccessKey", kSecretKey},
                         {"region", "ap-southeast-1"}}}});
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
    UseEndpoint(peer_->baseUrl() + "/");
    Post("/_control", {{"groups", {group_}}});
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
  static void UseEndpoint(const std::string& endpoint) {
    engine::Settings::SetString(CloudLogCredentials::kEndpointSetting, endpoint);
  }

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
  // What the service stored in the player's stream, oldest first.
  std::vector<std::string> Stored() const {
    return ExchangeJson(engine::WebRequest::Get(peer_->baseUrl() + "/_events?group=" +
                                                engine::EscapeUrlComponent(group_) +
                                                "&stream=" + engine::EscapeUrlComponent(stream_)))
        .get<std::vector<std::string>>();
  }
  // The token that the service expects with the stream's next batch.
  std::string ExpectedToken() const {
    const nlohmann::json token = ExchangeJson(engine::WebRequest::Get(
        peer_->baseUrl() + "/_token?group=" + engine::EscapeUrlComponent(group_) +
        "&stream=" + engine::EscapeUrlComponent(stream_)));
    return token.is_string() ? token.get<std::string>() : "null";
  }
  static nlohmann::json TokenOf(const nlohmann::json& put) {
    return put["body"].contains("sequenceToken") ? put["body"]["sequenceToken"] : nlohmann::json();
  }

  void Ship(std::vector<engine::FsmArrayItem> lines) {
    action_.messageList = engine::FsmArray::Of(engine::VariableType::String, std::move(lines));
    action_.OnEnter();
    EXPECT_TRUE(action_.Finished());
  }
  // The lines the last shipment left for the next run.
  std::vector<std::string> Waiting() const {
    std::vector<std::string> lines;
    for (const auto& item : action_.messageList.Value().values)
      lines.push_back(LogCloudWatch::TextOf(item).value_or("<none>"));
    return lines;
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
  EXPECT_TRUE(Waiting().empty()) << "the lines done with leave the list";

  const auto puts = Puts();
  ASSERT_EQ(puts.size(), 4u);  // the first line twice: before and after the stream exists
  EXPECT_EQ(TokenOf(puts[0]), "-");
  EXPECT_TRUE(TokenOf(puts[1]).is_null()) << "\"null\" stored: no token sent";
  EXPECT_EQ(log.Count("Log Stream for user has been created"), 1u);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
  const auto event = puts[3]["body"]["logEvents"][0];
  EXPECT_EQ(event["message"], "42");
  EXPECT_GT(event["timestamp"].get<int64_t>(), 1'600'000'000'000);
  EXPECT_EQ(puts[3]["body"]["logStreamName"], stream_);
  EXPECT_FALSE(TokenOf(puts[3]).is_null()) << "each later line carries the last answer's token";
  EXPECT_NE(Stored(LogCloudWatch::kSequenceSetting), "null");
}

// The endpoint's path and query are signed as they are sent: each case reaches the service,
// which checks the signature over the request as it arrived.
TEST_F(LogCloudWatchTest, EveryCallIsSignedOverThePathAndQueryItWasSentTo) {
  const std::string base = peer_->baseUrl();
  const std::vector<std::pair<const char*, std::string>> endpoints = {
      {"the root", base + "/"},
      {"no path at all", base},
      {"a path and an unsorted query", base + "/logs/?b=2&a=1"},
      {"repeated keys, a key without a value", base + "/logs?a=2&a=1&c&b="},
      {"dot segments", base + "/a/./b/../logs/"},
      {"escaped dots and a double slash", base + "/a/%2E%2E/logs//x"},
      {"escapes, reserved and non-ASCII characters", base + "/l%6Fgs/a%20b/%C3%A9?k%20=v%2Fw&z=~"},
      {"an upper-case host name", "http://LOCALHOST:" + std::to_string(peer_->port()) + "/x"},
  };
  Ship({std::string("make the stream")});
  for (const auto& [name, endpoint] : endpoints) {
    SCOPED_TRACE(name);
    UseEndpoint(endpoint);
    const size_t storedBefore = Stored().size();
    const size_t callsBefore = Calls().size();
    LogCapture log;
    Ship({std::string(name)});
    const auto calls = Calls();
    ASSERT_GT(calls.size(), callsBefore);
    for (size_t i = callsBefore; i < calls.size(); ++i)
      EXPECT_EQ(calls[i]["signatureValid"], true) << calls[i].dump();
    EXPECT_EQ(Stored().size(), storedBefore + 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
  }
  // Sent where the endpoint says, in the form that was signed.
  EXPECT_EQ(Calls().back()["path"], "/x");
}

// The canonical request of a request as it is sent, beside botocore's for the same request.
TEST_F(LogCloudWatchTest, TheCanonicalRequestIsBotocoresForTheRequestAsSent) {
  const std::string base = peer_->baseUrl();
  struct Case {
    const char* name;
    std::string endpoint;
    Tovrin::Common::HttpHeaders headers;
  };
  const std::vector<Case> cases = {
      {"plain", base + "/", {{"X-Amz-Date", "20260101T000000Z"}}},
      {"query sorted by key, then by value",
       base + "/p?b=2&a=3&a=1&A=0",
       {{"X-Amz-Date", "20260101T000000Z"}}},
      {"path escaped again", base + "/a%20b/%7Ec/d+e", {{"X-Amz-Date", "20260101T000000Z"}}},
      {"dots and empty segments", base + "/a/./b/..//c/", {{"X-Amz-Date", "20260101T000000Z"}}},
      {"header values trimmed, inner blanks made one, names lower-cased and sorted",
       base + "/",
       {{"X-Amz-Target", "  Logs_20140328.PutLogEvents  "},
        {"X-Amz-Date", "20260101T000000Z"},
        {"X-Amz-Meta", "a   b \t c"}}},
      {"a header given twice",
       base + "/",
       {{"X-Amz-Date", "20260101T000000Z"}, {"X-Two", "1"}, {"X-Two", " 2 "}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> url = CloudWatchLogsClient::RequestUrl(c.endpoint);
    ASSERT_TRUE(url);
    Tovrin::Common::HttpHeaders headers = c.headers;
    headers.emplace_back("Host", "127.0.0.1:" + std::to_string(peer_->port()));
    nlohmann::json asked = {{"method", "POST"},
                            {"url", *url},
                            {"headers", headers},
                            {"body", "{\"a\":1}"},
                            {"time", "20260101T000000Z"}};
    const nlohmann::json botocore = Post("/_sign", asked);
    EXPECT_EQ(CloudWatchLogsClient::CanonicalRequest("POST", *url, headers, "{\"a\":1}"),
              botocore["canonicalRequest"].get<std::string>());
  }
  // An endpoint that names a user, or is no web address, is no endpoint.
  EXPECT_FALSE(CloudWatchLogsClient::RequestUrl("http://me@127.0.0.1/"));
  EXPECT_FALSE(CloudWatchLogsClient::RequestUrl("ftp://127.0.0.1/"));
}

// The service keeps the tokens; the faults stand for the answers it gives only rarely.
TEST_F(LogCloudWatchTest, SequenceTokenAnswers) {
  Ship({std::string("make the stream")});
  const nlohmann::json kCurrent = "<the token the last success stored>";
  struct Case {
    const char* name;
    nlohmann::json stored;
    nlohmann::json faults;
    std::vector<nlohmann::json> tokensSent;
    bool arrives;
    const char* logLine;
  };
  const std::vector<Case> cases = {
      {"a stale token: the one the service expects goes next",
       "stale",
       nlohmann::json::array(),
       {"stale", kCurrent},
       true,
       "Invalid token"},
      {"already accepted: done",
       kCurrent,
       {{{"error", "DataAlreadyAcceptedException"}, {"expectedSequenceToken", "x"}}},
       {kCurrent},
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
       kCurrent,
       {{{"error", "InvalidParameterException"}}},
       {kCurrent},
       false,
       "the line of the case"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const nlohmann::json current = ExpectedToken();
    auto resolve = [&](const nlohmann::json& token) { return token == kCurrent ? current : token; };
    engine::Settings::SetString(LogCloudWatch::kSequenceSetting,
                                resolve(c.stored).get<std::string>());
    Faults(c.faults);
    const size_t putsBefore = Puts().size();
    const size_t storedBefore = Stored().size();
    LogCapture log;
    Ship({std::string("the line of the case")});
    const auto puts = Puts();
    std::vector<nlohmann::json> sent, wanted;
    for (size_t i = putsBefore; i < puts.size(); ++i) sent.push_back(TokenOf(puts[i]));
    for (const auto& token : c.tokensSent) wanted.push_back(resolve(token));
    EXPECT_EQ(sent, wanted);
    EXPECT_EQ(Stored().size(), storedBefore + (c.arrives ? 1 : 0));
    EXPECT_TRUE(log.Contains(c.logLine));
    if (c.stored == "t0") {
      // After a dropped line, the next one starts again at its first try: the service names
      // the token it expects instead of "t3", and the line arrives.
      engine::Settings::SetString(LogCloudWatch::kSequenceSetting, "t3");
      Ship({std::string("after the drop")});
      EXPECT_EQ(Stored().back(), "after the drop");
    }
  }

  // A stream that has had no event yet expects no token: "null" is stored and none is sent.
  stream_ += "-fresh";
  client_->Player = PlayerController::Create(std::make_shared<Player>(stream_), client_);
  CloudWatchLogsClient(CloudLogCredentials::FromSettings()).CreateLogStream(group_, stream_);
  engine::Settings::SetString(LogCloudWatch::kSequenceSetting, "stale");
  const size_t putsBefore = Puts().size();
  Ship({std::string("first on a fresh stream")});
  const auto puts = Puts();
  ASSERT_EQ(puts.size(), putsBefore + 2);
  EXPECT_EQ(TokenOf(puts[putsBefore]), "stale");
  EXPECT_TRUE(TokenOf(puts[putsBefore + 1]).is_null());
  EXPECT_EQ(Stored(), std::vector<std::string>{"first on a fresh stream"});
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
       false},
      {"another service error",
       {{{"error", "ServiceUnavailableException"}, {"message", "busy"}}},
       "ServiceUnavailableException: busy",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Settings::SetString(LogCloudWatch::kSequenceSetting, ExpectedToken());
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

// Answers no real service gives: each is one failed call with one line in the log, never an
// exception, and the lines after it still ship. Nothing the answer holds beyond its bounds is
// kept.
TEST_F(LogCloudWatchTest, HostileAnswersAreFailedCallsAndTheRestShips) {
  Ship({std::string("make the stream")});
  const std::string hugeToken(30 << 20, '7');
  struct Case {
    const char* name;
    nlohmann::json fault;
    const char* warning;
    const char* storedToken;  // nullptr: the token the service gave before stays usable
  };
  const std::vector<Case> cases = {
      {"a 30 MiB answer of empty arrays",
       {{"repeat", "[],"}, {"times", 10 << 20}, {"prefix", "["}, {"suffix", "[]]"}},
       "is longer than any it sends",
       nullptr},
      {"a 30 MiB sequence token",
       {{"reply", {{"nextSequenceToken", hugeToken}}}, {"status", 200}},
       "is longer than any it sends",
       nullptr},
      {"a token longer than any the service sends",
       {{"token", std::string(300, '9')}},
       "a sequence token of 300 characters",
       ""},
      {"an error type that is a number",
       {{"reply", {{"__type", 5}, {"message", "x"}}}},
       "answer is malformed",
       nullptr},
      {"an error message that is an object",
       {{"reply",
         {{"__type", "com.amazonaws.logs#ServiceUnavailableException"}, {"message", {{"a", 1}}}}}},
       "answer is malformed",
       nullptr},
      {"an expected token that is an array",
       {{"reply",
         {{"__type", "com.amazonaws.logs#InvalidSequenceTokenException"},
          {"expectedSequenceToken", {1, 2}}}}},
       "answer is malformed",
       nullptr},
      {"a next token that is a number",
       {{"reply", {{"nextSequenceToken", 7}}}, {"status", 200}},
       "answer is malformed",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Settings::SetString(LogCloudWatch::kSequenceSetting, ExpectedToken());
    const std::string tokenBefore = Stored(LogCloudWatch::kSequenceSetting);
    Faults(nlohmann::json::array({c.fault}));
    LogCapture log;
    Ship({std::string("hit by the fault")});
    EXPECT_EQ(log.Count(c.warning), 1u);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);
    EXPECT_EQ(Stored(LogCloudWatch::kSequenceSetting), c.storedToken ? c.storedToken : tokenBefore);
    EXPECT_LT(std::filesystem::file_size(engine::Settings::file()), 4096u)
        << "no long token reaches the settings file";
    // The next line ships (after the invalid-token answer that a dropped token leads to).
    LogCapture next;
    Ship({std::string("after: ") + c.name});
    EXPECT_EQ(Stored().back(), std::string("after: ") + c.name);
  }
}

TEST_F(LogCloudWatchTest, BytesThatAreNoUtf8ShipAsReplacementCharacters) {
  LogCapture log;
  Ship({std::string("caf\xC3 au \xFF\xFElait"), std::string("the next line")});
  EXPECT_EQ(Stored(), (std::vector<std::string>{"caf\xEF\xBF\xBD au \xEF\xBF\xBD\xEF\xBF\xBDlait",
                                                "the next line"}));
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);

  // The client called directly does not throw either.
  CloudWatchLogsClient client(CloudLogCredentials::FromSettings());
  const auto result =
      client.PutLogEvents(group_, "\xC0stream", std::string("\x80"), "\xE2\x82", 1'700'000'000'000);
  EXPECT_EQ(result.kind, Tovrin::Common::CloudLogResult::Kind::ServiceError);
  EXPECT_EQ(result.errorType, "ResourceNotFoundException");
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

// A service that holds the call without an answer stops the shipment once its time is used;
// the lines wait, in order, and the next run ships them.
TEST_F(LogCloudWatchTest, AStalledServiceHoldsTheFrameOnceAndTheLinesWait) {
  Ship({std::string("make the stream")});
  LogCloudWatch::SetShipmentLimit(std::chrono::seconds(1));
  Faults({{{"stall", 30}}});
  {
    LogCapture log;
    Ship({std::string("one"), std::string("two"), std::string("three")});
    EXPECT_EQ(log.Count("The cloud log shipment used its 1 seconds; 3 lines wait for the next run"),
              1u);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);
  }
  EXPECT_EQ(Waiting(), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(Stored(), std::vector<std::string>{"make the stream"});

  action_.OnEnter();  // the next run, with the same list
  EXPECT_TRUE(Waiting().empty());
  EXPECT_EQ(Stored(), (std::vector<std::string>{"make the stream", "one", "two", "three"}));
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

TEST_F(LogCloudWatchTest, AWrongKeyIsRefusedByTheService) {
  engine::Settings::SetString(CloudLogCredentials::kSecretAccessKeySetting,
                              std::string(kSecretKey).replace(0, 1, "X"));
  LogCapture log;
  Ship({std::string("signed with another secret")});
  EXPECT_EQ(log.Count("InvalidSignatureException"), 1u);
  EXPECT_EQ(Calls().back()["signatureValid"], false);
  EXPECT_TRUE(Stored().empty());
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
  // Missing keys, a region that would change the service's address, or an endpoint that is
  // no web address.
  for (const auto& [key, value] : std::vector<std::pair<const char*, std::string>>{
           {CloudLogCredentials::kSecretAccessKeySetting, ""},
           {CloudLogCredentials::kAccessKeyIdSetting, ""},
           {CloudLogCredentials::kRegionSetting, "evil.example/x"},
           {CloudLogCredentials::kEndpointSetting, "file:///etc/passwd"}}) {
    SCOPED_TRACE(key);
    engine::Settings::SetString(CloudLogCredentials::kAccessKeyIdSetting, kAccessKeyId);
    engine::Settings::SetString(CloudLogCredentials::kSecretAccessKeySetting, kSecretKey);
    engine::Settings::DeleteKey(CloudLogCredentials::kRegionSetting);
    UseEndpoint(peer_->baseUrl() + "/");
    engine::Settings::SetString(key, value);
    LogCapture log;
    Ship({std::string("a")});
    EXPECT_EQ(log.Count("Cloud log credentials are not set or the region is malformed; 1 lines "
                        "not shipped"),
              1u);
  }
  engine::Settings::DeleteKey(CloudLogCredentials::kRegionSetting);
  EXPECT_TRUE(Calls().empty());

  // A service that is not there: one line in the log, and the lines wait.
  engine::Settings::SetString(CloudLogCredentials::kSecretAccessKeySetting, kSecretKey);
  int port = 0;
  {
    ScriptServer gone(porrel::testing::ServerScript("echo_server.py"));
    port = gone.port();
  }
  UseEndpoint("http://127.0.0.1:" + std::to_string(port) + "/");
  LogCapture log;
  Ship({std::string("a"), std::string("b")});
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);
  EXPECT_EQ(log.Count("The cloud log service cannot be reached"), 1u);
  EXPECT_EQ(Waiting(), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
