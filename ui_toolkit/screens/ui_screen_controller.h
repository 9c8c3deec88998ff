#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/content/content.h"
#include "engine/content/handle.h"
#include "engine/content/resources.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/reflection.h"
#include "engine/flow/action.h"
#include "engine/tasks/task.h"
#include "engine/tween/tween.h"
#include "ui_toolkit/transitions/screen_transition_group.h"
#include "ui_toolkit/views/ui_view_controller.h"

namespace UIToolKit {

enum class UIScreenState {
  Initializing = 0,
  Appearing = 1,
  Appeared = 2,
  Disappearing = 3,
  Disappeared = 4
};

// The member's name.
std::string_view ToString(UIScreenState state);

enum class ScreenCreationStrategy { FROM_ADDRESSABLE = 0, FROM_RESOURCE = 1, CUSTOM = 2 };

class UIScreenController;
using ScreenTransitionEvent = engine::Event<UIScreenController*>;

// The base of every screen. A screen shows itself before its first frame and moves through
// appearing, appeared, disappearing and disappeared, each change raising its event; the moves
// into appeared and disappeared wait for the opening or closing animation the screen gives (a
// transition group or a tween sequence), when it gives one. A closed screen is destroyed once
// it has disappeared. Screens register in the screen stack, whose front screen alone answers
// the back key, and give back the template they were made from when they go.
class UIScreenController : public UIViewController {
 public:
  // Logs every accepted state change.
  static inline bool VERBOSE = false;

  bool UseScreenStack = true;
  // Closes on the back key while in front.
  bool CloseOnEscape = false;

  UIScreenState state() const { return state_; }
  bool closing() const { return closing_; }
  // Initializing, appearing or appeared.
  bool showing() const { return state_ <= UIScreenState::Appeared; }
  virtual std::string templateVersion() const { return {}; }

  ScreenTransitionEvent onScreenAppearingEvent;
  ScreenTransitionEvent onScreenAppearedEvent;
  ScreenTransitionEvent onScreenDisappearingEvent;
  ScreenTransitionEvent onScreenDisappearedEvent;
  ScreenTransitionEvent onScreenClosedEvent;

  void Show(bool immediately = false);
  void Hide(bool immediately = false);
  // Hides and then destroys the screen.
  void Close(bool immediately = false);
  void CloseImmediately() { Close(true); }

  // Each completes at the next raise of its event (the current state is not looked at), and
  // only once; a screen destroyed first cancels it quietly.
  engine::Task<void> WaitUntilAppearingAsync() { return WaitFor(onScreenAppearingEvent); }
  engine::Task<void> WaitUntilAppearedAsync() { return WaitFor(onScreenAppearedEvent); }
  engine::Task<void> WaitUntilDisappearingAsync() { return WaitFor(onScreenDisappearingEvent); }
  engine::Task<void> WaitUntilDisappearedAsync() { return WaitFor(onScreenDisappearedEvent); }
  engine::Task<void> WaitUntilClosedAsync() { return WaitFor(onScreenClosedEvent); }

  // A copy of the template with its T component (added when it has none). An active
  // template's copy wakes, and so joins the screen stack, inside the call.
  template <class T>
  static T* CreateScreen(const engine::GameObject& screenTemplate);
  // The same for a loaded template; the screen keeps the handle, so the template stays loaded
  // while the screen lives. Null, with an error line, for a load that did not succeed.
  template <class T>
  static T* CreateScreenFromAddressable(const engine::AsyncOperationHandle<>& handle);
  // The same for a built-in resource.
  template <class T>
  static T* CreateScreenFromResource(std::string_view path);
  // The same for the template that a content bundle holds under that name (its address): the
  // catalog says which bundle holds which template. The bundle must be loaded, or loadable
  // without frames (as a local one is). Null, with an error line, when the bundle holds no
  // template of that name or it cannot be loaded now.
  template <class T>
  static T* CreateScreenFromBundle(std::string_view bundle, std::string_view name);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  template <class V>
  void VisitFields(V& v) {
    UIViewController::VisitFields(v);
    v("useScreenStack", UseScreenStack);
    v("closeOnEscape", CloseOnEscape);
  }

  // A flow-graph action that switches the logging of state changes.
  class ToggleUIScreenVerbose : public engine::FsmStateAction {
   public:
    bool verbose = false;
    template <class V>
    void VisitFields(V& v) {
      v("verbose", verbose);
    }
    void Reset() override { verbose = false; }
    void OnEnter() override;
  };

