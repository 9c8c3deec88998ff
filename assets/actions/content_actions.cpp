/*
 * Runs content loads for flow-graph states and reports the outcome to the state that asked. In the
 * load actions, OnEnter gets a Run from Begin, copies the fields it needs and starts an
 * asynchronous operation; the callbacks work from those copies and reach the action only through
 * the Run. The label actions can measure the size first and then keep the load in loadAsyncOp,
 * where OnUpdate follows it frame by frame. GetDownloadableSize stands apart: its queries share
 * one tally, and the last answer finishes the action.
 */
#include "assets/actions/content_actions.h"

#include <exception>
#include <vector>

#include "assets/actions/content_components.h"
#include "engine/base/number_text.h"
#include "engine/content/content.h"
#include "engine/content/data_asset.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace Tovrin {

ENGINE_REGISTER_ACTION(InstantiateGameObject, "Tovrin.InstantiateGameObject");
ENGINE_REGISTER_ACTION(InstantiateScriptableObject, "Tovrin.InstantiateScriptableObject");
ENGINE_REGISTER_ACTION(InstantiateAllScriptableObjects, "Tovrin.InstantiateAllScriptableObjects");
ENGINE_REGISTER_ACTION(DownloadDependencies, "Tovrin.DownloadDependencies");
ENGINE_REGISTER_ACTION(GetDownloadableSize, "Tovrin.GetDownloadableSize");
ENGINE_REGISTER_ACTION(GetDownloadConfig, "Tovrin.GetDownloadConfig");

namespace {

using engine::AsyncOperationHandle;
using engine::AsyncOperationStatus;
using engine::Content;
using engine::ScriptableObject;

std::string StatusName(const AsyncOperationHandle<>& handle) {
  return std::string(engine::ToString(handle.Status()));
}

// An exception counts as a failure whatever the status says, so both are tested.
bool Succeeded(const AsyncOperationHandle<>& handle) {
  return !handle.OperationException() && handle.Status() == AsyncOperationStatus::Succeeded;
}

// A failed load holds nothing worth keeping.
void ReleaseFailed(const AsyncOperationHandle<>& handle) {
  if (handle.IsValid()) Content::Release(handle);
}

std::string SizeText(float megabytes) { return engine::FormatGeneral(megabytes, 7); }

}  // namespace

// ---- ContentLoadAction ----

ContentLoadAction::Run::Run(ContentLoadAction& action)
    : action_(&action),
      alive_(action.alive_),
      visit_(action.Activation()),
      owner_(action.Owner()),
      wait_(action.WaitFlag()),
      verbose_(action.verbose) {}

// The verbose switch was copied when the work began, so changing it on the action during a load
// does not affect that load's lines.
void ContentLoadAction::Run::Info(std::string_view message) const {
  if (verbose_) engine::Log::Info(message, owner_.get());
}

void ContentLoadAction::Run::Error(std::string_view message) const {
  if (verbose_) engine::Log::Error(message, owner_.get());
}

// The log line carries the prefix; errorCode receives the bare message.
void ContentLoadAction::Run::Failed(const std::string& failure, const std::string& message) const {
  Error(failure + " due to " + message);
  Fail(message);
}

void ContentLoadAction::Run::LoadFailed(const AsyncOperationHandle<>& done,
                                        const std::string& failure) const {
  // Both texts are taken from the handle before ReleaseFailed gives it up.
  const std::string line = LoadFailureLine(done, failure);
  const std::string error = done.OperationException().value_or("Status is " + StatusName(done));
  ReleaseFailed(done);
  Error(line);
  Fail(error);
}

void ContentLoadAction::Run::Succeed() const { End(&ContentLoadAction::successEvent_); }

// errorCode is written even when the action did not wait or the visit is over, as long as the
// action exists. Only the event depends on the visit.
void ContentLoadAction::Run::Fail(const std::string& error) const {
  if (auto* action = Action<ContentLoadAction>()) action->errorCode.SetValue(error);
  End(&ContentLoadAction::errorEvent_);
}

