/*
 * Runs the application info actions inside small state graphs and checks the events they send, the
 * variables they write and whether they finish. Run wraps an action's type and fields in graph
 * JSON and starts it; the tests then read the event off the state the graph stands in, which stays
 * Run when nothing was sent. The version and the build kind come from a file that Configure writes
 * and loads into the process-wide Application, so Configure goes before the graph that reads them.
 */
#include "actions/app/app_info_actions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/flow/fsm_event.h"
#include "game/controller/game_controller.h"
#include "online/client/game_client.h"
#include "tests/actions/action_graph.h"
#include "tests/support/engine_fixture.h"

namespace porrel::testing {
namespace {
using engine::Application;

// Notes what its bool holds as its state is entered.
class NoteBool : public engine::FsmStateAction {
 public:
  engine::FsmBool value;
  // Static, because the graph builds the action from its registered name and a test has no
  // instance at hand to ask. The list carries over from graph to graph, so a test that reads it
  // clears it first.
  static inline std::vector<bool> noted;
  template <class V>
  void VisitFields(V& v) {
    v("value", value);
  }
  void OnEnter() override {
    // The value is noted before Finish, so one entry into the state adds one element whatever the
    // graph does next.
    noted.push_back(value.Value());
    Finish();
  }
};
// Ties the type to the name that graph JSON gives under "type"; the Built state further down is
// made from text and finds the action by it.
ENGINE_REGISTER_ACTION(NoteBool, "Tests.NoteBool");

class AppInfoActionsTest : public EngineTest {
 protected:
  // The loaded configuration belongs to the process and not to the test, so fixed values go back
  // in before the base fixture is taken down. Otherwise a later test could see 2.4.1 or a debug
  // build.
  void TearDown() override {
    Configure(
        R"({"version": "1.0.0", "engineVersion": "porrel-engine 1.0", "isDebugBuild": false})");
    EngineTest::TearDown();
  }
  // Takes the whole JSON object that becomes the value of "application", braces included.
  void Configure(const std::string& application) {
    const auto file = dataDir() / "app.json";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // file is read back. A named stream could still hold the text in its buffer at that point.
    std::ofstream(file) << R"({"application": )" << application << "}";
    ASSERT_TRUE(Application::LoadConfiguration(file));
  }
  // The fields are the members of a JSON object without its braces, the variables a
  // comma-separated run of objects. Both are spliced in as they are, so a quote inside a value
  // would break the JSON.
  static RunningGraph Run(const std::string& type, const std::string& fields,
                          const std::string& variables = "",
                          const std::vector<std::string>& events = {}) {
    return StartGraph(R"({"type": ")" + type + R"(", "fields": {)" + fields + "}}", variables,
                      events);
  }
};

TEST_F(AppInfoActionsTest, VersionsCompareByTheirThreeNumbersAndAFailedTextIsOlder) {
  struct Case {
    std::string version1, version2, event;
  };
  // The event says how version1 stands to version2, by number and not by text: 1.2.10 is newer
  // than 1.2.9 because 10 > 9. "1.2" has too few pieces and reads as 0.0.0, so it is older than
  // 0.0.1 and equal to "abc". A piece may have a sign or a space before it, but an empty one, a
  // suffix or an overflow makes the text fail.
  const Case cases[] = {
      {"1.2.10", "1.2.9", "newer"},
      {"1.10.0", "1.9.9", "newer"},
      {"1.2.3", "1.2.3", "equal"},
      {"1.2.9", "1.2.10", "older"},
      {"2.0.0", "1.99.99", "newer"},
      {"1.2", "0.0.1", "older"},
      {"0.0.1", "1.2", "newer"},
      {"1.2.3-beta", "1.2.3", "older"},
      {"1.2.3-beta", "1.2", "newer"},  // both fail: 1.2.0 against 0.0.0
      {"", "", "equal"},
      {"1.2.3.4", "1.2.3", "older"},
      {" 1.2.3", "1.2.3", "equal"},
      {"+1.-2.3", "1.-2.3", "equal"},
      {"1..3", "1.0.3", "older"},
      {"abc", "1.2", "equal"},
      {"1.2.99999999999", "1.2.0", "older"},
  };
  for (const Case& c : cases) {
    RunningGraph g = Run("ApplicationVersionCompare",
                         R"("version1": ")" + c.version1 + R"(", "version2": ")" + c.version2 +
                             R"(", "older": "older", "equal": "equal", "newer": "newer")",
                         "", {"older", "equal", "newer"});
    EXPECT_EQ(g.state(), c.event) << c.version1 << " vs " << c.version2;
  }
  // Two failed texts are ordered by the numbers read before the failure, so what the parser leaves
  // behind matters as much as its ok flag.
  const auto parsed = ApplicationVersionCompare::ParseVersion("4.x.6");
  EXPECT_FALSE(parsed.ok);
  EXPECT_EQ(parsed.major, 4);
  EXPECT_EQ(parsed.minor, 0);
  EXPECT_EQ(parsed.revision, 0) << "reading stops at the first piece that fails";
}

