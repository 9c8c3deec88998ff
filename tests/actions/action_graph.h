#pragma once

// Graphs of one state for the action tests: the state "Run" holds the given actions, and each
// named event leads to a state of that name, so the active state tells which event was sent.
// An event written "~NAME" is declared without a transition: sending it leaves "Run" active.

#include <memory>
#include <string>
#include <vector>

#include "engine/flow/flow_graph.h"
#include "engine/flow/fsm.h"

namespace porrel::testing {

struct RunningGraph {
  std::unique_ptr<engine::FlowGraphAsset> asset;
  std::unique_ptr<engine::Fsm> fsm;

  template <class A>
  A& action(size_t index = 0) const {
    return dynamic_cast<A&>(*fsm->GetState("Run")->Actions().at(index));
  }
  const std::string& state() const { return fsm->ActiveStateName(); }
};

// `actions` is the JSON of the state's action list (without brackets), `variables` that of
// the graph's variable list.
inline RunningGraph MakeGraph(const std::string& actions, const std::string& variables = "",
                              const std::vector<std::string>& events = {},
                              engine::GameObject* owner = nullptr, engine::Fsm* host = nullptr) {
  std::string names, states, transitions;
  for (const auto& event : events) {
    const bool quiet = event[0] == '~';
    const std::string e = quiet ? event.substr(1) : event;
    names += (names.empty() ? "\"" : ", \"") + e + "\"";
    if (quiet) continue;
    transitions += (transitions.empty() ? "" : ", ") + std::string(R"({"event": ")") + e +
                   R"(", "to": ")" + e + R"("})";
    states += R"(, {"name": ")" + e + R"("})";
  }
  const std::string text = R"({"start": "Run", "events": [)" + names + R"(], "variables": [)" +
                           variables + R"(], "states": [{"name": "Run", "actions": [)" + actions +
                           R"(], "transitions": [)" + transitions + "]}" + states + "]}";
  RunningGraph graph;
  graph.asset = engine::FlowGraphAsset::FromText(text, "test.graph.json");
  graph.fsm = engine::Fsm::Create(*graph.asset, owner, host);
  return graph;
}

// The same, started: the actions of "Run" have entered.
inline RunningGraph StartGraph(const std::string& actions, const std::string& variables = "",
                               const std::vector<std::string>& events = {},
                               engine::GameObject* owner = nullptr, engine::Fsm* host = nullptr) {
  RunningGraph graph = MakeGraph(actions, variables, events, owner, host);
  graph.fsm->Start();
  return graph;
}

}  // namespace porrel::testing
