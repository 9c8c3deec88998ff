/*
 * Drives graphs from two places: a component that follows its object's lifecycle, and an action
 * that runs a nested graph inside a state. Both own their Fsm, create it from the asset and pass
 * frame updates on to it.
 */
#include "engine/flow/flow_graph.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(FlowGraph, "engine.FlowGraph");
ENGINE_REGISTER_ACTION(RunSubGraph, "engine.RunSubGraph");

void FlowGraph::SetGraph(FlowGraphAsset* asset) {
  if (fsm_ && fsm_->IsRunning()) {
    Log::Error("FlowGraph::SetGraph: the graph is running already", gameObject());
    return;
  }
  graph = asset;
  fsm_.reset();
  if (isActiveAndEnabled()) SetUp();
  // A graph given after the component's own Start has to be started here.
  if (started_ && fsm_) fsm_->Start();
}

void FlowGraph::SetUp() {
  if (fsm_ || !graph) return;
  fsm_ = engine::Fsm::Create(*graph, gameObject());
}

void FlowGraph::Awake() {
  Component::Awake();
  SetUp();
}

void FlowGraph::Start() {
  Component::Start();
  started_ = true;
  // Covers a graph assigned after Awake; does nothing when one is set up already.
  SetUp();
  if (fsm_) fsm_->Start();
}

void FlowGraph::Update() {
  Component::Update();
  if (fsm_) fsm_->Update();
}

void FlowGraph::OnDestroy() {
  Component::OnDestroy();
  if (fsm_) fsm_->Stop();
}

void RunSubGraph::Reset() {
  graph = nullptr;
  finishEvent = nullptr;
}

void RunSubGraph::OnEnter() {
  if (!graph) {
    LogWarning("no graph to run");
    Finish();
    return;
  }
  sub_ = engine::Fsm::Create(*graph, Owner(), Fsm());
  // Create has logged the error; the action finishes without sending finishEvent.
  if (!sub_) {
    Finish();
    return;
  }
  sub_->Start();
  FinishWhenDone();
}

void RunSubGraph::OnUpdate() {
  if (!sub_) return;
  sub_->Update();
  FinishWhenDone();
}

void RunSubGraph::OnExit() {
  // The sub-graph may be the one calling into this graph right now: it is kept to the frame's
  // end.
  engine::Fsm::Retire(std::move(sub_));
}

void RunSubGraph::FinishWhenDone() {
  if (!sub_ || !sub_->Finished() || Finished()) return;
  Finish();
  // Sent within the pass, so it is queued ahead of the state's own FINISHED.
  SendEvent(finishEvent);
}

}  // namespace engine