// A run that does not wait returns here at once, since Begin has already finished its action. For
// the others, action_ is used only after visit_ proves to be current. The event is read from the
// action now, not when the work began.
void ContentLoadAction::Run::End(engine::FsmEvent* ContentLoadAction::*event) const {
  if (!wait_ || !visit_.IsCurrent()) return;
  action_->Finish();
  action_->SendEvent(action_->*event);
}

// This check changes the action: with the wait switch off, events chosen earlier are dropped, and
// switching it on again does not bring them back.
std::string ContentLoadAction::ErrorCheck() {
  if (!WaitFlag()) {
    successEvent_ = nullptr;
    errorEvent_ = nullptr;
  }
  return {};
}

void ContentLoadAction::ResetCommon() {
  verbose = false;
  errorCode = engine::FsmString::None();
  successEvent_ = nullptr;
  errorEvent_ = nullptr;
  // WaitFlag returns a reference to the derived action's own switch, so this line clears
  // waitForInstantiated or waitUntilLoaded, and the Reset methods need not.
  WaitFlag() = false;
}

ContentLoadAction::Run ContentLoadAction::Begin() {
  // The Run takes its visit token and copies before Finish is called, so they describe the action
  // as it was entered.
  Run run(*this);
  if (!WaitFlag()) Finish();
  return run;
}

// ---- ContentDownloadAction ----

void ContentDownloadAction::SetDownloadSize(float megabytes) {
  // The plain copy feeds the speed and log line in OnUpdate, which therefore do not depend on the
  // graph's variable.
  downloadSizeMb_ = megabytes;
  downloadSize.SetValue(megabytes);
}

void ContentDownloadAction::OnUpdate() {
  // The handle is set only once a load has started, so the outputs stay untouched while the size
  // is still being measured.
  if (!loadAsyncOp.IsValid()) return;
  const float p = loadAsyncOp.PercentComplete();
  percentage.SetValue(p);
  // Step gives a speed only on sampling frames. In between, the two speed outputs keep their last
  // values while the percentage is written every frame.
  if (auto speed = meter_.Step(p, engine::Time::deltaTime(), downloadSizeMb_)) {
    downloadSpeed.SetValue(RoundDownloadSpeed(*speed));
    downloadSpeedFormatted.SetValue(FormatDownloadSpeed(*speed));
  }
  if (verbose)
    engine::Log::Info("Loading dependencies for " + ProgressLabel() + ". Total downloadable size " +
                          SizeText(downloadSizeMb_) + "Mb. Progress: " + SizeText(p * 100.0f) + "%",
                      Owner());
}

// ---- InstantiateGameObject ----

void InstantiateGameObject::Reset() {
  ResetCommon();
  address = engine::FsmString::None();
}

void InstantiateGameObject::OnEnter() {
  const Run run = Begin();
  const std::string key = address.Value();
  // The text is built now and copied into the callback, so a failure names the address that was
  // asked for even if the variable changes meanwhile.
  const std::string failure = "Failed to instantiate GameObject " + key;
  // The lambda may refer to the local key because Start calls it before returning.
  auto load = run.Start(failure, [&] { return Content::LoadAssetAsync<engine::GameObject>(key); });
  if (!load) return;
  WhenDone(*load, [run, failure](AsyncOperationHandle<engine::GameObject> done) {
    if (!Succeeded(done)) return run.LoadFailed(done, failure);
    // On success the handle is not released here: InstantiateHeld passes it to the copy, which
    // releases it when destroyed.
    engine::GameObject* copy = InstantiateHeld(done);
    run.Info("GameObject " + copy->name() + " instantiated");
    run.Succeed();
  });
}

// ---- InstantiateScriptableObject ----

void InstantiateScriptableObject::Reset() {
  ResetCommon();
  address = engine::FsmString::None();
  cloneAfterInstantiate = true;
}

