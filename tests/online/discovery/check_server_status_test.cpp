/*
 * Drives the CheckServerStatus action against a scripted game server and checks which event it
 * ends on and what it writes to the graph's variables. A test shapes the next answer with Reply,
 * then calls Check, which builds a one-action graph, runs frames until the graph leaves Run and
 * returns the state it reached. The variables are read from that same graph afterwards, so they
 * must be looked at before the next Check replaces it. The language and the registered localizers
 * are static state that outlives a test, which is why the fixture handles them in SetUp and
 * TearDown.
 */
#include "online/discovery/check_server_status.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/core/log.h"
#include "foundation/time/helpers.h"
#include "localization/localizable.h"
#include "online/client/game_client.h"
#include "online/model/game_messages.h"
#include "tests/online/online_test.h"
#include "tests/support/one_action_graph.h"

namespace {
using engine::LogCapture;
using porrel::testing::OneActionGraph;
using Tovrin::Common::GameClient;

// Texts of one language, at one priority.
class Texts : public Tovrin::Localizables::ILocalizer {
 public:
  Texts(std::string language, std::map<std::string, std::string, std::less<>> texts)
      : language_(std::move(language)), texts_(std::move(texts)) {}
  std::optional<std::string_view> Language() const override { return language_; }
  bool CanLocalize(std::string_view key) const override { return texts_.count(key) > 0; }
  std::optional<std::string> Localize(
      std::string_view key, const std::vector<Tovrin::Localizables::Parameter>&) const override {
    auto it = texts_.find(key);
    return it == texts_.end() ? std::nullopt : std::optional(it->second);
  }
  int32_t Priority() const override { return 0; }

 private:
  std::string language_;
  // The transparent comparator std::less<> lets a string_view key be looked up without first
  // building a std::string.
  std::map<std::string, std::string, std::less<>> texts_;
};

class CheckServerStatusTest : public porrel::testing::OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    client_ = engine::GameObject::Create("GameClient")->AddComponent<GameClient>();
    client_->StartHTTPClient(server().baseUrl());
    // Set again for each test, because the message test below leaves another language behind.
    Tovrin::Localizable::SetLanguage("loc_en");
  }
  void TearDown() override {
    // The localizer is registered by address and texts_ dies with the fixture, so it has to be
    // taken out first. This also runs after tests that never added it.
    Tovrin::Localizable::RemoveLocalizer(&texts_);
    OnlineTest::TearDown();
  }
  // A check whose outputs start from `message` and version "1.0.0"; its answer's state.
  std::string Check(const std::string& message = "") {
    // The outputs start from values that make a write visible: live is true, so a false one was
    // written by the action, and a version of "1.0.0" afterwards means that it was left alone.
    graph_ = std::make_unique<OneActionGraph>(
        "Tovrin.Common.Actions.CheckServerStatus",
        nlohmann::json{{"isLive", {{"var", "live"}}},
                       {"minClientVersion", {{"var", "version"}}},
                       {"maintenanceMessage", {{"var", "message"}}},
                       {"maintenanceEndDate", {{"var", "end"}}}},
        nlohmann::json{{"trueEvent", "Up"}, {"falseEvent", "Maintenance"}, {"errorEvent", "Error"}},
        nlohmann::json{{{"name", "live"}, {"type", "Bool"}, {"value", true}},
                       {{"name", "version"}, {"type", "String"}, {"value", "1.0.0"}},
                       {{"name", "message"}, {"type", "String"}, {"value", message}},
                       {{"name", "end"}, {"type", "String"}}});
    // Any state but Run counts as an answer. If none comes, this expectation fails and "Run" is
    // returned, so the caller's comparison fails too.
    EXPECT_TRUE(RunUntil([&] { return graph_->state() != "Run"; }));
    return graph_->state();
  }
  void Reply(nlohmann::json fields, nlohmann::json config = nlohmann::json::object()) {
    // A bare {} argument becomes a null JSON value, not an empty object; it is turned into an
    // object here so that Reply({}, config) means "no field changed".
    if (fields.is_null()) fields = nlohmann::json::object();
    server().Control(
        {{"replyFields", {{"/requestServerStatus", fields}}}, {"statusConfig", config}});
  }

  GameClient* client_ = nullptr;
  std::unique_ptr<OneActionGraph> graph_;
  // The only text is in loc_cn, so a message in that language can be told from the English one in
  // the server's config.
  Texts texts_{"loc_cn", {{"loc.splash.server_check.maintenance.msg", "维护中"}}};
};

