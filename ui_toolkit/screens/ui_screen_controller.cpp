/*
 * Moves a screen through its states and runs the animations between them. Show, Hide and Close
 * check whether the request applies, then go through ChangeState, which ends the running
 * animation, stores the state and lets ApplyState update the object, call the hook and raise the
 * event. Animate enters the final state when its group or sequence completes, or at once when
 * there is neither. Hooks and event handlers may call back into the screen, so callers look at the
 * state again after each change that can be followed by another. Closing is a hide with a flag
 * set, which makes Disappeared end in the object's destruction.
 */
#include "ui_toolkit/screens/ui_screen_controller.h"

#include <algorithm>
#include <utility>

#include "engine/content/content.h"
#include "engine/content/json_reader.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/tween/tweens.h"
#include "engine/ui/event_system.h"
#include "ui_toolkit/screens/ui_screen_stack.h"

namespace UIToolKit {

ENGINE_REGISTER_ACTION(UIScreenController::ToggleUIScreenVerbose,
                       "UIToolKit.UIScreenController.ToggleUIScreenVerbose");

namespace {
void ResetVerbose() { UIScreenController::VERBOSE = false; }
ENGINE_STATIC_RESET(ResetVerbose);

// Both flags are read afresh on each call, so Add in Awake and Remove in OnDestroy pair up only
// while they keep their values.
bool UsesStack(const UIScreenController& screen) {
  return screen.UseScreenStack && UIScreenStack::USE_SCREENSTACK();
}
}  // namespace

void UIScreenController::ToggleUIScreenVerbose::OnEnter() {
  Finish();
  VERBOSE = verbose;
}

// A value without an entry gives an empty view. The names come from a static table, so the view
// stays valid.
std::string_view ToString(UIScreenState state) {
  for (const engine::EnumEntry& entry : engine::EnumNames<UIScreenState>::Get())
    if (entry.value == static_cast<int64_t>(state)) return entry.name;
  return {};
}

void UIScreenController::LogError(const std::string& message) { engine::Log::Error(message); }

std::string UIScreenController::ShortTypeName(std::type_index type) {
  std::string name = engine::TypeName(type);
  // Keeps what follows the last "::", so "UIToolKit::HomeScreen" becomes "HomeScreen".
  const size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

void UIScreenController::Awake() {
  UIViewController::Awake();
  if (UsesStack(*this)) UIScreenStack::Add(this);
}

void UIScreenController::Start() {
  UIViewController::Start();
  // Does nothing when the creator has already called Show or Close, since Show returns early in
  // those cases.
  Show(false);
}

void UIScreenController::Update() {
  UIViewController::Update();
  if (UsesStack(*this) && CloseOnEscape && UIScreenStack::Top() == this &&
      engine::Input::GetKeyDown(engine::KeyCode::Escape))
    Close(false);
}

void UIScreenController::OnDestroy() {
  UIViewController::OnDestroy();
  // Nothing the screen started may call back into it once it is gone.
  if (ongoingSequence_) ongoingSequence_->Kill();
  ongoingSequence_.reset();
  if (ScreenTransitionGroup* group = ongoingTransition_.get()) {
    group->OnClose(nullptr);
    engine::Destroy(group);
  }
  ongoingTransition_.Reset();
  // The list is emptied before the loop, so code resumed by a cancellation cannot change what is
  // being walked.
  for (auto& wait : std::exchange(waits_, {})) wait->source.TrySetCanceled();
  if (addressableHandleOp_.IsValid()) engine::Content::Release(addressableHandleOp_);
  if (UsesStack(*this)) UIScreenStack::Remove(this);
}

// Show(true) during a running opening skips to its end: the change into Appearing is refused as
// the same state, without a second event, and the change into Appeared then abandons the
// animation.
void UIScreenController::Show(bool immediately) {
  if (closing_ || state_ == UIScreenState::Appeared ||
      (state_ == UIScreenState::Appearing && !immediately))
    return;
  ChangeState(UIScreenState::Appearing);
  if (state_ != UIScreenState::Appearing) return;  // a handler of the change moved it on
  if (immediately)
    ChangeState(UIScreenState::Appeared);
  else
    Animate(true, UIScreenState::Appeared);
}

void UIScreenController::Hide(bool immediately) {
  if (closing_ || state_ == UIScreenState::Disappeared ||
      (state_ == UIScreenState::Disappearing && !immediately))
    return;
  HideTowardsDisappeared(immediately);
}

void UIScreenController::Close(bool immediately) {
  // Set before any check, because ApplyState reads it on reaching Disappeared and ChangeState uses
  // it to refuse a return to showing. A plain Hide already under way thus turns into a close.
  closing_ = true;
  if (closed_ || IsDestroyed()) return;  // closing happens once, however many paths ask
  if (state_ == UIScreenState::Disappeared) {
    FinishClosing();
    return;
  }
  // A hide already running ends in Disappeared, which now closes the screen.
  if (state_ == UIScreenState::Disappearing && !immediately) return;
  HideTowardsDisappeared(immediately);
}

void UIScreenController::HideTowardsDisappeared(bool immediately) {
  ChangeState(UIScreenState::Disappearing);
  if (state_ != UIScreenState::Disappearing) return;  // a handler of the change moved it on
  if (immediately)
    ChangeState(UIScreenState::Disappeared);
  else
    Animate(false, UIScreenState::Disappeared);
}

void UIScreenController::Animate(bool opening, UIScreenState target) {
  if (ScreenTransitionGroup* group =
          opening ? GenerateOpenningTransition() : GenerateClosingTransition()) {
    ongoingTransition_ = group;
    group->OnClose([this, target] {
      // Forgotten before the change of state; otherwise ChangeState would treat the group that is
      // just ending as a running animation, and clear its handler and destroy it from inside that
      // handler.
      ongoingTransition_.Reset();
      ChangeState(target);
    });
    return;
  }
  if (auto sequence = opening ? GenerateOpenningSequence() : GenerateClosingSequence()) {
    ongoingSequence_ = sequence;
    sequence->SetUpdate(true)->SetTarget(this)->OnComplete([this, target] {
      ongoingSequence_.reset();
      ChangeState(target);
    });
    sequence->Play();
    return;
  }
  ChangeState(target);
}

// The handlers are removed before the animation is ended. If a Hide interrupts an opening, the
// opening's completion would otherwise move the screen to Appeared in the middle of the hide.
void UIScreenController::AbandonCurrentAnimation() {
  if (ScreenTransitionGroup* group = ongoingTransition_.get()) {
    group->OnClose(nullptr);
    engine::Destroy(group);  // its transitions jump to their ends in this frame's destroy phase
  }
  ongoingTransition_.Reset();
  // The member is emptied first, so anything that Complete sets off finds no running sequence
  // here.
  if (auto sequence = std::exchange(ongoingSequence_, nullptr)) {
    sequence->OnComplete(nullptr);
    sequence->Complete();
  }
}

bool UIScreenController::ChangeState(UIScreenState next) {
  // A screen on its way out hears nothing more: its children (a transition group among them)
  // go before it and may still try to move it.
  if (IsDestroyed()) return false;
  if (next == UIScreenState::Initializing || next == state_) return false;
  if (closing_ && (next == UIScreenState::Appearing || next == UIScreenState::Appeared))
    return false;
  if (next < UIScreenState::Initializing || next > UIScreenState::Disappeared) {
    engine::Log::Error("Unrecognized screen state " + std::to_string(static_cast<int>(next)),
                       gameObject());
    return false;
  }
  AbandonCurrentAnimation();
  // Stored before ApplyState, so hooks and handlers see the new state and may start another change
  // from within. A result of true therefore means accepted, not that the screen is still in that
  // state.
  state_ = next;
  if (VERBOSE)
    engine::Log::Info("Screen " + gameObject()->name() + "(" + ShortTypeName(typeid(*this)) +
                          ") goes into state " + std::string(ToString(next)),
                      gameObject());
  ApplyState(next);
  return true;
}

void UIScreenController::ApplyState(UIScreenState next) {
  const bool visible = next == UIScreenState::Appearing || next == UIScreenState::Appeared;
  // The object stays active while disappearing, so that its closing animation can be seen, but it
  // is already disabled and takes no input.
  gameObject()->SetActive(next != UIScreenState::Disappeared);
  SetEnabled(visible);
  canvasGroup()->SetInteractable(visible);
  switch (next) {
    case UIScreenState::Appearing:
      OnScreenAppearing();
      onScreenAppearingEvent.Raise(this);
      break;
    case UIScreenState::Appeared:
      OnScreenAppeared();
      onScreenAppearedEvent.Raise(this);
      break;
    case UIScreenState::Disappearing:
      OnScreenDisappearing();
      onScreenDisappearingEvent.Raise(this);
      break;
    case UIScreenState::Disappeared:
      OnScreenDisappeared();
      onScreenDisappearedEvent.Raise(this);
      // Runs after the disappeared event, so listeners hear of the disappearance before the closed
      // event.
      if (closing_) FinishClosing();
      break;
    case UIScreenState::Initializing:
      break;
  }
}

void UIScreenController::FinishClosing() {
  // A handler of the disappeared event may call Close, which finishes the closing at once;
  // ApplyState then arrives here again, and this check stops a second closed event.
  if (std::exchange(closed_, true)) return;
  OnScreenClosed();
  onScreenClosedEvent.Raise(this);
  engine::Destroy(gameObject());
}

engine::Task<void> UIScreenController::WaitFor(ScreenTransitionEvent& event) {
  auto wait = std::make_shared<Wait>();
  wait->event = &event;
  waits_.push_back(wait);
  // The handler holds only a raw pointer and uses it just for comparison. Once OnDestroy has
  // emptied the list, nothing matches and the handler returns without touching the wait.
  wait->subscription = event.Add([this, raw = wait.get()](UIScreenController*) {
    auto it =
        std::find_if(waits_.begin(), waits_.end(), [raw](const auto& w) { return w.get() == raw; });
    if (it == waits_.end()) return;
    // Keeps the wait alive after its removal from the list. It is removed and unsubscribed before
    // the result is set, so resumed code can wait on the same event again without meeting the old
    // entry.
    const std::shared_ptr<Wait> done = *it;
    waits_.erase(it);
    done->event->Remove(done->subscription);
    done->source.TrySetResult();
  });
  return wait->source.GetTask();
}

}  // namespace UIToolKit

std::span<const engine::EnumEntry> engine::EnumNames<UIToolKit::UIScreenState>::Get() {
  // The numbers must match the enum's values, as ToString looks entries up by value.
  static constexpr EnumEntry kNames[] = {
      {0, "Initializing"}, {1, "Appearing"},   {2, "Appeared"},
      {3, "Disappearing"}, {4, "Disappeared"},
  };
  return kNames;
}
