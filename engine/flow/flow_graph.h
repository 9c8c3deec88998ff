#pragma once

#include <memory>

#include "engine/core/component.h"
#include "engine/flow/action.h"
#include "engine/flow/fsm.h"
#include "engine/flow/graph.h"

namespace engine {

// Runs one graph on its object: set up when it wakes, started before its first frame, updated
// every frame, stopped when it is destroyed.
class FlowGraph : public Component {
 public:
  Ref<FlowGraphAsset> graph;

  template <class V>
  void VisitFields(V& v) {
    v("graph", graph);
  }

  // The running graph; null before the component wakes or when it has no graph.
  engine::Fsm* Fsm() const { return fsm_.get(); }
  // Gives the component its graph in code, before it starts.
  void SetGraph(FlowGraphAsset* asset);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void SetUp();
  std::unique_ptr<engine::Fsm> fsm_;
  bool started_ = false;
};

// Runs another graph as a sub-graph of this one while its state is active; this graph is the
// sub-graph's host. Finishes, sending finishEvent, when the sub-graph is finished.
class RunSubGraph : public FsmStateAction {
 public:
  Ref<FlowGraphAsset> graph;
  FsmEvent* finishEvent = nullptr;

  template <class V>
  void VisitFields(V& v) {
    v("graph", graph);
    v("finishEvent", finishEvent);
  }

  engine::Fsm* SubGraph() const { return sub_.get(); }

  void Reset() override;
  void OnEnter() override;
  void OnUpdate() override;
  void OnExit() override;

 private:
  void FinishWhenDone();
  std::unique_ptr<engine::Fsm> sub_;
};

}  // namespace engine