TEST_F(CheckServerStatusTest, StatusAndMaintenanceDecideTheAnswer) {
  struct Case {
    const char* name;
    nlohmann::json reply;
    std::string state;
    bool live;
    bool cached;
  };
  // The flag, not the status text, chooses Maintenance: SUCCESS with the flag is Maintenance,
  // while ERR_SERVER_MAINTENANCE without it is Up. The status is compared with its case, and only
  // the Up rows leave a cached response.
  const std::vector<Case> cases = {
      {"up", {{"responseStatus", "SUCCESS"}}, "Up", true, true},
      {"maintenance wins over SUCCESS",
       {{"responseStatus", "SUCCESS"}, {"responseServerMaintenance", true}},
       "Maintenance",
       false,
       false},
      {"ERR_SERVER_MAINTENANCE without the flag is up",
       {{"responseStatus", "ERR_SERVER_MAINTENANCE"}},
       "Up",
       true,
       true},
      {"no status", {{"responseStatus", nullptr}}, "Error", false, false},
      {"another status", {{"responseStatus", "ERR_LOCK_FAILED"}}, "Error", false, false},
      {"lower-case success", {{"responseStatus", "success"}}, "Error", false, false},
      {"no config", {{"responseConfigServerStatus", nullptr}}, "Error", false, false},
      {"no status reply",
       {{"_class", "com.tvk.game.model.response.ResponseUnauthorized"}},
       "Error",
       false,
       false},
  };
  for (const Case& c : cases) {
    // The client outlives the loop's cases, so a response cached by an earlier Up row would
    // otherwise still be there for a later row that expects none.
    client_->CacheConfigServerStatusResponse.reset();
    Reply(c.reply);
    LogCapture log;
    EXPECT_EQ(Check(), c.state) << c.name;
    EXPECT_EQ(graph_->Bool("live"), c.live) << c.name;
    EXPECT_EQ(client_->CacheConfigServerStatusResponse != nullptr, c.cached) << c.name;
    // Only rows that replace the status are checked for the log line; "no config" and "no status
    // reply" are errors for another reason. A null status is expected as empty text after the
    // colon.
    if (c.reply.contains("responseStatus") && c.state == "Error") {
      const nlohmann::json& status = c.reply["responseStatus"];
      EXPECT_EQ(
          log.Count("Response Status: " + (status.is_string() ? status.get<std::string>() : "")),
          1u)
          << c.name;
    }
  }
}

TEST_F(CheckServerStatusTest, MaintenanceMessageByLanguageWithTheLocalizedFallback) {
  Tovrin::Localizable::AddLocalizer(&texts_);
  const nlohmann::json end = {{"$date", "2024-05-01T12:00:00.000+0000"}};
  Reply({{"responseServerMaintenance", true}},
        {{"configLocMaintenanceMessage", {{"loc_en", "Back soon"}}},
         {"configMaintenanceEndDate", end}});
  struct Case {
    std::optional<std::string> language;
    std::string earlier;
    std::string message;
  };
  // The config has a message for loc_en only. For loc_cn a text already in the variable is kept,
  // and only an empty one is filled from the localizer.
  const std::vector<Case> cases = {
      {"loc_en", "", "Back soon"},
      {"", "", "Back soon"},  // no language reads the English entry
      {"loc_cn", "earlier", "earlier"},
      {"loc_cn", "", "维护中"},
  };
  for (const Case& c : cases) {
    Tovrin::Localizable::Language = c.language;
    EXPECT_EQ(Check(c.earlier), "Maintenance");
    EXPECT_EQ(graph_->String("message"), c.message) << c.language.value_or("none");
    EXPECT_EQ(graph_->String("end"),
              Tovrin::Helpers::DateTimeToString(engine::DateTime(2024, 5, 1, 12, 0, 0)));
  }
}

TEST_F(CheckServerStatusTest, TheMinimumVersionIsAndroidsOrStaysAsItWas) {
  Reply({}, {{"configMinClientVersions", {{"android", "2.1.0"}, {"ios", "3.0.0"}}}});
  EXPECT_EQ(Check(), "Up");
  EXPECT_EQ(graph_->String("version"), "2.1.0");
  // The second Check has a new graph, whose version starts from "1.0.0" again, so the "2.1.0"
  // found above cannot leak into this answer.
  Reply({}, {{"configMinClientVersions", {{"ios", "3.0.0"}}}});
  EXPECT_EQ(Check(), "Up");
  EXPECT_EQ(graph_->String("version"), "1.0.0");
}

TEST_F(CheckServerStatusTest, NoGameClientOrNoServerIsAnError) {
  server().Control({{"fail500", 3}});
  EXPECT_EQ(Check(), "Error");
  EXPECT_TRUE(graph_->Bool("live")) << "a transport error changes no variable";
  engine::Destroy(client_->gameObject());
  // A frame lets the destruction take effect before the next graph looks for a client.
  Frames(1);
  EXPECT_EQ(Check(), "Error");
  // A missing client does write live, unlike the transport error above, which leaves it true.
  EXPECT_FALSE(graph_->Bool("live"));
}

}  // namespace