TEST_F(AppInfoActionsTest, NumbersAsTextCompareAsSigned64BitOrSendNothing) {
  struct Case {
    std::string a, b, state;
  };
  // Run as the expected state means that no event was sent. The fourth row holds the two ends of
  // the signed 64-bit range, whose difference would itself overflow; 9223372036854775808 is one
  // past the upper end and counts as unparsable. Leading zeros and surrounding spaces do no harm.
  const Case cases[] = {{"007", "7", "equal"},
                        {"abc", "1", "Run"},
                        {"1", "", "Run"},
                        {"-9223372036854775808", "9223372036854775807", "lessThan"},
                        {"9223372036854775808", "1", "Run"},
                        {" 12 ", "-3", "greaterThan"}};
  for (const Case& c : cases) {
    RunningGraph g =
        Run("StringToLongCompare",
            R"("string1": ")" + c.a + R"(", "string2": ")" + c.b +
                R"(", "equal": "equal", "lessThan": "lessThan", "greaterThan": "greaterThan")",
            "", {"equal", "lessThan", "greaterThan"});
    EXPECT_EQ(g.state(), c.state) << c.a << " vs " << c.b;
    EXPECT_TRUE(g.action<engine::FsmStateAction>().Finished()) << "also without an event";
  }
}

TEST_F(AppInfoActionsTest, Sha1AndLerpRepeatEveryFrameWhenAsked) {
  // Without everyFrame the hash would be taken once, at the start, and the second check would
  // still find the digest of "abc".
  RunningGraph sha =
      Run("ComputeSha1", R"("text": {"var": "t"}, "sha1": {"var": "h"}, "everyFrame": true)",
          R"({"name": "t", "type": "String", "value": "abc"},
                            {"name": "h", "type": "String"})");
  auto& vars = sha.fsm->Variables();
  EXPECT_EQ(vars.GetFsmString("h")->Value(), "a9993e364706816aba3e25717850c26c9cd0d89d");
  vars.GetFsmString("t")->SetValue("Café");
  sha.fsm->Update();
  EXPECT_EQ(vars.GetFsmString("h")->Value(), "7d640861339732865c0b8115ba34f943e54fd3d4")
      << "the UTF-8 bytes";

  struct Case {
    float t, expected;
  };
  // The factor is held to 0..1 before it is used: 1.5 gives 20 and -1 gives 10, while 0.25 gives
  // 10 + 0.25 * 10 = 12.5. With everyFrame left out the action is finished after its first answer.
  for (const Case& c : {Case{1.5f, 20}, Case{-1, 10}, Case{0.25f, 12.5f}, Case{1, 20}}) {
    RunningGraph lerp = Run("FloatLerp",
                            R"("fromFloat": 10, "toFloat": 20, "lerpValue": )" +
                                std::to_string(c.t) + R"(, "storeResult": {"var": "r"})",
                            R"({"name": "r", "type": "Float"})");
    EXPECT_FLOAT_EQ(lerp.fsm->Variables().GetFsmFloat("r")->Value(), c.expected) << c.t;
    EXPECT_TRUE(lerp.action<engine::FsmStateAction>().Finished());
  }
}

