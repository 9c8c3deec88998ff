/*
 * Runs the engine.FloatCompare action inside a small graph and checks which state its event leads
 * to. OneActionGraph gets the action's fields, a map from events to states and, optionally, graph
 * variables; a test then runs frames and reads the state's name.
 */
#include "engine/flow/float_compare.h"

#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"
#include "tests/support/one_action_graph.h"

namespace {
using porrel::testing::OneActionGraph;

const nlohmann::json kEvents = {
    {"equal", "Equal"}, {"lessThan", "Less"}, {"greaterThan", "Greater"}};

class FloatCompareTest : public porrel::testing::EngineTest {};

TEST_F(FloatCompareTest, SendsTheEventOfTheComparison) {
  struct Case {
    float a, b, tolerance;
    const char* state;
  };
  // 1.05 is about 0.05 away from 1, within 0.1, so Equal; 0.8 is 0.2 away, beyond it, so Less.
  const Case cases[] = {
      {1.5f, 0, 0, "Greater"},   {0, 0.0001f, 0, "Less"}, {2, 2, 0, "Equal"},
      {1.05f, 1, 0.1f, "Equal"}, {0.8f, 1, 0.1f, "Less"}, {-1, -2, 0, "Greater"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " against " + std::to_string(c.b));
    OneActionGraph graph("engine.FloatCompare",
                         {{"float1", c.a}, {"float2", c.b}, {"tolerance", c.tolerance}}, kEvents);
    Frames(1);
    EXPECT_EQ(graph.state(), c.state);
  }
}

TEST_F(FloatCompareTest, EveryFrameFollowsAVariableUntilItsEventLeadsAway) {
  OneActionGraph graph(
      "engine.FloatCompare",
      {{"float1", {{"var", "size"}}}, {"float2", 0}, {"everyFrame", true}, {"equal", nullptr}},
      {{"greaterThan", "Greater"}}, {{{"name", "size"}, {"type", "Float"}}});
  Frames(3);
  EXPECT_EQ(graph.state(), "Run") << "an event left unset sends nothing";
  // From here 2 stands against 0, so the next frame's comparison sends greaterThan.
  graph.fsm().Variables().GetFsmFloat("size")->SetValue(2);
  Frames(1);
  EXPECT_EQ(graph.state(), "Greater");
}

}  // namespace
