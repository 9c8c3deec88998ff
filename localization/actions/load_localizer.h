#pragma once

#include <exception>

#include "engine/core/event.h"
#include "engine/flow/action.h"
#include "engine/flow/variables.h"

namespace Tovrin::Common::Actions {

// Registers the localizers of a label and tells the graph when they are loaded or failed.
class LoadLocalizer : public engine::FsmStateAction {
 public:
  engine::FsmString label;
  bool waitForComplete = false;
  engine::FsmEvent* OnComplete = nullptr;
  engine::FsmEvent* OnError = nullptr;
  engine::FsmString errorMessage;
  bool verbose = false;

  ENGINE_FIELDS(label, waitForComplete, OnComplete, OnError, errorMessage, verbose);

  ~LoadLocalizer() override;
  void Reset() override;
  void OnEnter() override;

 private:
  void Loaded();
  void Failed(const std::exception& error);
  // The answer of a load reaches the graph in whatever state it is in by then.
  void Tell(engine::FsmEvent* event);
  void Unsubscribe();

  engine::Subscription loaded_;
  engine::Subscription failed_;
};

}  // namespace Tovrin::Common::Actions
