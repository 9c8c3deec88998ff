#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "engine/core/game_object.h"
#include "engine/flow/flow_graph.h"
#include "engine/flow/fsm.h"
#include "engine/flow/graph.h"

namespace porrel::testing {

// A graph made in code that runs one action in its first state, "Run", and goes to the state
// named after each event the action sends (events are the values of `events`, e.g.
// {"onSuccess": "Found"}); the event "RETRY" goes back to "Run" from each of them. `variables`
// are declared as graph variables.
class OneActionGraph {
 public:
  OneActionGraph(const std::string& action, const nlohmann::json& fields,
                 const nlohmann::json& events,
                 const nlohmann::json& variables = nlohmann::json::array()) {
    nlohmann::json graph = {{"start", "Run"},
                            {"events", nlohmann::json::array({"RETRY"})},
                            {"variables", variables},
                            {"states", nlohmann::json::array()}};
    nlohmann::json run = {{"name", "Run"},
                          {"actions", {{{"type", action}, {"fields", fields}}}},
                          {"transitions", nlohmann::json::array()}};
    run["actions"][0]["fields"].update(events);
    for (const auto& [field, state] : events.items()) {
      graph["events"].push_back(state);
      run["transitions"].push_back({{"event", state}, {"to", state}});
      graph["states"].push_back(
          {{"name", state}, {"transitions", {{{"event", "RETRY"}, {"to", "Run"}}}}});
    }
    graph["states"].insert(graph["states"].begin(), run);
    asset_ = engine::FlowGraphAsset::FromText(graph.dump(), action + ".graph.json");
    auto* component = engine::GameObject::Create(action)->AddComponent<engine::FlowGraph>();
    component->SetGraph(asset_.get());
    fsm_ = component->Fsm();
  }

  engine::Fsm& fsm() const { return *fsm_; }
  std::string state() const { return fsm_->ActiveStateName(); }
  template <class A>
  A& action() const {
    return static_cast<A&>(*fsm_->GetState("Run")->Actions().at(0));
  }
  std::string String(const std::string& name) const {
    return fsm_->Variables().GetFsmString(name)->Value();
  }
  int Int(const std::string& name) const { return fsm_->Variables().GetFsmInt(name)->Value(); }
  bool Bool(const std::string& name) const { return fsm_->Variables().GetFsmBool(name)->Value(); }

 private:
  std::unique_ptr<engine::FlowGraphAsset> asset_;
  engine::Fsm* fsm_ = nullptr;
};

}  // namespace porrel::testing
