// The flow-graph actions of localization, run in graphs against the fixture localizers.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/content/content.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/flow/flow_graph.h"
#include "engine/ui/graphic.h"
#include "localization/localizable.h"
#include "tests/support/engine_fixture.h"

namespace porrel::testing {
namespace {

using engine::Content;
using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;
using Tovrin::Localizable;

// tests/fixtures/localization: "common.level.label" is "Level {num}" in loc_en.
class LocalizationActionsTest : public EngineTest {
 protected:
  // Only the content is opened here. Texts are loaded by LoadTexts, because some tests need to
  // begin with no localizer and no language.
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(Content::Initialize(SourceDir() / "tests/fixtures/localization"));
  }
  void LoadTexts() {
    Localizable::RegisterAllLocalizables("localizers");
    // Registration only starts the load, which lands later in a frame, so frames must pass before
    // the texts can be used.
    Frames(2);
    Localizable::SetLanguage("loc_en");
  }

  // A graph whose "Run" state holds the one action, with SUCCESS and ERROR leading to states of
  // those names and FINISHED to "Done"; the variables result, language and error are texts.
  engine::FlowGraph* Run(const std::string& type, const std::string& fields,
                         GameObject* target = nullptr, const char* objectName = "Graph") {
    // The type and fields are pasted into the JSON as they are, so fields must be a complete JSON
    // object. The transitions make events countable: SUCCESS leads from Run or Done to Success,
    // and a second one on to Again. Done still listens, which shows answers that come after the
    // action finished, and Error accepts SUCCESS so that a late success after a failure would be
    // seen.
    const std::string text = R"({"name": "Actions", "start": "Run",
      "variables": [{"name": "result", "type": "String"},
                    {"name": "language", "type": "String", "value": "unset"},
                    {"name": "error", "type": "String"},
                    {"name": "target", "type": "GameObject"}],
      "events": ["SUCCESS", "ERROR"],
      "states": [
        {"name": "Run", "actions": [{"type": ")" +
                             type + R"(", "fields": )" + fields + R"(}],
         "transitions": [{"event": "FINISHED", "to": "Done"}, {"event": "SUCCESS", "to": "Success"},
                         {"event": "ERROR", "to": "Error"}]},
        {"name": "Done", "transitions": [{"event": "SUCCESS", "to": "Success"},
                                         {"event": "ERROR", "to": "Error"}]},
        {"name": "Success", "transitions": [{"event": "SUCCESS", "to": "Again"}]},
        {"name": "Again"},
        {"name": "Error", "transitions": [{"event": "SUCCESS", "to": "Success"}]}]})";
    // The graph is given a plain pointer, so the fixture keeps the asset for as long as the graph
    // may run.
    assets_.push_back(engine::FlowGraphAsset::FromText(text, "actions.graph.json"));
    EXPECT_NE(assets_.back(), nullptr);
    auto* graph = GameObject::Create(objectName)->AddComponent<engine::FlowGraph>();
    graph->SetGraph(assets_.back().get());
    Frames(1);
    // The variable is set after the first frame, when the state machine is running. An action
    // therefore sees no target in its first frame, and has to repeat to make use of one.
    if (target) graph->Fsm()->Variables().GetFsmGameObject("target")->SetValue(target);
    return graph;
  }
  static std::string Var(engine::FlowGraph* graph, const char* name) {
    return graph->Fsm()->Variables().GetFsmString(name)->Value();
  }
  static std::string State(engine::FlowGraph* graph) { return graph->Fsm()->ActiveStateName(); }
  // The graph's state and the registered localizers in the first frame's tasks, before the
  // loads asked in that frame land (later in the frame).
  struct BeforeTheLoads {
    std::string state;
    size_t localizers = 0;
  };
  engine::FlowGraph* RunWatchingTheFirstFrame(const std::string& type, const std::string& fields,
                                              BeforeTheLoads& seen) {
    // The hook goes in before Run, whose single frame is the one to watch, and comes out before
    // this function returns, because it holds a reference to the caller's record.
    const uint64_t hook = engine::Engine::AddPhaseHook(engine::Phase::Tasks, [&seen] {
      // Once a state name is recorded, later calls leave the record alone.
      if (!seen.state.empty()) return;
      // The graph has a name of its own, so that the search cannot find another one that a test
      // made earlier under the default name.
      seen.state = State(GameObject::Find("Watched")->GetComponent<engine::FlowGraph>());
      seen.localizers = Localizable::localizers().size();
    });
    engine::FlowGraph* graph = Run(type, fields, nullptr, "Watched");
    engine::Engine::RemovePhaseHook(hook);
    return graph;
  }

  std::vector<std::unique_ptr<engine::FlowGraphAsset>> assets_;
};

