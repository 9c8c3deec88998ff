#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/flow/action.h"
#include "engine/flow/fsm_event.h"
#include "engine/flow/variables.h"

namespace engine {

class FlowGraphAsset;
class GameObject;

class FsmState {
 public:
  struct Transition {
    FsmEvent* event;
    FsmState* to;
  };
  const std::string& Name() const { return name_; }
  const std::vector<std::unique_ptr<FsmStateAction>>& Actions() const { return actions_; }
  const std::vector<Transition>& Transitions() const { return transitions_; }

 private:
  friend class Fsm;
  friend class FlowGraphAsset;
  std::string name_;
  std::vector<std::unique_ptr<FsmStateAction>> actions_;
  std::vector<Transition> transitions_;
};

// One running copy of a graph: its variables, its states with their actions, the active
// state. A graph that runs another as a sub-graph is that graph's host.
class Fsm {
 public:
  // A copy of the graph for owner. Null, with one error line, when the graph cannot be set up.
  static std::unique_ptr<Fsm> Create(const FlowGraphAsset& graph, GameObject* owner,
                                     Fsm* host = nullptr);
  ~Fsm();
  Fsm(const Fsm&) = delete;
  Fsm& operator=(const Fsm&) = delete;

  const std::string& Name() const { return name_; }
  GameObject* Owner() const { return owner_.get(); }
  Fsm* Host() const { return host_; }
  FsmVariables& Variables() { return variables_; }
  const FsmVariables& Variables() const { return variables_; }
  FsmState* ActiveState() const { return active_; }
  const std::string& ActiveStateName() const;
  FsmState* GetState(std::string_view name) const;
  bool IsRunning() const { return running_; }
  // A graph is finished once it rests in a state without transitions whose actions have all
  // finished.
  bool Finished() const { return finished_; }

  // Enters the start state.
  void Start();
  // The update pass of the active state; the owner's component calls it every frame.
  void Update();
  // Leaves the active state; events and answers of earlier work go nowhere from then on.
  void Stop();

  // Sends an event to this graph; a null event sends nothing. The active state's transition
  // for it is taken, else the graph's global transition for it.
  void Event(FsmEvent* event);
  void Event(std::string_view name);
  // Sends an event to every running graph, sub-graphs included.
  static void BroadcastEvent(FsmEvent* event);
  static void BroadcastEvent(std::string_view name);

  ActivationToken Activation() const;
  FsmHandle Handle() const;
  // Inside an enter, update or exit pass of the active state.
  bool InPass() const { return busy_ > 0; }

  // Keeps a stopped graph until the end of the frame, for callers that may still be inside it.
  static void Retire(std::unique_ptr<Fsm> fsm);
  // Frees the graphs retired so far: the flow's share of the frame's destroy phase.
  static void DropRetired();

  // The most state changes one event may cause; a graph that goes round longer is stopped.
  static constexpr int kMaxStateChanges = 1000;

 private:
  friend class FlowGraphAsset;
  friend class FsmStateAction::AnswerPass;
  Fsm() = default;
  struct Queued {
    FsmEvent* event;
    uint64_t activation;
  };
  void Enqueue(FsmEvent* event);
  void Pump();
  void SwitchTo(FsmState* target);
  void CheckFinished();
  FsmState* TransitionFor(FsmEvent* event) const;
  template <class F>
  void EachAction(const char* hook, bool unfinishedOnly, F call);

  std::string name_;
  Ref<GameObject> owner_;
  Fsm* host_ = nullptr;
  FsmVariables variables_;
  std::vector<std::unique_ptr<FsmState>> states_;
  std::vector<FsmState::Transition> globalTransitions_;
  FsmState* start_ = nullptr;
  FsmState* active_ = nullptr;
  std::shared_ptr<uint64_t> activation_ = std::make_shared<uint64_t>(0);
  std::deque<Queued> queue_;
  int busy_ = 0;
  bool pumping_ = false;
  bool running_ = false;
  bool finished_ = false;
  bool finishedRaised_ = false;
};

}  // namespace engine
