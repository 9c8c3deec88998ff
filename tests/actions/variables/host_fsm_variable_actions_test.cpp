/*
 * Runs the actions that read or write a variable of a host state machine from a sub-graph, over
 * twelve variable types. The fixture starts a host graph holding "shared", then builds sub-graphs
 * whose one action is written as JSON with the type's name put in, so one set of test bodies
 * covers the whole family. Values travel between "shared" and the sub-graph's own "mine"; the
 * tests look at both ends, at whether the action finished and at the log. The edge cases outside
 * the typed suite use fixed Int and String actions.
 */
#include "actions/variables/host_fsm_variable_actions.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "tests/actions/action_graph.h"
#include "tests/support/engine_fixture.h"

namespace porrel::testing {
namespace {
using namespace engine;

// Two distinct values of each variable type; objects are made after the engine was reset.
template <class V>
struct Values;
template <>
struct Values<FsmBool> {
  static bool A() { return true; }
  static bool B() { return false; }
};
template <>
struct Values<FsmColor> {
  static Color A() { return {0.1f, 0.2f, 0.3f, 0.4f}; }
  static Color B() { return {1, 0, 1, 0.5f}; }
};
template <>
struct Values<FsmEnum> {
  static int64_t A() { return 3; }
  static int64_t B() { return 7; }
};
template <>
struct Values<FsmFloat> {
  static float A() { return 1.25f; }
  static float B() { return -8.5f; }
};
template <>
struct Values<FsmGameObject> {
  // Each call creates another object, so a test calls A() once and keeps the result; comparing two
  // calls would compare two different objects.
  static Ref<GameObject> A() { return GameObject::Create("a"); }
  static Ref<GameObject> B() { return GameObject::Create("b"); }
};
template <>
struct Values<FsmInt> {
  static int32_t A() { return 42; }
  static int32_t B() { return -7; }
};
template <>
struct Values<FsmObject> {
  static Ref<Object> A() { return Ref<Object>(GameObject::Create("a")); }
  static Ref<Object> B() { return Ref<Object>(GameObject::Create("b")); }
};
template <>
struct Values<FsmQuaternion> {
  // Both values are unit quaternions; here 0.36 + 0.64 = 1.
  static Quaternion A() { return {0, 0, 0.6f, 0.8f}; }
  static Quaternion B() { return {1, 0, 0, 0}; }
};
template <>
struct Values<FsmRect> {
  static Rect A() { return {1, 2, 3, 4}; }
  static Rect B() { return {-1, -2, 5, 6}; }
};
template <>
struct Values<FsmString> {
  static std::string A() { return "chef"; }
  static std::string B() { return "pan"; }
};
template <>
struct Values<FsmVector2> {
  static Vector2 A() { return {1, 2}; }
  static Vector2 B() { return {-3, 4}; }
};
template <>
struct Values<FsmVector3> {
  static Vector3 A() { return {1, 2, 3}; }
  static Vector3 B() { return {-4, 5, -6}; }
};

template <class V>
class HostFsmVariableTest : public EngineTest {
 protected:
  using Value = typename V::ValueType;
  // The name serves twice: as a variable's "type" and as the end of the action's name, so FsmInt
  // gives "Int" and "GetHostFsmInt".
  static std::string Type() { return std::string(ToString(V::kType)); }

  // The base set-up has to come first, so that the host graph is built in the engine it prepares.
  // The host is already running when a test starts its sub-graph.
  void SetUp() override {
    EngineTest::SetUp();
    host_ = MakeGraph("", R"({"name": "shared", "type": ")" + Type() + R"("})");
    host_.fsm->Start();
  }
  // Dereferenced without a check: SetUp declares "shared" with this very type, and a look-up under
  // another type would find nothing.
  V& HostVariable() { return *host_.fsm->Variables().template Get<V>("shared"); }

  // A sub-graph of host_ (or of no host) running one action of the family on its own
  // variable "mine".
  RunningGraph Sub(const std::string& direction, const std::string& name, bool everyFrame,
                   bool withHost = true) {
    // A Get action writes into "result" and a Set action reads from "setValue"; both are bound to
    // "mine". For FsmInt, ("Get", "shared", true) gives {"type": "GetHostFsmInt", "fields":
    // {"variableName": "shared", "result": {"var": "mine"}, "everyFrame": true}}.
    const std::string field = direction == "Get" ? "result" : "setValue";
    return MakeGraph(R"({"type": ")" + direction + "HostFsm" + Type() +
                         R"(", "fields": {"variableName": ")" + name + R"(", ")" + field +
                         R"(": {"var": "mine"}, "everyFrame": )" + (everyFrame ? "true" : "false") +
                         "}}",
                     R"({"name": "mine", "type": ")" + Type() + R"("})", {}, nullptr,
                     withHost ? host_.fsm.get() : nullptr);
  }
  // The reference points into the graph's own variables, so the graph must outlive it.
  static V& Mine(const RunningGraph& g) { return *g.fsm->Variables().template Get<V>("mine"); }

