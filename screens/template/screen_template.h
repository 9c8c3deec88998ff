#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/content/content.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "engine/tween/tween.h"
#include "engine/tween/tweens.h"
#include "ui_toolkit/screens/ui_screen_controller.h"

namespace Porrel {

// What the screens of the game share: one live instance at a time (`Current`), opened by
// loading its template by address and handed an option, and the opening and closing fade.
//
// A screen class X derives from ScreenTemplate<X, XOption> and gives
//   static constexpr std::string_view PREFAB_NAME   the template's address
//   static constexpr std::string_view SCREEN_NAME   its name in the flow-graph actions and in
//                                                   the line of a failed load
// and may hide LoadFailureMessage, override Draw (drawing from the option or the game) and
// return no fade from the sequence generators.
template <class Self, class Option>
class ScreenTemplate : public UIToolKit::UIScreenController {
 public:
  using OptionType = Option;
  using OnComplete = std::function<void(Self*)>;

  static constexpr UIToolKit::ScreenCreationStrategy CREATION_STRATEGY =
      UIToolKit::ScreenCreationStrategy::FROM_ADDRESSABLE;
  static constexpr float kFadeSeconds = 0.5f;

  // The last option given to Initialize.
  Option option{};

  // The live instance; one that is being destroyed counts as none.
  static Self* Current() { return current_.IsAlive() ? current_.get() : nullptr; }
  static void InitializeStatic() {
    current_.Reset();
    loads_.clear();
  }

  static void Open(Option option, bool forceReopen = false, OnComplete onComplete = nullptr) {
    Open(std::string(Self::PREFAB_NAME), std::move(option), forceReopen, std::move(onComplete));
  }
  // Gives the live instance the option, or loads the template at the address and makes the
  // instance first; onComplete then gets it. A closing instance counts as absent (it is closed
  // at once), and so does any live one with forceReopen. A failed load is one error line and
  // no onComplete.
  static void Open(std::string prefabName, Option option, bool forceReopen = false,
                   OnComplete onComplete = nullptr);

  static std::string LoadFailureMessage(std::string_view address) {
    return "Cannot load " + std::string(Self::SCREEN_NAME) + " from addressable bundle " +
           std::string(address);
  }

  // Stores the option; a screen that has started draws it at once, one that has not draws it
  // before its first frame.
  void Initialize(Option value) {
    option = std::move(value);
    if (Started()) Draw();
  }

  std::string templateVersion() const override { return "v0.2"; }

  void Awake() override {
    UIScreenController::Awake();
    engine::ClaimCurrent(current_, self(), gameObject());
  }
  void Start() override {
    UIScreenController::Start();
    Draw();
  }
  void OnDestroy() override {
    UIScreenController::OnDestroy();
    engine::ReleaseCurrent(current_, self());
  }

 protected:
  // Shows the option, or what the screen draws from the game.
  virtual void Draw() {}

  // The child of that bracketed name, or null with one warning naming it: the screens skip
  // what their template lacks.
  engine::GameObject* FindChild(std::string_view name) const {
    engine::GameObject* child = (*this)[name];
    if (!child)
      engine::Log::Warning("Screen " + this->name() + " has no child " + std::string(name),
                           gameObject());
    return child;
  }
  template <class F>
  void WithChild(std::string_view name, F&& use) const {
    if (engine::GameObject* child = FindChild(name)) std::forward<F>(use)(child);
  }

  std::shared_ptr<engine::Sequence> GenerateOpenningSequence() override {
    canvasGroup()->SetAlpha(0);
    return Fade(1);
  }
  std::shared_ptr<engine::Sequence> GenerateClosingSequence() override {
    fadedOut_ = true;
    return Fade(0);
  }
  // A screen shown at once after its fade-out would stay invisible: it gets its alpha back.
  void OnScreenAppeared() override {
    UIScreenController::OnScreenAppeared();
    if (std::exchange(fadedOut_, false)) canvasGroup()->SetAlpha(1);
  }

 private:
  Self* self() { return static_cast<Self*>(this); }
  std::shared_ptr<engine::Sequence> Fade(float alpha);
  // Closes the live instance at once when it closes anyway, or when a reopen is forced.
  static void DismissCurrent(bool forceReopen);
  static void Loaded(const std::string& prefabName, Option option, bool forceReopen,
                     const OnComplete& onComplete, engine::AsyncOperationHandle<> handle);
  static void Hand(Option option, const OnComplete& onComplete);

  static inline engine::Ref<Self> current_;
  // The loads in flight, kept until they complete.
  static inline std::vector<engine::AsyncOperationHandle<>> loads_;
  bool fadedOut_ = false;
};

template <class Self, class Option>
void ScreenTemplate<Self, Option>::Open(std::string prefabName, Option option, bool forceReopen,
                                        OnComplete onComplete) {
  DismissCurrent(forceReopen);
  if (Current()) {
    Hand(std::move(option), onComplete);
    return;
  }
  // Two opens may load at once; the completion settles which instance stays.
  auto load = engine::Content::LoadAssetAsync<engine::GameObject>(prefabName);
  loads_.push_back(load);
  load.Completed([prefabName, option = std::move(option), forceReopen,
                  onComplete = std::move(onComplete)](engine::AsyncOperationHandle<> handle) {
    Loaded(prefabName, option, forceReopen, onComplete, std::move(handle));
  });
}

template <class Self, class Option>
void ScreenTemplate<Self, Option>::DismissCurrent(bool forceReopen) {
  Self* live = Current();
  if (!live || !(forceReopen || live->closing())) return;
  live->CloseImmediately();
  current_.Reset();
}

template <class Self, class Option>
void ScreenTemplate<Self, Option>::Loaded(const std::string& prefabName, Option option,
                                          bool forceReopen, const OnComplete& onComplete,
                                          engine::AsyncOperationHandle<> handle) {
  std::erase(loads_, handle);
  DismissCurrent(forceReopen);
  if (Current()) {
    engine::Content::Release(handle);  // another open made the instance meanwhile
  } else if (handle.Status() != engine::AsyncOperationStatus::Succeeded) {
    engine::Log::Error(Self::LoadFailureMessage(prefabName));
    engine::Content::Release(handle);
    return;
  } else {
    Self* screen = CreateScreenFromAddressable<Self>(handle);
    if (!screen) return;
    current_ = screen;
  }
  Hand(std::move(option), onComplete);
}

template <class Self, class Option>
void ScreenTemplate<Self, Option>::Hand(Option option, const OnComplete& onComplete) {
  Self* screen = Current();
  screen->Initialize(std::move(option));
  if (onComplete) onComplete(screen);
}

template <class Self, class Option>
std::shared_ptr<engine::Sequence> ScreenTemplate<Self, Option>::Fade(float alpha) {
  return engine::Tweens::NewSequence()->Append(
      engine::Tweens::Fade(canvasGroup(), alpha, kFadeSeconds));
}

}  // namespace Porrel
