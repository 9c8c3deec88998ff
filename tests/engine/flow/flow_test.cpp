/*
 * Exercises the flow-graph runtime with small test actions: graphs are loaded or parsed, run, and
 * checked for active states, variables and errors. The actions are registered under the type names
 * used in the graph JSON and report through function-local statics. Notes records what ran and in
 * which order, Pending holds callbacks that a test calls by hand to play a late answer, and
 * InAnswer lets such a callback do something else first. FlowTest empties the first two before a
 * test and opens the fixture catalog; the format tests feed defective text to
 * FlowGraphAsset::FromText and check the error's place and message.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/content/content.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/flow/flow_graph.h"
#include "tests/support/engine_fixture.h"

namespace porrel::testing {
namespace {
using namespace engine;
using Trace = std::vector<std::string>;

// Static because the graph creates the actions itself, so a test has no chance to hand them a
// place to write to. Entries are in the order the actions entered, each starting with the state's
// name and a colon.
Trace& Notes() {
  static Trace notes;
  return notes;
}
// Answers queued by StartWork, in the order its states were entered. Calling one does not remove
// it, so a test can call index 0 again after a second visit has added index 1.
std::vector<std::function<void()>>& Pending() {
  static std::vector<std::function<void()>> pending;
  return pending;
}
// What a StartWork answer does first, when a test sets it.
std::function<void()>& InAnswer() {
  // An empty function tests false, which is how StartWork sees that nothing was set. SetUp does
  // not clear this one, so a test that sets it has to put it back to nullptr.
  static std::function<void()> work;
  return work;
}

// Logs its text when the state is entered and finishes in the same call, so it never holds a state
// back.
class Note : public FsmStateAction {
 public:
  FsmString text;
  // Ties the field names of a graph file to the members. A name in the file's "fields" that is not
  // listed here is an error, as the 'txt' case of FlowGraphFormat shows.
  template <class V>
  void VisitFields(V& v) {
    v("text", text);
  }
  void OnEnter() override {
    Notes().push_back(State()->Name() + ":" + text.Value());
    Finish();
  }
};

// Writes `value` into the graph variable that `variable` is bound to, then finishes at once.
class SetInt : public FsmStateAction {
 public:
  FsmInt variable, value;
  template <class V>
  void VisitFields(V& v) {
    v("variable", variable);
    v("value", value);
  }
  // None instead of a literal 0: a write to a none field is dropped, while a literal would take it
  // and keep it to itself.
  void Reset() override { variable = FsmInt::None(); }
  void OnEnter() override {
    variable.SetValue(value.Value());
    Finish();
  }
};

// Counts up once on entering and, with everyFrame, once a frame; sends `reached` at `until`.
class CountUp : public FsmStateAction {
 public:
  // `counter` has to be bound to a graph variable for the count to add up, since a none field
  // reads 0 however often it is written. An `until` of 0 or less means no limit.
  FsmInt counter, until;
  FsmEvent* reached = nullptr;
  bool everyFrame = false;
  template <class V>
  void VisitFields(V& v) {
    v("counter", counter);
    v("until", until);
    v("reached", reached);
    v("everyFrame", everyFrame);
  }
  void Reset() override {
    counter = FsmInt::None();
    until = 0;
    reached = nullptr;
    everyFrame = false;
  }
  // Makes the first step in the enter pass. With everyFrame the action stays unfinished, so its
  // state goes on and OnUpdate makes one more step a frame until an event leads away.
  void OnEnter() override {
    Step();
    if (!everyFrame) Finish();
  }
  void OnUpdate() override { Step(); }

 private:
  // Adds first and compares after: with `until` at 3, the step from 2 to 3 sends the event. The
  // test is >=, so a counter that starts beyond the limit sends too. A null `reached` sends
  // nothing.
  void Step() {
    counter.SetValue(counter.Value() + 1);
    if (until.Value() > 0 && counter.Value() >= until.Value()) SendEvent(reached);
  }
};

// Sends its event from inside OnEnter, while later actions of the state may still have to enter.
// The note is written before the send, so the log keeps its order whatever the event sets off.
class SendOnEnter : public FsmStateAction {
 public:
  FsmEvent* event = nullptr;
  template <class V>
  void VisitFields(V& v) {
    v("event", event);
  }
  void OnEnter() override {
    Notes().push_back(State()->Name() + ":send " + (event ? event->Name() : "nothing"));
    SendEvent(event);
    Finish();
  }
};

// Finishes at once, or with `finishInAnswer` in its answer, which comes later from a callback,
// as a reply would.
class StartWork : public FsmStateAction {
 public:
  FsmEvent* done = nullptr;
  // With `guarded` the answer goes through Guard, which drops it once the visit to the state is
  // over. The plain answer holds a bare `this`, so it may be called only while the graph still
  // exists.
  bool guarded = false;
  bool finishInAnswer = false;
  template <class V>
  void VisitFields(V& v) {
    v("done", done);
    v("guarded", guarded);
    v("finishInAnswer", finishInAnswer);
  }
  void OnEnter() override {
    // Finishing here leaves the state waiting for nothing but an event; with finishInAnswer the
    // state stays unfinished until the answer is called.
    if (!finishInAnswer) Finish();
    auto answer = [this] {
      if (InAnswer()) {
        InAnswer()();  // may end the graph, and this action with it
        // No member may be read past this point: finishInAnswer and done are reached through
        // `this`, which can be gone by now.
        return;
      }
      // Finish comes first, yet in a guarded answer the event decides where the graph goes:
      // FINISHED is taken only after the callback, and only if the event has not led away already.
      if (finishInAnswer) Finish();
      SendEvent(done);
    };
    if (guarded)
      Pending().push_back(Guard(answer));
    else
      Pending().push_back(answer);
  }
};

// Copies a string variable of the host graph into `result`. Without a host it just finishes; when
// the host has no string variable of that name it logs a warning and leaves `result` as it was. It
// finishes in each of these cases, so a failed look-up does not hold the graph up.
class ReadHost : public FsmStateAction {
 public:
  FsmString variableName, result;
  template <class V>
  void VisitFields(V& v) {
    v("variableName", variableName);
    v("result", result);
  }
  void OnEnter() override {
    // Written engine::Fsm because inside an action the plain name finds the Fsm() method instead
    // of the type.
    if (engine::Fsm* host = Fsm()->Host()) {
      if (auto* found = host->Variables().GetFsmString(variableName.Value()))
        result.SetValue(found->Value());
      else
        LogWarning("Could not find variable: " + variableName.Value());
    }
    Finish();
  }
};

enum class Shade { Light, Dark };
}  // namespace
}  // namespace porrel::testing

// A specialization has to stand in a namespace that encloses its template, so porrel::testing is
// closed for it and opened again below. The entries let a graph file write "Dark" where the value
// is 1.
template <>
struct engine::EnumNames<porrel::testing::Shade> {
  static std::span<const engine::EnumEntry> Get() {
    // Static, because the span that is returned only points at these entries and does not keep
    // them alive.
    static const engine::EnumEntry names[] = {{0, "Light"}, {1, "Dark"}};
    return names;
  }
};

namespace porrel::testing {
namespace {

// Has one field for each of the thirteen variable kinds the big variable test declares, so that
// the same action can be filled with bound, literal and null values.
class AllKinds : public FsmStateAction {
 public:
  FsmFloat f;
  FsmInt i;
  FsmBool b;
  FsmString s;
  FsmVector2 v2;
  FsmVector3 v3;
  FsmColor c;
  FsmRect r;
  FsmQuaternion q;
  FsmObject o;
  FsmGameObject g;
  FsmEnum e;
  FsmArray a;
  template <class V>
  void VisitFields(V& v) {
    v("f", f), v("i", i), v("b", b), v("s", s), v("v2", v2), v("v3", v3), v("c", c);
    v("r", r), v("q", q), v("o", o), v("g", g), v("e", e), v("a", a);
  }
  // Tells the two fields that need it what they hold: the enumeration turns "Dark" into
  // Shade::Dark, and the element type makes [7, 8] an array of Int. A null in the file keeps the
  // enumeration given here.
  void Reset() override {
    e = FsmEnum::Of(Shade::Light);
    a = FsmArray::Of(VariableType::Int);
  }
};

// These strings are the "type" of an action in a graph file. One that is not registered makes
// FromText throw, so a renamed action needs its fixtures changed too.
ENGINE_REGISTER_ACTION(Note, "Tests.Note");
ENGINE_REGISTER_ACTION(SetInt, "Tests.SetInt");
ENGINE_REGISTER_ACTION(CountUp, "Tests.CountUp");
ENGINE_REGISTER_ACTION(SendOnEnter, "Tests.SendOnEnter");
ENGINE_REGISTER_ACTION(StartWork, "Tests.StartWork");
ENGINE_REGISTER_ACTION(ReadHost, "Tests.ReadHost");
ENGINE_REGISTER_ACTION(AllKinds, "Tests.AllKinds");

class FlowTest : public EngineTest {
 protected:
  // Notes and Pending outlive a test, so what an earlier one left is dropped here; old answers
  // could also point at actions that no longer exist. A failed ASSERT in SetUp keeps the test body
  // from running.
  void SetUp() override {
    EngineTest::SetUp();
    Notes().clear();
    Pending().clear();
    ASSERT_TRUE(Content::Initialize(SourceDir() / "tests/fixtures/flow"));
  }
  // A running copy of a graph of the catalog on a new object.
  engine::Fsm* Run(const std::string& address, const std::string& object = "graph") {
    // Waits for the load on the spot, so the component has its graph before the first frame. The
    // graph has not entered a state yet when this returns; tests run a frame before they look at
    // it.
    auto load = Content::LoadAssetAsync<FlowGraphAsset>(address);
    FlowGraphAsset* graph = load.WaitForCompletion();
    // EXPECT and not ASSERT, since gtest's fatal checks need a function that returns void.
    EXPECT_NE(graph, nullptr) << address;
    auto* component = GameObject::Create(object)->AddComponent<FlowGraph>();
    component->SetGraph(graph);
    held_.push_back(load);
    return component->Fsm();
  }

 private:
  // The handles of the loads made by Run, kept for as long as the test lives and without their
  // asset type, so that one list can hold them.
  std::vector<AsyncOperationHandle<>> held_;
};

TEST_F(FlowTest, AThreeStateGraphFinishesRepeatsEveryFrameAndHandlesEventsAfterTheEnterPass) {
  auto made = Content::InstantiateAsync("Counter Object");
  Frames(1);
  ASSERT_EQ(made.Status(), AsyncOperationStatus::Succeeded);
  engine::Fsm* fsm = made.Result()->GetComponent<FlowGraph>()->Fsm();
  ASSERT_NE(fsm, nullptr);
  // Made by the frame's dispatch, the object starts in that frame, before its first update:
  // Prepare finishes at once and FINISHED takes the graph to Count, which counts every frame.
  EXPECT_TRUE(fsm->IsRunning()) << "the graph starts before its object's first frame";
  FsmInt* count = fsm->Variables().GetFsmInt("count");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(fsm->ActiveStateName(), "Count");
  EXPECT_EQ(count->Value(), 2) << "once on entering, once in the frame's update";
  EXPECT_EQ(Notes(), Trace{"Prepare:prepare"});

  Frames(1);  // 3 reached: Report sends DONE while entering; its second action still enters
  // All of this happens in one frame. Report enters with both its actions before DONE is taken;
  // then Prepare finishes at once and Count is entered. Count's update for the frame is over by
  // then, which is why the counter reads 1 below and not 2 as after the first frame.
  EXPECT_EQ(Notes(),
            (Trace{"Prepare:prepare", "Report:send DONE", "Report:report", "Prepare:prepare"}));
  EXPECT_EQ(fsm->ActiveStateName(), "Count");
  EXPECT_EQ(count->Value(), 1);
  // The counter goes from 1 to 2 and then to 3, which ends the lap: Report adds two notes and
  // Prepare one, so 4 become 7.
  Frames(2);
  EXPECT_EQ(Notes().size(), 7u) << "another lap";
}

// Index 0 is the answer of the first visit to Waiting, index 1 that of the second. A guard belongs
// to a visit and not to the state's name, so the first answer stays dead even while Waiting is
// active again.
TEST_F(FlowTest, AnAnswerFromACallbackIsDroppedOnceItsStateWasLeft) {
  engine::Fsm* fsm = Run("Listener");
  Frames(1);
  ASSERT_EQ(fsm->ActiveStateName(), "Waiting");
  ASSERT_EQ(Pending().size(), 1u);

  fsm->Event("LEAVE");
  EXPECT_EQ(fsm->ActiveStateName(), "Elsewhere");
  Pending()[0]();
  EXPECT_EQ(fsm->ActiveStateName(), "Elsewhere") << "the answer came after its state was left";

  fsm->Event("BACK");
  ASSERT_EQ(Pending().size(), 2u);
  Pending()[0]();
  EXPECT_EQ(fsm->ActiveStateName(), "Waiting") << "an answer of the earlier visit stays dropped";
  Pending()[1]();
  EXPECT_EQ(fsm->ActiveStateName(), "Answered");

  // Without a guard the action's own check still drops an answer to a state that was left.
  auto plain = FlowGraphAsset::FromText(R"({
    "start": "Waiting", "events": ["ANSWER", "LEAVE"],
    "states": [
      {"name": "Waiting", "actions": [{"type": "Tests.StartWork", "fields": {"done": "ANSWER"}}],
       "transitions": [{"event": "ANSWER", "to": "Answered"}, {"event": "LEAVE", "to": "Away"}]},
      {"name": "Away", "transitions": [{"event": "ANSWER", "to": "Answered"}]},
      {"name": "Answered"}]})",
                                        "plain.graph.json");
  // With a null owner there is no object and no frame to drive the graph: Start and Event do their
  // work within the call.
  auto copy = engine::Fsm::Create(*plain, nullptr);
  copy->Start();
  copy->Event("LEAVE");
  // The last entry is the one this copy's action has just queued. Away has a transition for ANSWER
  // on purpose, so an answer that slipped through would show up as Answered.
  Pending().back()();
  EXPECT_EQ(copy->ActiveStateName(), "Away");
}

// No frame is run here, so a move to another state can come only from the answer's own call. That
// is the difference from a Finish that waits for the next update.
TEST_F(FlowTest, AGuardedAnswerThatFinishesItsStateMovesTheGraphOnInTheSameCall) {
  struct Case {
    const char* name;
    const char* done;  // the event the answer sends, as the graph file gives it
    const char* after;
  };
  // `done` is pasted into the JSON as it stands, which is why null is bare and ANSWER brings its
  // own quotes.
  const Case cases[] = {
      {"finished only: FINISHED is taken at once, not in the next update", "null", "Done"},
      {"finished and an event: the event goes first, as it would in a pass", "\"ANSWER\"",
       "Answered"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pending().clear();
    auto graph = FlowGraphAsset::FromText(
        std::string(R"({"start": "Waiting", "events": ["ANSWER"], "states": [
          {"name": "Waiting", "actions": [{"type": "Tests.StartWork", "fields":
            {"guarded": true, "finishInAnswer": true, "done": )") +
            c.done + R"(}}],
           "transitions": [{"event": "FINISHED", "to": "Done"},
                           {"event": "ANSWER", "to": "Answered"}]},
          {"name": "Done"}, {"name": "Answered"}]})",
        "await.graph.json");
    ASSERT_NE(graph, nullptr);
    auto copy = engine::Fsm::Create(*graph, nullptr);
    copy->Start();
    // Start would run straight through to Done if the action had finished on entering;
    // finishInAnswer keeps it here.
    ASSERT_EQ(copy->ActiveStateName(), "Waiting");
    ASSERT_EQ(Pending().size(), 1u);
    Pending()[0]();
    EXPECT_EQ(copy->ActiveStateName(), c.after);

    // An answer that ends the graph itself leaves nothing for the pass to handle: under the
    // address sanitizer a reach into the freed graph would fail.
    Pending().clear();
    copy = engine::Fsm::Create(*graph, nullptr);
    copy->Start();
    // Takes the pointer by reference, so that the hook destroys the very graph whose answer is
    // running.
    InAnswer() = [&copy] { copy.reset(); };
    Pending()[0]();
    // Has to be undone before the next case: the hook would run in its answer too, and refers to a
    // `copy` that ends with this pass of the loop.
    InAnswer() = nullptr;
    EXPECT_EQ(copy, nullptr);
  }
}

// A handle is tied to the graph, where a guard is tied to one visit of a state. ANSWER sent
// through it therefore arrives in Away, although the action it came from belongs to Waiting.
TEST_F(FlowTest, AGraphHandleReachesTheGraphInAnyStateUntilItIsGone) {
  auto graph = FlowGraphAsset::FromText(R"({
    "start": "Waiting", "events": ["ANSWER", "LEAVE"],
    "states": [
      {"name": "Waiting", "actions": [{"type": "Tests.StartWork", "fields": {"done": "ANSWER"}}],
       "transitions": [{"event": "LEAVE", "to": "Away"}]},
      {"name": "Away", "transitions": [{"event": "ANSWER", "to": "Answered"}]},
      {"name": "Answered"}]})",
                                        "handle.graph.json");
  auto copy = engine::Fsm::Create(*graph, nullptr);
  copy->Start();
  // The action is destroyed with its graph. The handle and the wrapped callback are taken from it
  // beforehand, and only those two are used after the reset.
  const FsmStateAction& action = *copy->ActiveState()->Actions()[0];
  const engine::FsmHandle handle = action.Graph();
  int runs = 0;
  auto whileAlive = action.WhileGraphExists([&runs] { ++runs; });
  EXPECT_EQ(handle.get(), copy.get());
  copy->Event("LEAVE");
  handle.SendEvent(engine::FsmEvent::GetFsmEvent("ANSWER"));
  EXPECT_EQ(copy->ActiveStateName(), "Answered") << "a later state of the same graph";
  whileAlive();
  copy.reset();
  EXPECT_EQ(handle.get(), nullptr);
  whileAlive();
  // One call was made before the graph was destroyed and one after it; only the first got through
  // to the lambda.
  EXPECT_EQ(runs, 1);
  handle.SendEvent(engine::FsmEvent::GetFsmEvent("ANSWER"));  // goes nowhere
}

TEST_F(FlowTest, ABroadcastReachesEveryRunningGraph) {
  engine::Fsm* first = Run("Game", "first");
  engine::Fsm* second = Run("Game", "second");
  engine::Fsm* gone = Run("Game", "gone");
  Frames(1);
  ASSERT_TRUE(first->IsRunning() && second->IsRunning());
  // The frame that follows lets the destruction take place, so the broadcast goes out while a
  // graph that used to listen is gone.
  Destroy(gone->Owner());
  Frames(1);

  engine::Fsm::BroadcastEvent("GAME_FINISH");
  EXPECT_EQ(first->ActiveStateName(), "Over") << "through the graph's global transition";
  EXPECT_EQ(second->ActiveStateName(), "Over");

  // A null or unknown event sends nothing.
  first->Event(nullptr);
  first->Event("");
  engine::Fsm::BroadcastEvent("NOBODY_LISTENS");
  EXPECT_EQ(first->ActiveStateName(), "Over");
  EXPECT_EQ(FsmEvent::GetFsmEvent(""), nullptr);
}

TEST_F(FlowTest, ASubGraphReadsItsHostsVariables) {
  engine::Fsm* host = Run("Host");
  // Read before any frame has run: loading the host brings in the sub-graph's file as well, and
  // the globals declared there exist from then on.
  EXPECT_EQ(FsmVariables::GlobalVariables().GetFsmString("seen")->Value(), "nothing yet")
      << "declared by the sub-graph's file";
  Frames(1);
  ASSERT_EQ(host->ActiveStateName(), "Run");
  // Actions are held by their base type. The cast gives null for another type, which the next line
  // turns into a failed test instead of a crash.
  auto* run = dynamic_cast<RunSubGraph*>(host->ActiveState()->Actions()[0].get());
  ASSERT_TRUE(run && run->SubGraph());
  engine::Fsm* sub = run->SubGraph();
  EXPECT_EQ(sub->Host(), host);
  EXPECT_EQ(sub->Owner(), host->Owner());
  EXPECT_EQ(sub->ActiveStateName(), "Linger");
  EXPECT_EQ(sub->Variables().GetFsmInt("laps")->Value(), 2);
  EXPECT_EQ(FsmVariables::GlobalVariables().GetFsmString("seen")->Value(), "chef");
  EXPECT_EQ(sub->Host()->Variables().GetFsmInt("score")->Value(), 12);
  EXPECT_EQ(sub->Host()->Variables().GetFsmString("score"), nullptr) << "typed look-up";
  EXPECT_EQ(sub->Host()->Variables().GetFsmInt("missing"), nullptr);

  // The sub-graph ends in this frame and its action lets go of it, so `sub` is not used from here
  // on.
  Frames(1);
  EXPECT_EQ(host->ActiveStateName(), "After") << "the finished sub-graph finished its action";
  EXPECT_EQ(run->SubGraph(), nullptr);
}

// Three copies of one action cover the three ways to fill a field: "var" or "global" binds it to a
// variable, a plain value belongs to the field alone, and null makes it none.
TEST_F(FlowTest, VariablesAreNoneLiteralOrBoundToAGraphOrGlobalVariable) {
  // Added first, so that the field written as {"global": "gf"} has a variable to bind to.
  FsmVariables::GlobalVariables().Add(std::make_unique<FsmFloat>(FsmFloat::Variable("gf", 4)));
  auto graph = FlowGraphAsset::FromText(R"({
    "start": "S",
    "variables": [
      {"name": "f", "type": "Float", "value": 1.5}, {"name": "i", "type": "Int", "value": 2},
      {"name": "b", "type": "Bool", "value": true}, {"name": "s", "type": "String", "value": "x"},
      {"name": "v2", "type": "Vector2", "value": [1, 2]},
      {"name": "v3", "type": "Vector3", "value": [1, 2, 3]},
      {"name": "c", "type": "Color", "value": "#FF0000"},
      {"name": "r", "type": "Rect", "value": [0, 0, 4, 5]},
      {"name": "q", "type": "Quaternion", "value": [0, 0, 0, 1]},
      {"name": "o", "type": "Object"}, {"name": "g", "type": "GameObject"},
      {"name": "e", "type": "Enum", "value": 1},
      {"name": "a", "type": "Array", "elementType": "String", "value": ["p", "q"]}],
    "states": [{"name": "S", "actions": [
      {"type": "Tests.AllKinds", "fields": {
        "f": {"global": "gf"}, "i": {"var": "i"}, "b": {"var": "b"}, "s": {"var": "s"},
        "v2": {"var": "v2"}, "v3": {"var": "v3"}, "c": {"var": "c"}, "r": {"var": "r"},
        "q": {"var": "q"}, "o": {"var": "o"}, "g": {"var": "g"}, "e": {"var": "e"},
        "a": {"var": "a"}}},
      {"type": "Tests.AllKinds", "fields": {
        "f": 2.5, "i": -3, "b": true, "s": "lit", "v2": [3, 4], "v3": [5, 6, 7], "c": [0, 1, 0],
        "r": [1, 1, 2, 2], "q": [0, 1, 0, 0], "o": null, "g": null, "e": "Dark", "a": [7, 8]}},
      {"type": "Tests.AllKinds", "fields": {
        "f": null, "i": null, "b": null, "s": null, "v2": null, "v3": null, "c": null,
        "r": null, "q": null, "o": null, "g": null, "e": null, "a": null}}]}]})",
                                        "kinds.graph.json");
  auto fsm = engine::Fsm::Create(*graph, nullptr);
  ASSERT_NE(fsm, nullptr);
  auto& actions = fsm->GetState("S")->Actions();
  // The casts are unchecked and rely on the file giving three AllKinds actions in this order.
  auto& bound = static_cast<AllKinds&>(*actions[0]);
  auto& literal = static_cast<AllKinds&>(*actions[1]);
  auto& none = static_cast<AllKinds&>(*actions[2]);
  FsmVariables& vars = fsm->Variables();

  EXPECT_TRUE(bound.i.UsesVariable());
  EXPECT_EQ(bound.i.Name(), "i");
  EXPECT_EQ(bound.f.Value(), 4.0f) << "bound to the global";
  EXPECT_EQ(bound.s.Value(), "x");
  EXPECT_EQ(bound.v3.Value(), (Vector3{1, 2, 3}));
  EXPECT_EQ(bound.c.Value(), (Color{1, 0, 0, 1}));
  EXPECT_EQ(bound.r.Value(), (Rect{0, 0, 4, 5}));
  // The variable holds the bare number 1; read as a Shade that is Dark.
  EXPECT_EQ(bound.e.Get<Shade>(), Shade::Dark);
  EXPECT_EQ(bound.a.Get<std::string>(1), "q");
  bound.i.SetValue(9);
  bound.f.SetValue(8);
  // The array had two elements; the third shows up in the graph's own variable, so the field
  // shares it and holds no copy.
  bound.a.Resize(3);
  EXPECT_EQ(vars.GetFsmInt("i")->Value(), 9) << "writes reach the graph's variable";
  EXPECT_EQ(FsmVariables::GlobalVariables().GetFsmFloat("gf")->Value(), 8.0f);
  EXPECT_EQ(vars.GetFsmArray("a")->Length(), 3u);
  GameObject* go = GameObject::Create("target");
  vars.GetFsmGameObject("g")->SetValue(go);
  EXPECT_EQ(bound.g.Value().get(), go);

  EXPECT_FALSE(literal.i.UsesVariable() || literal.i.IsNone());
  EXPECT_EQ(literal.f.Value(), 2.5f);
  EXPECT_EQ(literal.i.Value(), -3);
  EXPECT_TRUE(literal.b.Value());
  EXPECT_EQ(literal.v2.Value(), (Vector2{3, 4}));
  EXPECT_EQ(literal.q.Value(), (Quaternion{0, 1, 0, 0}));
  EXPECT_EQ(literal.e.Get<Shade>(), Shade::Dark) << "named by the field's enumeration";
  EXPECT_EQ(literal.a.ElementType(), VariableType::Int);
  EXPECT_EQ(literal.a.Get<int32_t>(1), 8);
  // The element type is Int, so a string is turned down and reported by the return value, without
  // an exception.
  EXPECT_FALSE(literal.a.Set(0, std::string("wrong type")));
  literal.s.SetValue("changed");
  EXPECT_EQ(vars.GetFsmString("s")->Value(), "x") << "a literal is the field's own";

  EXPECT_TRUE(none.f.IsNone() && none.a.IsNone() && none.o.IsNone());
  // Writes to a none field vanish, and it reads as its type's default before and after.
  none.i.SetValue(5);
  none.s.SetValue("ignored");
  EXPECT_EQ(none.i.Value(), 0);
  EXPECT_EQ(none.s.Value(), "");
  EXPECT_EQ(none.e.names().size(), 2u) << "a none enum keeps its enumeration";

  EXPECT_NE(vars.GetFsmQuaternion("q"), nullptr);
  EXPECT_EQ(vars.GetFsmFloat("i"), nullptr) << "look-up of another type";
  EXPECT_EQ(vars.GetFsmInt("nope"), nullptr);
  // Thirteen variables are declared in the file. The global and the literals are not among them.
  EXPECT_EQ(vars.all().size(), 13u);
}

// Neither state has an action, so each finishes as soon as it is entered and FINISHED leads to the
// other. Start has to return all the same, with the graph stopped and a single line logged.
TEST_F(FlowTest, AGraphGoingRoundWithoutEndIsStopped) {
  auto graph = FlowGraphAsset::FromText(R"({"start": "A", "states": [
      {"name": "A", "transitions": [{"event": "FINISHED", "to": "B"}]},
      {"name": "B", "transitions": [{"event": "FINISHED", "to": "A"}]}]})",
                                        "round.graph.json");
  auto fsm = engine::Fsm::Create(*graph, nullptr);
  LogCapture log;
  fsm->Start();
  EXPECT_FALSE(fsm->IsRunning());
  EXPECT_EQ(log.Count("more than 1000 state changes for one event"), 1u);
}

class FlowGraphFormat : public EngineTest {};

TEST_F(FlowGraphFormat, EachDefectIsOneErrorNamingTheFileAndThePlace) {
  struct Case {
    std::string states;  // the graph's states, or a whole file when it starts with '!'
    std::string place;
    std::string message;
  };
  const std::string ok = R"({"name": "A"})";
  // Places are written as JSON pointers with indexes from 0, so /states/1/name is the second
  // state's name. Text that cannot be parsed has a line and column instead, counted from 1: on the
  // first case's second line, the stray brace is the 13th character.
  const Case cases[] = {
      {"!{\"start\": \"A\",\n \"states\": [}", "line 2, column 13", "malformed JSON"},
      {"!{\"states\": [{\"name\": \"A\"}]}", "/", "missing member 'start'"},
      {"!{\"start\": \"B\", \"states\": [{\"name\": \"A\"}]}", "/start", "no state is named 'B'"},
      {"!{\"start\": \"A\", \"states\": []}", "/states", "at least one state"},
      {ok + "," + ok, "/states/1/name", "state 'A' is declared twice"},
      {R"({"name": "A", "actions": [{"type": "Tests.Nope"}]})", "/states/0/actions/0/type",
       "'Tests.Nope' is not a registered action type"},
      {R"({"name": "A", "actions": [{"type": "Tests.Note", "fields": {"txt": "x"}}]})",
       "/states/0/actions/0/fields/txt", "'Tests.Note' has no field 'txt'"},
      {R"({"name": "A", "actions": [{"type": "Tests.Note", "fields": {"text": {"var": "t"}}}]})",
       "/states/0/actions/0/fields/text/var", "the graph has no variable 't'"},
      {R"({"name": "A", "actions": [{"type": "Tests.Note", "fields": {"text": {"var": "n"}}}]})",
       "/states/0/actions/0/fields/text/var",
       "variable 'n' is of type Int, the field wants String"},
      {R"({"name": "A", "actions": [{"type": "Tests.Note", "fields": {"text": 3}}]})",
       "/states/0/actions/0/fields/text", "expected a string"},
      {R"({"name": "A", "actions": [{"type": "Tests.CountUp", "fields": {"reached": "GO"}}]})",
       "/states/0/actions/0/fields/reached", "event 'GO' is not one of the graph's events"},
      {R"({"name": "A", "transitions": [{"event": "FINISHED", "to": "Z"}]})",
       "/states/0/transitions/0/to", "no state is named 'Z'"},
      {R"({"name": "A", "transitions": [{"event": "STOP", "to": "A"}]})",
       "/states/0/transitions/0/event", "event 'STOP' is not one of the graph's events"},
      {R"({"name": "A", "transitions": [{"event": "E", "to": "A"}, {"event": "E", "to": "A"}]})",
       "/states/0/transitions/1/event", "event 'E' has two transitions"},
      {R"({"name": "A", "colour": "red"})", "/states/0/colour", "unknown member 'colour'"},
  };
  for (auto& c : cases) {
    // The wrapper declares one event E and one Int variable n. The cases on wrong types, unknown
    // events and doubled transitions count on exactly these.
    const std::string text =
        c.states[0] == '!'
            ? c.states.substr(1)
            : R"({"start": "A", "events": ["E"], "variables": [{"name": "n", "type": "Int"}],
                  "states": [)" +
                  c.states + "]}";
    try {
      FlowGraphAsset::FromText(text, "graphs/bad.graph.json");
      // Reached only when nothing was thrown. It marks the test as failed but lets the remaining
      // cases run.
      ADD_FAILURE() << "accepted: " << text;
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), "graphs/bad.graph.json");
      EXPECT_EQ(e.place(), c.place) << e.what();
      // The place must match exactly, while the message is only searched for its telling part.
      EXPECT_NE(e.message().find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST_F(FlowGraphFormat, DeclarationsOfVariablesAndGlobalsAreChecked) {
  // An Int global under this name, for the last case to clash with when it declares a String.
  FsmVariables::GlobalVariables().Add(MakeVariable(VariableType::Int, "taken"));
  struct Case {
    std::string members, place, message;
  };
  // A variable has no enumeration attached, so "Dark" cannot be looked up there and a number is
  // required, unlike in an action's enum field.
  const Case cases[] = {
      {R"("variables": [{"name": "x", "type": "Number"}])", "/variables/0/type",
       "'Number' is not a variable type"},
      {R"("variables": [{"name": "x", "type": "Int"}, {"name": "x", "type": "Bool"}])",
       "/variables/1", "variable 'x' is declared twice"},
      {R"("variables": [{"name": "x", "type": "Int", "elementType": "String"}])",
       "/variables/0/elementType", "only arrays have an element type"},
      {R"("variables": [{"name": "x", "type": "Int", "value": "one"}])", "/variables/0/value",
       "expected a whole number"},
      {R"("variables": [{"name": "x", "type": "Enum", "value": "Dark"}])", "/variables/0/value",
       "give the value as a number"},
      {R"("variables": [{"name": "x", "type": "Array", "elementType": "Int", "value": [1, "2"]}])",
       "/variables/0/value/1", "expected a whole number"},
      {R"("globals": [{"name": "taken", "type": "String"}])", "/globals/0",
       "global variable 'taken' exists already with type Int"},
  };
  for (auto& c : cases) {
    const std::string text = R"({"start": "A", "states": [{"name": "A"}], )" + c.members + "}";
    try {
      FlowGraphAsset::FromText(text, "graphs/bad.graph.json");
      ADD_FAILURE() << "accepted: " << text;
    } catch (const ContentError& e) {
      EXPECT_EQ(e.place(), c.place) << e.what();
      EXPECT_NE(e.message().find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST_F(FlowTest, AMalformedGraphFileFailsItsLoadWithOneError) {
  const auto file = dataDir() / "flow";
  // Works on a copy, since one of the files is about to be overwritten.
  std::filesystem::copy(SourceDir() / "tests/fixtures/flow", file,
                        std::filesystem::copy_options::recursive);
  std::ofstream(file / "main/graphs/sub.graph.json")
      << R"({"start": "A", "states": [{"name": 1}]})";
  // SetUp has already opened the shared fixtures; the reset comes first so that the content can be
  // opened anew from the copy.
  Engine::Reset();
  ASSERT_TRUE(Content::Initialize(file));
  LogCapture log;
  auto host = Content::LoadAssetAsync<FlowGraphAsset>("Host");
  Frames(1);
  ASSERT_EQ(host.Status(), AsyncOperationStatus::Failed);
  // The defect is in the sub-graph, yet the host's load fails and carries the sub-graph's file,
  // place and message.
  EXPECT_NE(host.OperationException()->find(
                "graphs/sub.graph.json: at /states/0/name: expected a string"),
            std::string::npos)
      << *host.OperationException();
  EXPECT_EQ(log.Count(LogLevel::Error), 1u)
      << "the host fails for its sub-graph without a line of its own";
}

}  // namespace
}  // namespace porrel::testing
