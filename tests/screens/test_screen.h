#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "screens/actions/screen_actions.h"
#include "screens/template/screen_template.h"

namespace porrel::testing {

struct TestScreenOption {
  std::string text;
  std::function<void()> onPlay;
};

// A screen on the template, loaded from "Test Screen" of tests/fixtures/screens; registered
// with its actions as "Tests.TestScreenController", "Tests.OpenTestScreen" and so on.
class TestScreenController : public Porrel::ScreenTemplate<TestScreenController, TestScreenOption> {
 public:
  static constexpr std::string_view PREFAB_NAME = "Test Screen";
  static constexpr std::string_view SCREEN_NAME = "TestScreen";

  // Every instance's number, counted from 1 in the order they woke; every text drawn.
  static inline int instances = 0;
  static inline std::vector<std::string> drawn;
  int number = 0;

  void Awake() override;
  // Looks up a child the template lacks: warned about once, and skipped.
  void DrawMissingBadge();

 protected:
  void Draw() override { drawn.push_back(option.text); }
};

// The open action with the option's fields: `text` and the button event `onPlay`.
class OpenTestScreen : public Porrel::OpenScreenAction<TestScreenController> {
 public:
  engine::FsmString text;
  engine::FsmEvent* onPlay = nullptr;

  template <class V>
  void VisitFields(V& v) {
    OpenScreenAction::VisitFields(v);
    v("text", text);
    v("onPlay", onPlay);
  }
  void Reset() override {
    OpenScreenAction::Reset();
    text = engine::FsmString::None();
    onPlay = nullptr;
  }

 protected:
  TestScreenOption MakeOption() override { return {text.Value(), GraphEvent(onPlay)}; }
};

}  // namespace porrel::testing
