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
  return fsm_ && fsm_->ActiveState() == state_ ? fsm_->Activation() : ActivationToken();
}

void FsmStateAction::SendEvent(FsmEvent* event, const ActivationToken& token) {
  if (token.IsCurrent()) SendEvent(event);
}

FsmHandle FsmStateAction::Graph() const { return fsm_ ? fsm_->Handle() : FsmHandle(); }

FsmStateAction::AnswerPass::AnswerPass(engine::Fsm* fsm) : fsm_(fsm) { ++fsm_->busy_; }

FsmStateAction::AnswerPass::~AnswerPass() {
  if (fsm_) --fsm_->busy_;
}

void FsmStateAction::AnswerPass::End() {
  engine::Fsm* fsm = std::exchange(fsm_, nullptr);
  if (--fsm->busy_ > 0) return;  // inside another pass, which handles it when it ends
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