  RunningGraph host_;
};

using VariableTypes =
    ::testing::Types<FsmBool, FsmColor, FsmEnum, FsmFloat, FsmGameObject, FsmInt, FsmObject,
                     FsmQuaternion, FsmRect, FsmString, FsmVector2, FsmVector3>;
// Four typed tests over twelve types make 48 runs. A type added to the list also needs its own
// Values specialization, or the suite does not compile.
TYPED_TEST_SUITE(HostFsmVariableTest, VariableTypes);

TYPED_TEST(HostFsmVariableTest, GetCopiesTheHostVariableAndFollowsItEveryFrame) {
  const auto a = Values<TypeParam>::A(), b = Values<TypeParam>::B();
  this->HostVariable().SetValue(a);
  RunningGraph once = this->Sub("Get", "shared", false);
  once.fsm->Start();
  EXPECT_EQ(this->Mine(once).Value(), a);
  EXPECT_TRUE(once.template action<engine::FsmStateAction>().Finished());

  RunningGraph follow = this->Sub("Get", "shared", true);
  follow.fsm->Start();
  // The host changes between Start and Update, so b can reach "mine" only through the repeated
  // run, not through the copy made at the start.
  this->HostVariable().SetValue(b);
  follow.fsm->Update();
  EXPECT_EQ(this->Mine(follow).Value(), b) << "every frame";
  EXPECT_FALSE(follow.template action<engine::FsmStateAction>().Finished());
  EXPECT_EQ(this->Mine(once).Value(), a) << "a finished copy does not follow";
}

TYPED_TEST(HostFsmVariableTest, SetWritesTheValueItHasWhenItRuns) {
  const auto a = Values<TypeParam>::A(), b = Values<TypeParam>::B();
  RunningGraph set = this->Sub("Set", "shared", false);
  this->Mine(set).SetValue(a);
  set.fsm->Start();
  EXPECT_EQ(this->HostVariable().Value(), a);
  // The action finished during Start, so this Update must not carry b over to the host.
  this->Mine(set).SetValue(b);
  set.fsm->Update();
  EXPECT_EQ(this->HostVariable().Value(), a) << "a later change waits for the next run";
}

TYPED_TEST(HostFsmVariableTest, WithoutAHostNothingChangesAndNothingIsLogged) {
  const auto a = Values<TypeParam>::A();
  for (const char* direction : {"Get", "Set"}) {
    RunningGraph alone = this->Sub(direction, "shared", false, false);
    this->Mine(alone).SetValue(a);
    // The capture begins after the graph is built, so that only messages from the run itself are
    // counted.
    LogCapture log;
    alone.fsm->Start();
    EXPECT_EQ(this->Mine(alone).Value(), a) << direction;
    EXPECT_TRUE(alone.template action<engine::FsmStateAction>().Finished()) << direction;
    EXPECT_EQ(log.entries().size(), 0u) << direction;
  }
}

TYPED_TEST(HostFsmVariableTest, AMissingVariableWarnsOnEveryRun) {
  const auto a = Values<TypeParam>::A();
  for (const char* direction : {"Get", "Set"}) {
    // With everyFrame on, the action runs once in Start and once in each of the two Updates. A
    // failed look-up neither ends it nor silences it, which gives three warnings, and "mine" keeps
    // its value throughout.
    RunningGraph missing = this->Sub(direction, "nope", true);
    this->Mine(missing).SetValue(a);
    LogCapture log;
    missing.fsm->Start();
    missing.fsm->Update();
    missing.fsm->Update();
    EXPECT_EQ(log.Count("Could not find variable: nope"), 3u) << direction;
    EXPECT_EQ(this->Mine(missing).Value(), a) << direction;
  }
}

class HostFsmVariableEdges : public EngineTest {};

TEST_F(HostFsmVariableEdges, AnUnboundResultOrAVariableOfAnotherTypeIsSkippedOrMissing) {
  RunningGraph host = StartGraph("", R"({"name": "score", "type": "Int", "value": 12})");
  LogCapture log;
  // The host does have "score", but the action has nowhere to put it. It still finishes at once
  // instead of waiting for a target.
  RunningGraph unbound =
      MakeGraph(R"({"type": "GetHostFsmInt", "fields": {"variableName": "score", "result": null}})",
                "", {}, nullptr, host.fsm.get());
  unbound.fsm->Start();
  EXPECT_TRUE(unbound.action<engine::FsmStateAction>().Finished());
  EXPECT_EQ(log.entries().size(), 0u) << "an unbound value field is skipped without a message";

  // "score" exists only as an Int, so the String action reports it with the same words as a name
  // that is not there, and "kept" is not overwritten.
  RunningGraph typed = MakeGraph(
      R"({"type": "GetHostFsmString", "fields": {"variableName": "score", "result": {"var": "s"}}})",
      R"({"name": "s", "type": "String", "value": "kept"})", {}, nullptr, host.fsm.get());
  typed.fsm->Start();
  EXPECT_EQ(log.Count("Could not find variable: score"), 1u) << "the look-up is typed";
  EXPECT_EQ(typed.fsm->Variables().GetFsmString("s")->Value(), "kept");
}

}  // namespace
}  // namespace porrel::testing
