/*
 * Runs graph copies as event-driven state machines. Events enter a queue stamped with the current
 * activation count; Pump takes them in order, looks up a transition and lets SwitchTo exit the old
 * state and enter the new one. During an action pass events only wait, so they never change the
 * active state while its actions are being walked; the Pump that follows the pass, or the one
 * already looping, drains them. Retired graphs are stopped at once but stay allocated until
 * DropRetired.
 */
#include "engine/flow/fsm.h"

#include <algorithm>
#include <map>

#include "engine/content/json_reader.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/flow/graph.h"

namespace engine {
namespace {
std::vector<Fsm*>& Running() {
  static std::vector<Fsm*> running;
  return running;
}

std::vector<std::unique_ptr<Fsm>>& Retired() {
  static std::vector<std::unique_ptr<Fsm>> retired;
  return retired;
}

ENGINE_STATIC_RESET(Fsm::DropRetired);
}  // namespace

void Fsm::DropRetired() {
  // The shared list is emptied before these graphs die at the end of the scope, so a destructor
  // that retires another graph appends to a list nobody is destroying.
  auto retired = std::move(Retired());
  Retired().clear();
}

FsmEvent* FsmEvent::GetFsmEvent(std::string_view name) {
  if (name.empty()) return nullptr;
  // TransitionFor matches events by pointer, so there must be one object per name; the map is
  // never deleted, which keeps those pointers valid until the process ends.
  static auto* events = new std::map<std::string, std::unique_ptr<FsmEvent>, std::less<>>();
  auto it = events->find(name);
  if (it == events->end())
    it =
        events
            ->emplace(std::string(name), std::unique_ptr<FsmEvent>(new FsmEvent(std::string(name))))
            .first;
  return it->second.get();
}

FsmEvent* FsmEvent::Finished() {
  static FsmEvent* finished = GetFsmEvent("FINISHED");
  return finished;
}

std::unique_ptr<Fsm> Fsm::Create(const FlowGraphAsset& graph, GameObject* owner, Fsm* host) {
  std::unique_ptr<Fsm> fsm(new Fsm());
  fsm->owner_ = owner;
  fsm->host_ = host;
  try {
    graph.BuildInto(*fsm);
  } catch (const ContentError& e) {
    Log::Error(e.what(), owner);
    return nullptr;
  }
  return fsm;
}

Fsm::~Fsm() { Stop(); }

const std::string& Fsm::ActiveStateName() const {
  static const std::string none;
  return active_ ? active_->Name() : none;
}

FsmState* Fsm::GetState(std::string_view name) const {
  for (auto& s : states_)
    if (s->Name() == name) return s.get();
  return nullptr;
}

ActivationToken Fsm::Activation() const {
  ActivationToken token;
  token.counter_ = activation_;
  token.value_ = *activation_;
  return token;
}

FsmHandle Fsm::Handle() const {
  FsmHandle handle;
  handle.life_ = activation_;  // the counter lives exactly as long as the graph
  handle.fsm_ = const_cast<Fsm*>(this);
  return handle;
}

template <class F>
void Fsm::EachAction(const char* hook, bool unfinishedOnly, F call) {
  FsmState* state = active_;
  const uint64_t activation = *activation_;
  ++busy_;
  for (auto& action : state->actions_) {
    // A graph stopped or moved on by an action's work leaves the rest of this pass undone.
    if (!running_ || *activation_ != activation) break;
    if (unfinishedOnly && action->finished_) continue;
    try {
      call(*action);
    } catch (const std::exception& e) {
      action->LogError(std::string("exception in ") + hook + ": " + e.what());
      // An action that throws counts as finished, so it gets no further updates in this activation
      // and cannot hold back FINISHED.
      action->finished_ = true;
    } catch (...) {
      action->LogError(std::string("exception in ") + hook);
      action->finished_ = true;
    }
  }
  --busy_;
}

void Fsm::Start() {
  if (running_ || !start_) return;
  // Set before SwitchTo, because EachAction runs no action while running_ is false.
  running_ = true;
  Running().push_back(this);
  SwitchTo(start_);
  Pump();
}

void Fsm::Update() {
  if (!running_ || !active_) return;
  EachAction("OnUpdate", true, [](FsmStateAction& a) { a.OnUpdate(); });
  CheckFinished();
  Pump();
}

void Fsm::Stop() {
  if (!running_) return;
  if (active_) EachAction("OnExit", false, [](FsmStateAction& a) { a.OnExit(); });
  ++*activation_;
  running_ = false;
  active_ = nullptr;
  queue_.clear();
  std::erase(Running(), this);
}

void Fsm::Event(FsmEvent* event) {
  if (!event || !running_) return;
  Enqueue(event);
  if (busy_ == 0) Pump();
}

void Fsm::Event(std::string_view name) { Event(FsmEvent::GetFsmEvent(name)); }

void Fsm::BroadcastEvent(FsmEvent* event) {
  if (!event) return;
  // Handlers may start or stop graphs, so the loop walks a copy and looks each pointer up in the
  // live list before using it; a graph started meanwhile is not reached.
  const std::vector<Fsm*> snapshot = Running();
  for (Fsm* fsm : snapshot)
    if (std::find(Running().begin(), Running().end(), fsm) != Running().end()) fsm->Event(event);
}

void Fsm::BroadcastEvent(std::string_view name) { BroadcastEvent(FsmEvent::GetFsmEvent(name)); }

void Fsm::Retire(std::unique_ptr<Fsm> fsm) {
  if (!fsm) return;
  fsm->Stop();
  Retired().push_back(std::move(fsm));
}

void Fsm::Enqueue(FsmEvent* event) { queue_.push_back({event, *activation_}); }

FsmState* Fsm::TransitionFor(FsmEvent* event) const {
  for (auto& t : active_->transitions_)
    if (t.event == event) return t.to;
  for (auto& t : globalTransitions_)
    if (t.event == event) return t.to;
  return nullptr;
}

void Fsm::Pump() {
  if (pumping_) return;  // the outer loop gets to it
  pumping_ = true;
  int changes = 0;
  while (running_ && !queue_.empty()) {
    const Queued q = queue_.front();
    queue_.pop_front();
    // With two events queued under activation 4, a transition for the first moves the count to 5
    // and the second is dropped; if the first has no transition, the second gets its turn.
    if (q.activation != *activation_) continue;  // sent in a state that has been left
    FsmState* target = TransitionFor(q.event);
    if (!target) {
      if (q.event == FsmEvent::Finished() && active_->transitions_.empty()) finished_ = true;
      continue;
    }
    // The first 1000 changes within one Pump go through; the 1001st stops the graph instead.
    if (++changes > kMaxStateChanges) {
      Log::Error("FlowGraph '" + name_ + "': more than " + std::to_string(kMaxStateChanges) +
                     " state changes for one event; the graph is stopped in state '" +
                     active_->Name() + "'",
                 Owner());
      Stop();
      break;
    }
    SwitchTo(target);
  }
  pumping_ = false;
}

void Fsm::SwitchTo(FsmState* target) {
  if (active_) EachAction("OnExit", false, [](FsmStateAction& a) { a.OnExit(); });
  // An OnExit may have stopped the graph, and then target must not be entered.
  if (!running_) return;
  // Raised after the exit pass, so events sent from OnExit carry the old count and are dropped.
  ++*activation_;
  active_ = target;
  finished_ = false;
  finishedRaised_ = false;
  for (auto& action : active_->actions_) action->finished_ = false;
  EachAction("OnEnter", false, [](FsmStateAction& a) { a.OnEnter(); });
  CheckFinished();
}

// A state without actions finishes at once. FINISHED is raised once per activation and queues
// behind events sent during the pass, so those get the first chance at a transition.
void Fsm::CheckFinished() {
  if (!running_ || !active_ || finishedRaised_) return;
  for (auto& action : active_->actions_)
    if (!action->finished_) return;
  finishedRaised_ = true;
  Enqueue(FsmEvent::Finished());
}

}  // namespace engine
