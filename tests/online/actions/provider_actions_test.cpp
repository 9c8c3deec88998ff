/*
 * Runs the Facebook, Apple and push token actions in graphs of one action with no provider behind
 * them, and checks the state each graph reaches and the variables it holds afterwards. The
 * variables start with marker values, so an untouched one can be told from a written one. The
 * Facebook helpers keep the profile name in static state, which the username test fills and clears
 * itself. The push token action is tested in two steps: what it answers on entering its state, and
 * how its reply handler, called by hand, judges a reply.
 */
#include "online/actions/provider_actions.h"

#include <gtest/gtest.h>

#include "engine/core/settings.h"
#include "engine/device/installed_applications.h"
#include "online/model/game_messages.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/one_action_graph.h"

namespace {
using porrel::testing::OneActionGraph;
using Tovrin::Facebook::Utilities;

using ProviderActionsTest = porrel::testing::EngineTest;

// "a" and "b" start as "kept" to expose any unwanted write. "flag" starts as true because the
// expected answer is false, which would otherwise look the same as no answer.
const nlohmann::json kTexts = {{{"name", "a"}, {"type", "String"}, {"value", "kept"}},
                               {{"name", "b"}, {"type", "String"}, {"value", "kept"}},
                               {{"name", "error"}, {"type", "String"}},
                               {{"name", "flag"}, {"type", "Bool"}, {"value", true}}};

TEST_F(ProviderActionsTest, EachProviderActionAnswersAsThisBuildHasNoProvider) {
  struct Case {
    std::string action;
    nlohmann::json fields;
    nlohmann::json events;
    std::string state;  // after one frame
    std::string error;
  };
  // There are three patterns. Facebook init, login and username requests stay silent and leave the
  // graph in "Run"; FacebookHasLogin answers no; the Apple actions fail and put a text in "error".
  // A graph that waits on one of the silent actions needs another way out.
  const std::vector<Case> cases = {
      {"FacebookInit", {}, {{"onSuccess", "Yes"}, {"onError", "No"}}, "Run", ""},
      {"FacebookLogin",
       {{"fbToken", {{"var", "a"}}},
        {"fbUserId", {{"var", "b"}}},
        {"errorCode", {{"var", "error"}}}},
       {{"onSuccess", "Yes"}, {"onFailed", "No"}},
       "Run",
       ""},
      {"FacebookHasLogin",
       {{"loggedIn", {{"var", "flag"}}}},
       {{"trueEvent", "Yes"}, {"falseEvent", "No"}},
       "No",
       ""},
      {"FacebookRequestUsername",
       {{"username", {{"var", "a"}}}},
       {{"onSuccess", "Yes"}, {"onError", "No"}},
       "Run",
       ""},
      {"AppleLogin",
       {{"appleUserId", {{"var", "a"}}},
        {"appleLoginToken", {{"var", "b"}}},
        {"errorCode", {{"var", "error"}}}},
       {{"onSuccess", "Yes"}, {"onFailed", "No"}},
       "No",
       "Unsupported platform."},
      {"AppleQuickLogin",
       {{"appleUserId", {{"var", "a"}}},
        {"appleLoginToken", {{"var", "b"}}},
        {"errorCode", {{"var", "error"}}}},
       {{"onSuccess", "Yes"}, {"onFailed", "No"}},
       "No",
       "Unsupported platform."},
      {"AppleGetCredential",
       {{"errorCode", {{"var", "error"}}}},
       {{"authorizedEvent", "Yes"}, {"errorEvent", "No"}},
       "No",
       "Unsupported platform."},
  };
  for (const Case& c : cases) {
    // An empty {} in the table makes a null JSON value, which is turned into an empty object
    // before the graph gets it.
    nlohmann::json fields = c.fields.is_null() ? nlohmann::json::object() : c.fields;
    OneActionGraph graph("Tovrin.Common.Actions." + c.action, fields, c.events, kTexts);
    Frames(2);
    EXPECT_EQ(graph.state(), c.state) << c.action;
    EXPECT_EQ(graph.String("a"), "kept") << c.action << ": no provider output";
    EXPECT_EQ(graph.String("b"), "kept") << c.action;
    EXPECT_EQ(graph.String("error"), c.error) << c.action;
    if (c.action == "FacebookHasLogin") {
      // The variable began as true, so a false here was written by the action.
      EXPECT_FALSE(graph.Bool("flag"));
    }
  }
}

TEST_F(ProviderActionsTest, FacebookHasLoginEveryFrameKeepsWritingFalse) {
  // With everyFrame set the action raises neither event and stays active, so it can go on updating
  // the variable.
  OneActionGraph graph("Tovrin.Common.Actions.FacebookHasLogin",
                       {{"loggedIn", {{"var", "flag"}}}, {"everyFrame", true}},
                       {{"trueEvent", "Yes"}, {"falseEvent", "No"}}, kTexts);
  Frames(1);
  EXPECT_FALSE(graph.Bool("flag"));
  // Set back to true between two frames, so that the second false must come from a new write and
  // not from the first one.
  graph.fsm().Variables().GetFsmBool("flag")->SetValue(true);
  Frames(1);
  EXPECT_FALSE(graph.Bool("flag")) << "written again in the frame";
  EXPECT_EQ(graph.state(), "Run") << "no event";
  EXPECT_TRUE(graph.action<Tovrin::Common::Actions::FacebookHasLogin>().UseEveryFrame());
}

TEST_F(ProviderActionsTest, AUsernameComesFromTheCacheInTheNextFrame) {
  // Has to be set before the graph runs, since the action answers only from this cached name; with
  // no name it would stay in "Run".
  Utilities::profileName = "Chef";
  OneActionGraph graph("Tovrin.Common.Actions.FacebookRequestUsername",
                       {{"username", {{"var", "a"}}}}, {{"onSuccess", "Yes"}, {"onError", "No"}},
                       kTexts);
  Frames(1);
  EXPECT_EQ(graph.state(), "Run") << "the graph starts in this frame; the name comes in the next";
  Frames(1);
  EXPECT_EQ(graph.state(), "Yes");
  EXPECT_EQ(graph.String("a"), "Chef");

  int calls = 0;
  // The last argument forces a new request. It passes over the cached "Chef", and without a
  // provider no answer comes.
  Utilities::GetProfileNameAsync([&](const std::string&) { ++calls; }, {}, true);
  // Takes away the cached name so that the unforced call below finds nothing either. It also keeps
  // the static name from reaching later tests.
  Utilities::profileName.clear();
  Utilities::GetProfileNameAsync([&](const std::string&) { ++calls; }, {}, false);
  Utilities::GetProfilePictureAsync([&](engine::Ref<engine::Sprite>) { ++calls; }, {}, false);
  Frames(2);
  EXPECT_EQ(calls, 0) << "forced, or nothing cached: no call";
  // Both start with values the callback must change. They are checked without running a frame, so
  // the callback has to come within the call itself.
  bool shared = true;
  std::string text = "x";
  Utilities::ShareScreenshot(
      [&](bool ok, const std::string& t) {
        shared = ok;
        text = t;
      },
      {});
  EXPECT_FALSE(shared);
  EXPECT_EQ(text, "");
}

TEST_F(ProviderActionsTest, TheFacebookAppIsInstalledWhenTheDeviceSaysSo) {
  EXPECT_FALSE(Utilities::IsFacebookAppInstalled());
  engine::Settings::SetString(engine::InstalledApplications::kSettingKey,
                              "com.example.a;com.facebook.katana");
  EXPECT_TRUE(Utilities::IsFacebookAppInstalled());
  // Identifiers are compared whole: "com.facebook" is only the beginning of an installed one and
  // does not count.
  EXPECT_FALSE(engine::InstalledApplications::IsInstalled("com.facebook"));
  EXPECT_FALSE(engine::InstalledApplications::IsInstalled(""));
  // Each question is recorded in order, whatever its answer. The first two come from the two
  // IsFacebookAppInstalled calls, the last two from the direct ones.
  EXPECT_EQ(
      engine::InstalledApplications::queries(),
      (std::vector<std::string>{"com.facebook.katana", "com.facebook.katana", "com.facebook", ""}));
}

TEST_F(ProviderActionsTest, ThePushTokenSucceedsWithoutSendingAndItsReplyIsJudgedStrictly) {
  using Reply = com::tvk::porrel::game::model::response::ResponseSetFCMToken;
  OneActionGraph graph("Tovrin.Vesko.Actions.RequestSetFCMToken",
                       {{"FCMToken", ""}, {"errorReason", {{"var", "error"}}}},
                       {{"onSuccess", "Yes"}, {"onError", "No"}}, kTexts);
  Frames(1);
  // The success event is raised on entering, without waiting for a server reply, so reaching this
  // state does not prove that a token was stored.
  EXPECT_EQ(graph.state(), "Yes") << "an empty token too";

  struct Case {
    std::shared_ptr<com::tvk::common::model::response::ResponseMessage> reply;
    std::string state;
    std::string error;
  };
  auto status = [](std::optional<std::string> s) {
    auto r = std::make_shared<Reply>();
    r->responseStatus = std::move(s);
    return r;
  };
  using Analytics = com::tvk::porrel::game::model::response::ResponseClientAnalytics;
  // A null reply or one of another type is ignored and the graph stays in "Run". A reply of the
  // right type always decides: "SUCCESS" leads to "Yes", a missing status to "No" without an error
  // text, and another status to "No" with that status as the error. The cases share one graph and
  // its "error" variable, so the one that fills it stands last.
  const std::vector<Case> cases = {
      {nullptr, "Run", ""},
      {std::make_shared<Analytics>("SUCCESS"), "Run", ""},
      {status("SUCCESS"), "Yes", ""},
      {status(std::nullopt), "No", ""},
      {status("ERR_LOCK_FAILED"), "No", "ERR_LOCK_FAILED"},
  };
  auto& action = graph.action<Tovrin::Vesko::Actions::RequestSetFCMToken>();
  engine::FsmEvent* yes = engine::FsmEvent::GetFsmEvent("Yes");
  for (const Case& c : cases) {
    // Back in the action's state without its answer on entering, to hear the reply's.
    action.onSuccess = nullptr;
    graph.fsm().Event("RETRY");
    ASSERT_EQ(graph.state(), "Run");
    // Put back before the reply is handed in; without it a successful reply would have no event to
    // raise and the graph would stay in "Run".
    action.onSuccess = yes;
    action.OnResponseSetFCMToken(c.reply);
    EXPECT_EQ(graph.state(), c.state) << c.error;
    EXPECT_EQ(graph.String("error"), c.error);
  }
}

}  // namespace