void InstantiateScriptableObject::OnEnter() {
  const Run run = Begin();
  const std::string key = address.Value();
  const std::string failure = "Failed to instantiate Scriptable Object " + key;
  // Read now, so flipping the switch during the load does not change what happens at its end.
  const bool clone = cloneAfterInstantiate;
  auto load = run.Start(failure, [&] { return Content::LoadAssetAsync<ScriptableObject>(key); });
  if (!load) return;
  WhenDone(*load, [run, failure, clone](AsyncOperationHandle<ScriptableObject> done) {
    if (!Succeeded(done)) return run.LoadFailed(done, failure);
    if (clone) {
      // The copy is made before the release, because the release can take away the asset it is
      // made from.
      ScriptableObject* copy = ScriptableObject::Instantiate(*done.Result());
      Content::Release(done);
      run.Info("ScriptableObject " + copy->name() + " instantiated and cloned");
    } else {
      // The loaded asset itself is the result here, so its handle is not released.
      run.Info("ScriptableObject " + done.Result()->name() + " instantiated");
    }
    run.Succeed();
  });
}

// ---- InstantiateAllScriptableObjects ----

void InstantiateAllScriptableObjects::Reset() {
  ResetCommon();
  label = engine::FsmString::None();
  cloneAfterInstantiate = true;
}

void InstantiateAllScriptableObjects::OnEnter() {
  // The work has two steps, written in reverse: onMeasured starts the load and passes it to
  // onLoaded, so onLoaded must be defined first.
  const Run run = Begin();
  const std::string key = label.Value();
  const std::string failure = "Failed to instantiate all Scriptable Objects with label " + key;
  const bool clone = cloneAfterInstantiate;
  auto onLoaded = [run, key, failure,
                   clone](AsyncOperationHandle<std::vector<ScriptableObject*>> done) {
    if (!Succeeded(done)) return run.LoadFailed(done, failure);
    // The list is copied because its size is still needed for the log line after the handle is
    // released.
    const std::vector<ScriptableObject*> loaded = done.Result();
    if (clone) {
      for (ScriptableObject* asset : loaded) ScriptableObject::Instantiate(*asset);
      Content::Release(done);
    }
    run.Info("ScriptableObjects with label " + key +
             (clone ? " instantiated and cloned. Total " : " instantiated. Total ") +
             std::to_string(loaded.size()) + " objects");
    run.Succeed();
  };
  // The size is measured first; a failed query reads as 0 bytes.
  auto onMeasured = [run, key, failure, onLoaded](AsyncOperationHandle<int64_t> size) {
    const float megabytes = ToMegabytes(size.Result());
    // A failed measurement does not end the run. The size only feeds the progress figures, so the
    // load starts anyway.
    if (!Succeeded(size)) ReleaseFailed(size);
    auto* action = run.Action<InstantiateAllScriptableObjects>();
    if (action) action->SetDownloadSize(megabytes);
    auto load = run.Start(failure, [&] { return Content::LoadAssetsAsync<ScriptableObject>(key); });
    if (!load) return;
    // From here OnUpdate has a load to follow. If the action has gone, the load still runs to its
    // end.
    if (action) action->loadAsyncOp = *load;
    WhenDone(*load, onLoaded);
  };
  auto size = run.Start(failure, [&] { return Content::GetDownloadSizeAsync(key); });
  if (size) WhenDone(*size, onMeasured);
}

// ---- DownloadDependencies ----

void DownloadDependencies::Reset() {
  // ResetCommon would clear errorCode, so it is set aside and put back. This action's Reset leaves
  // errorCode and the formatted speed as they were, while the other outputs are cleared.
  const engine::FsmString keptError = errorCode;
  const engine::FsmString keptSpeedText = downloadSpeedFormatted;
  ResetCommon();
  errorCode = keptError;
  labelName = engine::FsmString::None();
  percentage = engine::FsmFloat::None();
  downloadSize = engine::FsmFloat::None();
  downloadSpeed = engine::FsmFloat::None();
  downloadSpeedFormatted = keptSpeedText;
}

