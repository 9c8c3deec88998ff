#include "localization/actions/load_localizer.h"

#include "engine/flow/fsm.h"
#include "localization/localizable.h"

namespace Tovrin::Common::Actions {

ENGINE_REGISTER_ACTION(LoadLocalizer, "Tovrin.Common.Actions.LoadLocalizer");

// The registry's events outlive any graph: the subscriptions go with the action, so nothing
// reaches a graph that is gone.
LoadLocalizer::~LoadLocalizer() { Unsubscribe(); }

void LoadLocalizer::Reset() {
  label = engine::FsmString::None();
  waitForComplete = false;
  OnComplete = nullptr;
  OnError = nullptr;
  errorMessage = engine::FsmString::None();
  verbose = false;
}

void LoadLocalizer::OnEnter() {
  Localizable::RegisterAllLocalizables(label.Value());
  Unsubscribe();
  loaded_ = Localizable::OnAllLocalizablesLoaded.Add([this] { Loaded(); });
  failed_ = Localizable::OnLocalizablesError.Add([this](const std::exception& e) { Failed(e); });
  Finish();
  if (!waitForComplete) SendEvent(OnComplete);
}

void LoadLocalizer::Loaded() {
  // Either outcome ends this load, so a later load of another label is not taken for it.
  Unsubscribe();
  Tell(OnComplete);
}

void LoadLocalizer::Failed(const std::exception& error) {
  Unsubscribe();
  if (verbose)
    LogError("Failed to instantiate all Scriptable Objects with label " + label.Value() +
             ", due to " + error.what());
  errorMessage.SetValue(error.what());
  Tell(OnError);
}

void LoadLocalizer::Tell(engine::FsmEvent* event) {
  if (engine::Fsm* fsm = Fsm()) fsm->Event(event);
}

void LoadLocalizer::Unsubscribe() {
  if (loaded_) Localizable::OnAllLocalizablesLoaded.Remove(loaded_);
  if (failed_) Localizable::OnLocalizablesError.Remove(failed_);
  loaded_ = {};
  failed_ = {};
}

}  // namespace Tovrin::Common::Actions