TEST_F(AppInfoActionsTest, TheApplicationsVersionAndBuildKindAsTheEngineReportsThem) {
  Configure(R"({"version": "2.4.1", "engineVersion": "porrel-engine 9", "isDebugBuild": true})");
  RunningGraph version =
      Run("ApplicationVersion", R"("version": {"var": "v"}, "engineVersion": {"var": "e"})",
          R"({"name": "v", "type": "String"}, {"name": "e", "type": "String"})");
  EXPECT_EQ(version.fsm->Variables().GetFsmString("v")->Value(), "2.4.1");
  EXPECT_EQ(version.fsm->Variables().GetFsmString("e")->Value(), "porrel-engine 9");

  const std::string fields =
      R"("isDebugBuildEvent": "debug", "isProdBuildEvent": "prod", "storeResult": {"var": "b"})";
  const std::string variables = R"({"name": "b", "type": "Bool"})";
  RunningGraph debug = Run("ApplicationCheckIfDebugBuild", fields, variables, {"debug", "prod"});
  EXPECT_EQ(debug.state(), "debug");
  EXPECT_TRUE(debug.fsm->Variables().GetFsmBool("b")->Value());

  Configure(R"({"isDebugBuild": false})");
  RunningGraph prod = Run("ApplicationCheckIfDebugBuild", fields, variables, {"debug", "prod"});
  EXPECT_EQ(prod.state(), "prod");
  EXPECT_FALSE(prod.fsm->Variables().GetFsmBool("b")->Value());
}

// The build event goes out before the bool is stored: a state that the event enters at once
// (an event sent outside a pass is handled in the call) still reads the bool as it was.
TEST_F(AppInfoActionsTest, TheBuildEventGoesOutBeforeTheBoolIsStored) {
  for (const bool debug : {true, false}) {
    SCOPED_TRACE(debug ? "debug" : "prod");
    Configure(std::string(R"({"isDebugBuild": )") + (debug ? "true" : "false") + "}");
    NoteBool::noted.clear();
    // Both states bind the same variable b: Run stores the build kind there and Built notes what
    // it holds on entry, so the noted value tells which of the event and the store came first.
    auto asset = engine::FlowGraphAsset::FromText(R"({"start": "Run", "events": ["BUILD"],
        "variables": [{"name": "b", "type": "Bool"}],
        "states": [
          {"name": "Run", "actions": [{"type": "ApplicationCheckIfDebugBuild",
             "fields": {"storeResult": {"var": "b"}}}],
           "transitions": [{"event": "BUILD", "to": "Built"}]},
          {"name": "Built", "actions": [{"type": "Tests.NoteBool",
             "fields": {"value": {"var": "b"}}}]}]})",
                                                  "build.graph.json");
    auto fsm = engine::Fsm::Create(*asset, nullptr);
    fsm->Start();  // no events bound yet: it stays in Run, having stored the bool
    // The events are set on the live action and not in the JSON, so that Start can store the bool
    // without leaving Run. A cast to a reference throws if the action is of another type.
    auto& check =
        dynamic_cast<ApplicationCheckIfDebugBuild&>(*fsm->GetState("Run")->Actions().at(0));
    engine::FsmBool* b = fsm->Variables().GetFsmBool("b");
    ASSERT_EQ(b->Value(), debug);
    // Flips b so that the old value differs from the one about to be stored. In the debug round b
    // goes from true to false, BUILD enters Built, which notes false, and then the action stores
    // true.
    b->SetValue(!debug);
    (debug ? check.isDebugBuildEvent : check.isProdBuildEvent) =
        engine::FsmEvent::GetFsmEvent("BUILD");
    check.OnEnter();
    EXPECT_EQ(fsm->ActiveStateName(), "Built");
    EXPECT_EQ(NoteBool::noted, std::vector<bool>{!debug}) << "the event came first";
    EXPECT_EQ(b->Value(), debug) << "and then the bool";
  }
}

TEST_F(AppInfoActionsTest, AnAnalyticsEventGoesOnlyWithAGameClientAndAGameController) {
  // Opened before the first run, so the zero count covers both graphs: the one without a client
  // and the one with a client but no controller.
  engine::LogCapture log;
  const std::string fields = R"("eventType": "SHOP_OPEN")";
  Run("RequestClientAnalytic", fields);
  engine::GameObject::Create("GameClient")->AddComponent<Tovrin::Common::GameClient>();
  Run("RequestClientAnalytic", fields);
  EXPECT_EQ(log.Count("Analytic Event"), 0u);

  // The controller is taken away before its first frame, so it makes no sub-controllers.
  engine::GameObject* game = engine::GameObject::Create("GameController");
  game->AddComponent<Porrel::GameController>();
  RunningGraph sent = Run("RequestClientAnalytic", fields);
  EXPECT_TRUE(sent.action<engine::FsmStateAction>().Finished());
  EXPECT_EQ(log.Count("===== Analytic Event : SHOP_OPEN / LEVEL_0"), 1u);
  EXPECT_EQ(log.Count("=====RequestClientAnalytics failed: "), 1u)
      << "no callbacks: the failure is only the client's own line";
  engine::Destroy(game);
}

}  // namespace
}  // namespace porrel::testing
