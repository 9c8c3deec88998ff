#pragma once

// Flow-graph actions that measure, download and instantiate content by address or label.

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "assets/actions/load_progress.h"
#include "engine/content/handle.h"
#include "engine/core/object.h"
#include "engine/flow/action.h"
#include "engine/flow/variables.h"

namespace Tovrin {

// What the four load actions share. Without the wait switch the action finishes on entering
// and its work goes on (copies, errorCode, log lines); with it the action stays until the work
// ends, then sends one outcome event and finishes. Log lines are written only when verbose.
class ContentLoadAction : public engine::FsmStateAction {
 public:
  bool verbose = false;
  engine::FsmString errorCode;

  // The editor hides the extra settings while the action does not wait.
  bool HideExtraSettings() { return !WaitFlag(); }
  // The editor's check: an action that does not wait sends no event. Never reports an error.
  std::string ErrorCheck();

 protected:
  // Work that ends later reaches its action through this: the action only while it exists,
  // the outcome event only while the visit of the state that started the work lasts.
  class Run {
   public:
    explicit Run(ContentLoadAction& action);
    // Null once the action has gone.
    template <class T>
    T* Action() const {
      return alive_.expired() ? nullptr : static_cast<T*>(action_);
    }
    void Info(std::string_view message) const;
    void Error(std::string_view message) const;
    void Succeed() const;
    // Writes errorCode, then ends a waiting visit with the error event.
    void Fail(const std::string& error) const;
    // Fail, with the line "<failure> due to <message>".
    void Failed(const std::string& failure, const std::string& message) const;
    // A load that did not succeed, named by `failure` ("Failed to instantiate ..."): Fail with
    // its exception's message, else "Status is <status>"; the handle is released.
    void LoadFailed(const engine::AsyncOperationHandle<>& done, const std::string& failure) const;
    // Starts a load; one whose start throws is Failed, and none is returned then.
    template <class F>
    auto Start(const std::string& failure, F start) const -> std::optional<decltype(start())> {
      try {
        return start();
      } catch (const std::exception& e) {
        Failed(failure, e.what());
        return std::nullopt;
      }
    }

   private:
    void End(engine::FsmEvent* ContentLoadAction::*event) const;

    ContentLoadAction* action_;
    std::weak_ptr<const bool> alive_;
    engine::ActivationToken visit_;
    engine::Ref<engine::GameObject> owner_;
    bool wait_;
    bool verbose_;
  };

  void ResetCommon();
  // Finishes at once when the action does not wait; the run that the work reports to.
  Run Begin();

  virtual bool& WaitFlag() = 0;
  engine::FsmEvent* successEvent_ = nullptr;
  engine::FsmEvent* errorEvent_ = nullptr;

 private:
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

// The label actions, which follow their download every frame while they are active.
class ContentDownloadAction : public ContentLoadAction {
 public:
  engine::FsmFloat percentage;
  engine::FsmFloat downloadSpeed;
  engine::FsmString downloadSpeedFormatted;
  engine::FsmFloat downloadSize;

  void OnUpdate() override;

 protected:
  virtual const std::string& ProgressLabel() const = 0;
  void SetDownloadSize(float megabytes);

  engine::AsyncOperationHandle<> loadAsyncOp;
  DownloadSpeedMeter meter_;
  float downloadSizeMb_ = 0;
};

// What the three instantiate actions share: the switch that makes them wait until the copies are
// made, and their two outcome events.
template <class Load>
class InstantiateAction : public Load {
 public:
  bool waitForInstantiated = false;
  engine::FsmEvent*& onCompleted = this->successEvent_;
  engine::FsmEvent*& onError = this->errorEvent_;

 protected:
  bool& WaitFlag() override { return waitForInstantiated; }
};

class InstantiateGameObject : public InstantiateAction<ContentLoadAction> {
 public:
  engine::FsmString address;

  ENGINE_FIELDS(address, waitForInstantiated, verbose, onCompleted, onError, errorCode);
  void Reset() override;
  void OnEnter() override;
};

class InstantiateScriptableObject : public InstantiateAction<ContentLoadAction> {
 public:
  engine::FsmString address;
  bool cloneAfterInstantiate = true;

  ENGINE_FIELDS(address, waitForInstantiated, cloneAfterInstantiate, verbose, onCompleted, onError,
                errorCode);
  void Reset() override;
  void OnEnter() override;
};

class InstantiateAllScriptableObjects : public InstantiateAction<ContentDownloadAction> {
 public:
  engine::FsmString label;
  bool cloneAfterInstantiate = true;

  ENGINE_FIELDS(label, waitForInstantiated, cloneAfterInstantiate, verbose, onCompleted, onError,
                errorCode, percentage, downloadSpeed, downloadSpeedFormatted, downloadSize);
  void Reset() override;
  void OnEnter() override;

 protected:
  const std::string& ProgressLabel() const override { return label.Value(); }
};

class DownloadDependencies : public ContentDownloadAction {
 public:
  engine::FsmString labelName;
  bool waitUntilLoaded = false;
  engine::FsmEvent*& onComplete = successEvent_;
  engine::FsmEvent*& onError = errorEvent_;

  ENGINE_FIELDS(labelName, waitUntilLoaded, verbose, onComplete, onError, errorCode, percentage,
                downloadSpeed, downloadSpeedFormatted, downloadSize);
  void Reset() override;
  void OnEnter() override;

 protected:
  bool& WaitFlag() override { return waitUntilLoaded; }
  const std::string& ProgressLabel() const override { return labelName.Value(); }
};

// Sums the download sizes of labels, in MB; finishes once every query has answered.
class GetDownloadableSize : public engine::FsmStateAction {
 public:
  engine::FsmArray labels;
  engine::FsmFloat bundleSize;

  ENGINE_FIELDS(labels, bundleSize);
  void Reset() override;
  void OnEnter() override;
};

// Kept for the graphs that name it; it only finishes.
class GetDownloadConfig : public engine::FsmStateAction {
 public:
  engine::FsmString versionNumber;

  ENGINE_FIELDS(versionNumber);
  void OnEnter() override { Finish(); }
};

}  // namespace Tovrin