 protected:
  UIScreenController() = default;

  virtual void OnScreenAppearing() {}
  virtual void OnScreenAppeared() {}
  virtual void OnScreenDisappearing() {}
  virtual void OnScreenDisappeared() {}
  virtual void OnScreenClosed() {}
  // A new group for the animation, or null. Asked before the sequences.
  virtual ScreenTransitionGroup* GenerateOpenningTransition() { return nullptr; }
  virtual ScreenTransitionGroup* GenerateClosingTransition() { return nullptr; }
  // A new sequence, not yet played, or null.
  virtual std::shared_ptr<engine::Sequence> GenerateOpenningSequence() { return nullptr; }
  virtual std::shared_ptr<engine::Sequence> GenerateClosingSequence() { return nullptr; }

 private:
  struct Wait {
    ScreenTransitionEvent* event;
    engine::Subscription subscription;
    engine::TaskCompletionSource<void> source;
  };
  // False when refused: into Initializing, into the same state, or back to showing once
  // closing.
  bool ChangeState(UIScreenState next);
  void ApplyState(UIScreenState next);
  // Runs the opening or closing animation towards `target`; without one, goes there at once.
  void Animate(bool opening, UIScreenState target);
  // Ends the running animation at once (its tweens jump to their ends) without letting its
  // completion move the state.
  void AbandonCurrentAnimation();
  void HideTowardsDisappeared(bool immediately);
  void FinishClosing();
  engine::Task<void> WaitFor(ScreenTransitionEvent& event);
  void SetAddressableHandle(engine::AsyncOperationHandle<> handle) {
    addressableHandleOp_ = std::move(handle);
  }
  static void LogError(const std::string& message);
  // The class's own name, without its namespaces.
  static std::string ShortTypeName(std::type_index type);

  UIScreenState state_ = UIScreenState::Initializing;
  bool closing_ = false;
  bool closed_ = false;  // the closed event went out
  std::shared_ptr<engine::Sequence> ongoingSequence_;
  engine::Ref<ScreenTransitionGroup> ongoingTransition_;
  engine::AsyncOperationHandle<> addressableHandleOp_;
  std::vector<std::shared_ptr<Wait>> waits_;
};

template <class T>
T* UIScreenController::CreateScreen(const engine::GameObject& screenTemplate) {
  static_assert(std::is_base_of_v<UIScreenController, T>);
  engine::GameObject* copy = engine::Instantiate(screenTemplate);
  return copy->GetOrAddComponent<T>();
}

template <class T>
T* UIScreenController::CreateScreenFromAddressable(const engine::AsyncOperationHandle<>& handle) {
  auto* screenTemplate = handle.Status() == engine::AsyncOperationStatus::Succeeded
                             ? dynamic_cast<engine::GameObject*>(handle.Result())
                             : nullptr;
  if (!screenTemplate) {
    LogError("Invalid addressable handle");
    return nullptr;
  }
  T* screen = CreateScreen<T>(*screenTemplate);
  screen->SetAddressableHandle(handle);
  return screen;
}

template <class T>
T* UIScreenController::CreateScreenFromResource(std::string_view path) {
  if constexpr (std::is_abstract_v<T>) {
    LogError(ShortTypeName(typeid(T)) + " is an abstract screen type");
    return nullptr;
  } else {
    auto* screenTemplate = engine::Resources::Load<engine::GameObject>(path);
    if (!screenTemplate) {
      LogError("Cannot find screen prefab at " + std::string(path));
      return nullptr;
    }
    return CreateScreen<T>(*screenTemplate);
  }
}

template <class T>
T* UIScreenController::CreateScreenFromBundle(std::string_view bundle, std::string_view name) {
  const engine::Catalog* catalog = engine::Content::catalog();
  const engine::CatalogAsset* asset = catalog ? catalog->FindAsset(name) : nullptr;
  if (!asset || asset->bundle != bundle || asset->type != "GameObject") {
    LogError("Cannot find screen prefab at " + std::string(name) + " inside bundle " +
             std::string(bundle));
    return nullptr;
  }
  auto handle = engine::Content::LoadAssetAsync<engine::GameObject>(name);
  handle.WaitForCompletion();
  T* screen = CreateScreenFromAddressable<T>(handle);
  if (!screen && handle.IsValid()) engine::Content::Release(handle);
  return screen;
}

}  // namespace UIToolKit

template <>
struct engine::EnumNames<UIToolKit::UIScreenState> {
  static std::span<const engine::EnumEntry> Get();
};
