#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/macros.h"
#include "engine/core/reflection.h"
#include "engine/flow/fsm_event.h"

namespace engine {

class Fsm;
class FsmState;
class GameObject;

// Stands for one activation of a state: current until the graph enters a state again or stops.
class ActivationToken {
 public:
  bool IsCurrent() const {
    auto counter = counter_.lock();
    return counter && *counter == value_;
  }

 private:
  friend class Fsm;
  std::weak_ptr<const uint64_t> counter_;
  uint64_t value_ = 0;
};

// Stands for a graph as long as it exists, whatever state it is in: for answers that belong to
// the graph (a button of a screen it opened) rather than to one visit of a state.
class FsmHandle {
 public:
  engine::Fsm* get() const { return life_.expired() ? nullptr : fsm_; }
  // Reaches the graph while it exists and runs; goes nowhere after.
  void SendEvent(FsmEvent* event) const;

 private:
  friend class Fsm;
  std::weak_ptr<const void> life_;
  engine::Fsm* fsm_ = nullptr;
};

// The base of flow-graph actions. The graph calls OnEnter when the action's state is entered,
// OnUpdate every frame until the action finishes, and OnExit when the state is left. An action
// that does its work once finishes on entering; one with an `everyFrame` field set repeats the
// work in OnUpdate instead. Fields are listed with VisitFields and set from the graph file
// after Reset has restored their defaults.
class FsmStateAction {
 public:
  virtual ~FsmStateAction() = default;

  virtual void Reset() {}
  virtual void OnEnter() {}
  virtual void OnUpdate() {}
  virtual void OnExit() {}

  void Finish() { finished_ = true; }
  bool Finished() const { return finished_; }
  engine::Fsm* Fsm() const { return fsm_; }
  GameObject* Owner() const;
  FsmState* State() const { return state_; }
  // The name the action is registered under.
  const std::string& TypeName() const { return typeName_; }

  // Sends an event to the action's graph; a null event sends nothing. An event sent while the
  // graph is in a pass (entering, updating) is handled when the pass ends; one sent from a
  // callback is handled at once, and only while the action's state is the active one.
  void SendEvent(FsmEvent* event);
  // For work that ends later: the event goes only while the activation in which the token was
  // taken is still the current one, so a state that was left and entered again does not get
  // the answers of its earlier visit.
  ActivationToken Activation() const;
  void SendEvent(FsmEvent* event, const ActivationToken& token);
  // The action's graph, for answers that outlive the state's visit.
  FsmHandle Graph() const;
  // Wraps a callback so that it runs while the action's graph exists (and with it the action),
  // whatever state the graph is in.
  template <class F>
  auto WhileGraphExists(F work) const {
    return [graph = Graph(), work = std::move(work)](auto&&... args) {
      if (graph.get()) work(std::forward<decltype(args)>(args)...);
    };
  }
  // Wraps a callback so that it runs only while the current activation lasts. It runs as a
  // pass of the state: the events it sends are handled when it returns, in order, and a state
  // that it finished raises "FINISHED" then, so the graph moves on in the same frame.
  template <class F>
  auto Guard(F work) const {
    return [token = Activation(), graph = Graph(), work = std::move(work)](auto&&... args) {
      if (!token.IsCurrent()) return;
      AnswerPass pass(graph);
      work(std::forward<decltype(args)>(args)...);
      pass.End();
    };
  }

  // An answer to the graph's active state, run as one of its passes (Guard). An answer may end
  // the graph itself (a reset of the engine): the pass then ends with nothing more to handle.
  class AnswerPass {
   public:
    explicit AnswerPass(FsmHandle graph);
    ~AnswerPass();  // without End (the answer threw): the pass ends, nothing more is handled
    AnswerPass(const AnswerPass&) = delete;
    AnswerPass& operator=(const AnswerPass&) = delete;
    // Ends the pass and handles what the answer sent and finished.
    void End();

   private:
    FsmHandle graph_;
    bool ended_ = false;
  };

  // Log lines that name the graph, the state and the action.
  void LogInfo(std::string_view message) const;
  void LogWarning(std::string_view message) const;
  void LogError(std::string_view message) const;

 private:
  friend class engine::Fsm;
  friend class FlowGraphAsset;
  std::string Where() const;

  engine::Fsm* fsm_ = nullptr;
  FsmState* state_ = nullptr;
  bool finished_ = false;
  std::string typeName_;
};

using ActionRegistry = TypeRegistry<FsmStateAction>;
extern template class TypeRegistry<FsmStateAction>;

}  // namespace engine

// Registers an action type under its full dotted name, so graph files can name it.
#define ENGINE_REGISTER_ACTION(Type, Name)                                        \
  [[maybe_unused]] static const bool ENGINE_CONCAT(engine_action_, __COUNTER__) = \
      ::engine::ActionRegistry::Register<Type>(Name)
