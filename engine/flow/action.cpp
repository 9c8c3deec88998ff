/*
 * Ties an action to its graph: events, tokens and log lines go through the graph and state it
 * belongs to. An AnswerPass counts the graph as busy while a guarded callback runs, and ending the
 * outermost pass handles what the callback finished and sent.
 */
#include "engine/flow/action.h"

#include <utility>

#include "engine/core/log.h"
#include "engine/flow/fsm.h"

namespace engine {

template class TypeRegistry<FsmStateAction>;

GameObject* FsmStateAction::Owner() const { return fsm_ ? fsm_->Owner() : nullptr; }

void FsmStateAction::SendEvent(FsmEvent* event) {
  if (!event || !fsm_ || !fsm_->IsRunning()) return;
  if (fsm_->ActiveState() != state_) return;  // the state was left: the answer goes nowhere
  fsm_->Event(event);
}

ActivationToken FsmStateAction::Activation() const {
  // Outside the active state this is an empty token, which is never current, so a callback guarded
  // with it does nothing.
  return fsm_ && fsm_->ActiveState() == state_ ? fsm_->Activation() : ActivationToken();
}

void FsmStateAction::SendEvent(FsmEvent* event, const ActivationToken& token) {
  if (token.IsCurrent()) SendEvent(event);
}

FsmHandle FsmStateAction::Graph() const { return fsm_ ? fsm_->Handle() : FsmHandle(); }

FsmStateAction::AnswerPass::AnswerPass(FsmHandle graph) : graph_(std::move(graph)) {
  if (engine::Fsm* fsm = graph_.get()) ++fsm->busy_;
}

FsmStateAction::AnswerPass::~AnswerPass() {
  if (engine::Fsm* fsm = graph_.get(); fsm && !ended_) --fsm->busy_;
}

void FsmStateAction::AnswerPass::End() {
  ended_ = true;
  engine::Fsm* fsm = graph_.get();
  // With busy_ at 2 the inner End lowers it to 1 and returns; the outer one reaches 0 and goes on.
  // ended_ is already set, so the destructor does not count down again.
  if (!fsm || --fsm->busy_ > 0) return;  // gone, or inside another pass, which handles it
  fsm->CheckFinished();
  fsm->Pump();
}

void FsmHandle::SendEvent(FsmEvent* event) const {
  if (engine::Fsm* fsm = get()) fsm->Event(event);
}

std::string FsmStateAction::Where() const {
  std::string where = "FlowGraph '" + (fsm_ ? fsm_->Name() : std::string()) + "'";
  if (state_) where += " state '" + state_->Name() + "'";
  return where + " action '" + typeName_ + "': ";
}

void FsmStateAction::LogInfo(std::string_view message) const {
  Log::Info(Where() + std::string(message), Owner());
}
void FsmStateAction::LogWarning(std::string_view message) const {
  Log::Warning(Where() + std::string(message), Owner());
}
void FsmStateAction::LogError(std::string_view message) const {
  Log::Error(Where() + std::string(message), Owner());
}

}  // namespace engine