TEST_F(LocalizationActionsTest, LocalizeTextFillsOnlyNamedPlaceholdersAndFallsBackToTheDefault) {
  LoadTexts();
  struct Case {
    const char* name;
    std::string fields;
    const char* result;
    const char* state;  // where the graph is after two frames
    size_t warnings;
  };
  // A repeating action does not finish, so its graph stays in Run unless an event takes it away.
  // In the last case SUCCESS comes in the first frame and the graph leaves Run, which stops the
  // action; the state is therefore Success and not Again. A key without a value is replaced by
  // empty text, turning "Level {num}" into "Level " with one warning.
  const Case cases[] = {
      {"an empty key is skipped",
       R"({"localizeKey": "common.level.label", "keys": ["num", ""], "values": ["5", "x"],
           "result": {"var": "result"}})",
       "Level 5", "Done", 0},
      {"no keys, no parameters",
       R"({"localizeKey": "common.level.label", "result": {"var": "result"}})", "Level {num}",
       "Done", 0},
      {"fewer values than keys read as empty",
       R"({"localizeKey": "common.level.label", "keys": ["num"], "values": [],
           "result": {"var": "result"}})",
       "Level ", "Done", 1},
      {"fewer values than keys while repeating: one warning, not one a frame",
       R"({"localizeKey": "common.level.label", "keys": ["num"], "values": [],
           "everyFrame": true, "result": {"var": "result"}})",
       "Level ", "Run", 1},
      {"not found: the default, and no event even when repeating",
       R"({"localizeKey": "absent.key", "defaultValue": "Plan B", "everyFrame": true,
           "onSuccess": "SUCCESS", "result": {"var": "result"}})",
       "Plan B", "Run", 0},
      {"found while repeating: onSuccess every frame",
       R"({"localizeKey": "greeting", "everyFrame": true, "onSuccess": "SUCCESS",
           "result": {"var": "result"}})",
       "Hello", "Success", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The capture is new for each case, but graphs of earlier cases stay in the scene and the
    // repeating one goes on. If it warned in every frame, the later cases that expect no warning
    // would fail.
    LogCapture log;
    auto* graph = Run("Tovrin.Localizables.Action.LocalizeText", c.fields);
    // Run has already played one frame; this is the second.
    Frames(1);
    EXPECT_EQ(Var(graph, "result"), c.result);
    EXPECT_EQ(State(graph), c.state);
    EXPECT_EQ(log.Count(LogLevel::Warning), c.warnings);
  }
}

TEST_F(LocalizationActionsTest, LocalizeTextWritesItsResultOntoTheTarget) {
  LoadTexts();
  GameObject* label = GameObject::Create("Label", nullptr, engine::TransformKind::Rect);
  label->AddComponent<engine::Text>();
  // The key is absent, so the default text is what must reach the label. The action repeats
  // because the target is only known from the second frame.
  auto* graph = Run("Tovrin.Localizables.Action.LocalizeText",
                    R"({"localizeKey": "absent.key", "defaultValue": "Plan B",
                        "everyFrame": true, "target": {"var": "target"},
                        "result": {"var": "result"}})",
                    label);
  Frames(1);
  EXPECT_EQ(label->GetComponent<engine::Text>()->text(), "Plan B");
  engine::Destroy(label);
  // The action is still repeating here, now with a target that was destroyed, and must go on
  // filling its result.
  Frames(2);  // a target that went is left alone
  EXPECT_EQ(Var(graph, "result"), "Plan B");
}

