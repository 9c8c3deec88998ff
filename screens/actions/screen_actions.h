#pragma once

// The flow-graph actions of a screen class: open, show, hide, close, its state and one of its
// children. Each finishes on entering its state and acts in the same call; the open action
// sends onComplete later, once the screen exists and has its option, and only while its state
// is still in the same visit. Events of the screen's buttons belong to the graph instead:
// GraphEvent sends them whatever state the graph is in, for as long as it exists.

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/flow/action.h"
#include "engine/flow/variables.h"
#include "ui_toolkit/screens/ui_screen_controller.h"

namespace Porrel {

template <class Screen>
class OpenScreenAction : public engine::FsmStateAction {
 public:
  using Option = typename Screen::OptionType;

  engine::FsmString prefabName;
  bool forceReopen = false;
  bool closeOnEscape = false;
  engine::FsmEvent* onComplete = nullptr;

  template <class V>
  void VisitFields(V& v) {
    v("prefabName", prefabName);
    v("forceReopen", forceReopen);
    v("closeOnEscape", closeOnEscape);
    v("onComplete", onComplete);
  }
  void Reset() override {
    prefabName = engine::FsmString(std::string(Screen::PREFAB_NAME));
    forceReopen = false;
    closeOnEscape = false;
    onComplete = nullptr;
  }
  void OnEnter() override {
    Finish();
    auto complete = Guard([this] { SendEvent(onComplete); });
    Screen::Open(prefabName.Value(), MakeOption(), forceReopen,
                 [closeOnEscape = closeOnEscape, complete](Screen* screen) {
                   screen->CloseOnEscape = closeOnEscape;
                   complete();
                 });
  }

 protected:
  // The option of the open; the open actions of screens with options build it from their
  // fields.
  virtual Option MakeOption() { return Option{}; }
  // A callback for a button of the screen: sends the event to this action's graph, in
  // whatever state, while the graph exists; nothing once it has gone. Callbacks that also
  // write fields of the action wrap themselves in WhileGraphExists.
  std::function<void()> GraphEvent(engine::FsmEvent* event) const {
    return [graph = Graph(), event] { graph.SendEvent(event); };
  }
};

enum class ScreenCommand { Show, Hide, Close };

// Show, hide or close the live instance; nothing without one.
template <class Screen, ScreenCommand Command>
class ScreenCommandAction : public engine::FsmStateAction {
 public:
  engine::FsmBool immediately;

  template <class V>
  void VisitFields(V& v) {
    v("immediately", immediately);
  }
  void Reset() override { immediately = engine::FsmBool::None(); }
  void OnEnter() override {
    Finish();
    Screen* screen = Screen::Current();
    if (!screen) return;
    const bool now = immediately.Value();
    switch (Command) {
      case ScreenCommand::Show:
        screen->Show(now);
        break;
      case ScreenCommand::Hide:
        screen->Hide(now);
        break;
      case ScreenCommand::Close:
        screen->Close(now);
        break;
    }
  }
};
template <class Screen>
using ShowScreenAction = ScreenCommandAction<Screen, ScreenCommand::Show>;
template <class Screen>
using HideScreenAction = ScreenCommandAction<Screen, ScreenCommand::Hide>;
template <class Screen>
using CloseScreenAction = ScreenCommandAction<Screen, ScreenCommand::Close>;

// Whether a live instance exists and, when one does, its state (left as it was otherwise).
template <class Screen>
class GetScreenStateAction : public engine::FsmStateAction {
 public:
  engine::FsmBool screenExist;
  engine::FsmEnum screenState;

  template <class V>
  void VisitFields(V& v) {
    v("screenExist", screenExist);
    v("screenState", screenState);
  }
  void Reset() override {
    screenExist = engine::FsmBool(false);
    screenState = engine::FsmEnum::NoneOf<UIToolKit::UIScreenState>();
  }
  void OnEnter() override {
    Finish();
    Screen* screen = Screen::Current();
    screenExist.SetValue(screen != nullptr);
    if (screen) screenState.Set(screen->state());
  }
};

// The live instance's child of that bracketed name, or none.
template <class Screen>
class GetScreenChildAction : public engine::FsmStateAction {
 public:
  engine::FsmString childName;
  engine::FsmGameObject result;

  template <class V>
  void VisitFields(V& v) {
    v("childName", childName);
    v("result", result);
  }
  void Reset() override {
    childName = engine::FsmString::None();
    result = engine::FsmGameObject::None();
  }
  void OnEnter() override {
    Finish();
    engine::GameObject* child = nullptr;
    if (const std::string& name = childName.Value(); !name.empty())
      if (Screen* screen = Screen::Current()) child = (*screen)[name];
    result.SetValue(child);
  }
};

// Registers a screen class: the component as `className` in the namespace `ns` (dotted, empty
// for none), its six actions ("Open" + SCREEN_NAME, ..., "Get" + SCREEN_NAME + "Child") in the
// same namespace, and the clearing of Current on every engine reset. For a file-scope
//   [[maybe_unused]] static const bool registered = RegisterScreen<X>("Tovrin.Common.UI", "X");
template <class Screen, class OpenAction = OpenScreenAction<Screen>>
bool RegisterScreen(std::string_view ns, std::string_view className) {
  const std::string prefix = ns.empty() ? std::string() : std::string(ns) + ".";
  const std::string name(Screen::SCREEN_NAME);
  engine::RegisterComponent<Screen>(prefix + std::string(className));
  engine::ActionRegistry::Register<OpenAction>(prefix + "Open" + name);
  engine::ActionRegistry::Register<ShowScreenAction<Screen>>(prefix + "Show" + name);
  engine::ActionRegistry::Register<HideScreenAction<Screen>>(prefix + "Hide" + name);
  engine::ActionRegistry::Register<CloseScreenAction<Screen>>(prefix + "Close" + name);
  engine::ActionRegistry::Register<GetScreenStateAction<Screen>>(prefix + "Get" + name + "State");
  engine::ActionRegistry::Register<GetScreenChildAction<Screen>>(prefix + "Get" + name + "Child");
  engine::StaticResets::Add(&Screen::InitializeStatic);
  return true;
}

}  // namespace Porrel