void DownloadDependencies::OnEnter() {
  const Run run = Begin();
  const std::string key = labelName.Value();
  try {
    // Without waiting, the download is only started and held until done. No size is measured,
    // OnUpdate gets no handle from it, and a failure reaches errorCode only if the start itself
    // throws.
    if (!waitUntilLoaded) {
      KeepUntilDone(Content::DownloadDependenciesAsync(key, false));
      return;
    }
    // The size comes in as an argument because it is known only once the query has answered.
    auto onDownloaded = [run, key](AsyncOperationHandle<> done, float megabytes) {
      const std::string sizeText = ". Total downloadable size " + SizeText(megabytes) + "Mb.";
      if (Succeeded(done)) {
        run.Info("All dependencies for " + key + " loaded" + sizeText);
        run.Succeed();
        return;
      }
      const std::string error = done.OperationException().value_or("Status is " + StatusName(done));
      ReleaseFailed(done);
      run.Info("Failed to load dependencies for " + key + sizeText);
      run.Fail(error);
    };
    const AsyncOperationHandle<int64_t> measuring = Content::GetDownloadSizeAsync(key);
    WhenDone(measuring, [run, key, onDownloaded](AsyncOperationHandle<int64_t> size) {
      if (const auto& error = size.OperationException()) {
        // The message is copied because error refers to what the handle gave, and the handle is
        // released next.
        const std::string message = *error;
        ReleaseFailed(size);
        run.Fail(message);
        return;
      }
      if (size.Status() != AsyncOperationStatus::Succeeded) {
        const std::string status = StatusName(size);
        ReleaseFailed(size);
        // Here errorCode is the bare status name; a failed download writes "Status is " before it.
        run.Fail(status);
        return;
      }
      const float megabytes = ToMegabytes(size.Result());
      auto* action = run.Action<DownloadDependencies>();
      if (action) action->SetDownloadSize(megabytes);
      run.Info("Attempt to load dependencies for for " + key + ". Total downloading size " +
               SizeText(megabytes) + "Mb.");
      AsyncOperationHandle<> download;
      // This callback can run after OnEnter has returned, when the outer catch no longer applies,
      // so the start needs its own.
      try {
        download = Content::DownloadDependenciesAsync(key, false);
      } catch (const std::exception& e) {
        run.Fail(e.what());
        return;
      }
      if (action) action->loadAsyncOp = download;
      WhenDone(download, [onDownloaded, megabytes](AsyncOperationHandle<> done) {
        onDownloaded(done, megabytes);
      });
    });
  } catch (const std::exception& e) {
    run.Fail(e.what());
  }
}

// ---- GetDownloadableSize ----

void GetDownloadableSize::Reset() {
  labels = engine::FsmArray::None();
  bundleSize = engine::FsmFloat::None();
}

void GetDownloadableSize::OnEnter() {
  struct Tally {
    size_t count = 0;
    float sum = 0;
  };
  // The answers can come after OnEnter has returned, so the tally is shared by the callbacks
  // instead of living on the stack.
  auto tally = std::make_shared<Tally>();
  // The count is set to the full number before any query starts, so an early answer cannot finish
  // the action while others are outstanding.
  tally->count = labels.Length();
  // With no labels no answer would ever count down to zero, so the action finishes here with a
  // size of 0.
  if (tally->count == 0) {
    bundleSize.SetValue(0);
    Finish();
    return;
  }
  // The one callback that touches the action goes through Guard; the answers themselves use only
  // the shared tally.
  auto finish = Guard([this, tally] {
    bundleSize.SetValue(tally->sum);
    Finish();
  });
  // A failed query adds nothing but still counts down. With one label of 1,500,000 bytes and one
  // that fails, the count goes 2, 1, 0 and the result is 1.5.
  auto answer = [tally, finish](AsyncOperationHandle<int64_t> size) {
    if (Succeeded(size))
      tally->sum += ToMegabytes(size.Result());
    else
      engine::Log::Warning("ERROR!!!");
    Content::Release(size);
    if (--tally->count == 0) finish();
  };
  // Every query starts before any answers: they run side by side.
  std::vector<AsyncOperationHandle<int64_t>> queries;
  for (size_t i = 0; i < labels.Length(); ++i) {
    try {
      queries.push_back(Content::GetDownloadSizeAsync(labels.Get<std::string>(i)));
    } catch (const std::exception&) {
      // An invalid handle marks a query that did not start, so the loop below can still count it
      // down.
      queries.emplace_back();
    }
  }
  for (auto& query : queries) {
    if (query.IsValid()) {
      WhenDone(query, answer);
    } else {
      engine::Log::Warning("ERROR!!!");
      if (--tally->count == 0) finish();
    }
  }
}

}  // namespace Tovrin