TEST_F(LocalizationActionsTest, QuickLocalizeTextPicksTheValueOfTheCurrentLanguage) {
  LoadTexts();
  const std::string fields =
      R"({"locLanguages": ["loc_en", "loc_cn"], "locValues": ["Hi {who}", "Ni hao {who}"],
          "defaultValue": "Hey {who}", "keys": ["who"], "values": ["Mo"],
          "result": {"var": "result"}})";
  // Languages and values pair up by position. loc_fr is not in the list, so the default is used,
  // and its placeholder is filled like the others: "Hey {who}" becomes "Hey Mo".
  const std::pair<const char*, const char*> cases[] = {
      {"loc_cn", "Ni hao Mo"}, {"loc_en", "Hi Mo"}, {"loc_fr", "Hey Mo"}};
  for (auto [language, result] : cases) {
    SCOPED_TRACE(language);
    Localizable::SetLanguage(language);
    auto* graph = Run("Tovrin.Localizables.Action.QuickLocalizeText", fields);
    EXPECT_EQ(Var(graph, "result"), result);
  }
  LogCapture log;
  // loc_cn is the second language but there is just one value, so its position has nothing to
  // read.
  Localizable::SetLanguage("loc_cn");
  auto* shorter = Run("Tovrin.Localizables.Action.QuickLocalizeText",
                      R"({"locLanguages": ["loc_en", "loc_cn"], "locValues": ["Hi"],
                          "defaultValue": "Hey", "everyFrame": true,
                          "result": {"var": "result"}})");
  // Together with the frame inside Run the action runs four times, against one expected warning.
  Frames(3);
  EXPECT_EQ(Var(shorter, "result"), "Hey") << "a missing value is empty, so the default shows";
  EXPECT_EQ(log.Count(LogLevel::Warning), 1u) << "once, though it runs every frame";
}

TEST_F(LocalizationActionsTest, SetAndGetLanguageLeaveTheLanguageInForceInTheVariable) {
  auto* before =
      Run("Tovrin.Localizables.Action.GetLanguage", R"({"language": {"var": "language"}})");
  // The variable starts as "unset", so an empty text proves that the action wrote to it.
  EXPECT_EQ(Var(before, "language"), "") << "no language set yet";
  EXPECT_EQ(State(before), "Done");

  auto* set = Run("Tovrin.Localizables.Action.SetLanguage", R"({"language": "loc_cn"})");
  EXPECT_EQ(State(set), "Done");
  EXPECT_EQ(Localizable::Language, "loc_cn");

  // The error variable serves as a text that is empty at first. The action must not apply the
  // empty language, and puts the one in force into the variable instead.
  auto* empty = Run("Tovrin.Localizables.Action.SetLanguage", R"({"language": {"var": "error"}})");
  EXPECT_EQ(Var(empty, "error"), "loc_cn") << "an empty text writes back the previous language";
  EXPECT_EQ(Localizable::Language, "loc_cn");

  auto* get = Run("Tovrin.Localizables.Action.GetLanguage", R"({"language": {"var": "language"}})");
  EXPECT_EQ(Var(get, "language"), "loc_cn");
}

TEST_F(LocalizationActionsTest, LoadLocalizerAnswersOnceWhenWaitingAndTwiceOtherwise) {
  for (const bool wait : {true, false}) {
    SCOPED_TRACE(wait ? "waiting" : "not waiting");
    // The second round needs an engine without the localizers of the first, or the count of 0
    // below would not hold. The reset is followed by opening the content again.
    engine::Engine::Reset();
    ASSERT_TRUE(Content::Initialize(SourceDir() / "tests/fixtures/localization"));
    BeforeTheLoads seen;
    auto* graph =
        RunWatchingTheFirstFrame("Tovrin.Common.Actions.LoadLocalizer",
                                 std::string(R"({"label": "localizers", "OnComplete": "SUCCESS",
                        "OnError": "ERROR", "waitForComplete": )") +
                                     (wait ? "true" : "false") + "}",
                                 seen);
    // When waiting, the action finishes at once and its only SUCCESS comes with the end of the
    // load, taking Done to Success. Otherwise one SUCCESS is sent right away and another at the
    // end, taking Run to Success and then to Again.
    EXPECT_EQ(seen.state, wait ? "Done" : "Success");
    EXPECT_EQ(seen.localizers, 0u) << "loads complete after the call, later in the frame";
    Frames(2);
    EXPECT_FALSE(Localizable::localizers().empty());
    EXPECT_EQ(State(graph), wait ? "Success" : "Again");
  }
}

TEST_F(LocalizationActionsTest, LoadLocalizerOfALabelLoadedAlreadyAnswersAsAFreshOneDoes) {
  // A reloaded start scene runs the action again on texts that are loaded: the load completes
  // in a later frame all the same, so the action, which subscribes after it starts the load,
  // still hears the end.
  const std::string fields =
      R"({"label": "localizers", "OnComplete": "SUCCESS", "OnError": "ERROR",
          "waitForComplete": true})";
  auto* first = Run("Tovrin.Common.Actions.LoadLocalizer", fields);
  Frames(2);
  ASSERT_EQ(State(first), "Success");
  // The number is kept to show that loading the same label twice does not register its localizers
  // twice.
  const size_t localizers = Localizable::localizers().size();
  BeforeTheLoads seen;
  auto* second = RunWatchingTheFirstFrame("Tovrin.Common.Actions.LoadLocalizer", fields, seen);
  EXPECT_EQ(seen.state, "Done") << "the load of what is loaded completes after the call";
  Frames(2);
  EXPECT_EQ(State(second), "Success");
  // The first graph would have moved on to Again if it had still been listening to the second
  // load.
  EXPECT_EQ(State(first), "Success") << "the first visit is over and hears nothing more";
  EXPECT_EQ(Localizable::localizers().size(), localizers) << "each localizer registered once";
}

TEST_F(LocalizationActionsTest, LoadLocalizerFailureIsTheErrorEventAndEndsBothHandlers) {
  LogCapture log;
  auto* graph = Run("Tovrin.Common.Actions.LoadLocalizer",
                    R"({"label": "dangling", "OnComplete": "SUCCESS", "OnError": "ERROR",
                        "waitForComplete": true, "errorMessage": {"var": "error"},
                        "verbose": true})");
  Frames(3);
  // The action has already finished when the load fails, so the ERROR event takes the graph from
  // Done to Error.
  EXPECT_EQ(State(graph), "Error");
  EXPECT_FALSE(Var(graph, "error").empty());
  EXPECT_EQ(log.Count("Failed to instantiate all Scriptable Objects with label dangling, due to " +
                      Var(graph, "error")),
            1u);

  // A later load of another label is not taken for this one.
  Localizable::RegisterAllLocalizables("localizers");
  Frames(2);
  // Error has a transition on SUCCESS, so a handler left over from the failed load would have
  // moved the graph to Success when this one completed.
  EXPECT_EQ(State(graph), "Error");
}

TEST_F(LocalizationActionsTest, LoadLocalizerTellsNothingToAGraphThatWent) {
  // The graph goes in the frame's tasks, before the load that its first frame asked for lands.
  const uint64_t hook = engine::Engine::AddPhaseHook(engine::Phase::Tasks, [] {
    // The hook may run when the graph is already gone, so it looks for it first.
    if (GameObject* graph = GameObject::Find("Graph")) engine::Destroy(graph);
  });
  // Run is given no target here: setting one would reach into the graph after its first frame,
  // when the hook has already destroyed it. Its result is not used for the same reason.
  Run("Tovrin.Common.Actions.LoadLocalizer",
      R"({"label": "localizers", "OnComplete": "SUCCESS", "waitForComplete": true})");
  engine::Engine::RemovePhaseHook(hook);
  EXPECT_EQ(GameObject::Find("Graph"), nullptr);
  Frames(3);  // the completion finds no handler: no crash, no sanitizer report
  // The load belongs to no graph: it completes and registers its localizers although the one that
  // asked for it is gone.
  EXPECT_FALSE(Localizable::localizers().empty());
}

}  // namespace
}  // namespace porrel::testing
