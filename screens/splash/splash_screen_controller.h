#pragma once

#include <string>
#include <string_view>

#include "engine/core/object.h"
#include "engine/flow/action.h"
#include "engine/flow/variables.h"
#include "engine/tasks/task.h"
#include "engine/ui/selectable.h"
#include "screens/actions/screen_actions.h"
#include "screens/template/screen_template.h"

namespace Tovrin::Vesko::UI {

struct SplashScreenOption {
  std::string message;
  bool showSlider = false;
  // 0 to 1.
  float sliderPercentage = 0;
};

// The first screen of the start-up: a status message with dots that count up while it waits,
// and an optional progress slider. It shows and hides at once, without a fade.
class SplashScreenController
    : public Porrel::ScreenTemplate<SplashScreenController, SplashScreenOption> {
 public:
  static constexpr std::string_view PREFAB_NAME = "Splash Screen";
  static constexpr std::string_view SCREEN_NAME = "SplashScreen";
  static constexpr float kDotSeconds = 0.8f;
  static constexpr int kMaxDots = 3;

  int32_t dotCount = 0;

  // 0 to 1; NaN is 0.
  static float ClampPercentage(float percentage);

  // Without forceUpdate the change shows at the next slow update.
  void SetMessage(std::string message, bool forceUpdate);
  void SetSlider(bool show, float percentage, bool forceUpdate);
  void UpdateMessageLabel();
  void UpdateSlider();

  void Start() override;
  void SlowUpdate() override;

 protected:
  void Draw() override { UpdateMessageLabel(); }
  std::shared_ptr<engine::Sequence> GenerateOpenningSequence() override { return nullptr; }
  std::shared_ptr<engine::Sequence> GenerateClosingSequence() override { return nullptr; }

 private:
  engine::Task<> CountDots();

  engine::Ref<engine::Slider> slider_;
  std::string text_;
};

class OpenSplashScreen : public Porrel::OpenScreenAction<SplashScreenController> {
 public:
  engine::FsmString message;
  engine::FsmBool showSlider;
  engine::FsmFloat sliderPercentage;

  template <class V>
  void VisitFields(V& v) {
    OpenScreenAction::VisitFields(v);
    v("message", message);
    v("showSlider", showSlider);
    v("sliderPercentage", sliderPercentage);
  }
  void Reset() override {
    OpenScreenAction::Reset();
    message = engine::FsmString::None();
  }

 protected:
  SplashScreenOption MakeOption() override;
};

// Works once on entering, or on every frame with everyFrame (then the change is drawn at once
// and the action never finishes).
class SplashScreenAction : public engine::FsmStateAction {
 public:
  bool everyFrame = false;

  void OnEnter() override;
  void OnUpdate() override;

 protected:
  virtual void Apply(SplashScreenController& screen) = 0;

 private:
  void Work();
};

class SetSplashScreenMessage : public SplashScreenAction {
 public:
  engine::FsmString message;

  ENGINE_FIELDS(message, everyFrame);
  void Reset() override {
    message = engine::FsmString::None();
    everyFrame = false;
  }

 protected:
  void Apply(SplashScreenController& screen) override {
    screen.SetMessage(message.Value(), everyFrame);
  }
};

class SetSplashScreenSlider : public SplashScreenAction {
 public:
  engine::FsmBool showSlider;
  engine::FsmFloat sliderPercentage;

  ENGINE_FIELDS(showSlider, sliderPercentage, everyFrame);
  void Reset() override {
    showSlider = engine::FsmBool::None();
    sliderPercentage = engine::FsmFloat::None();
  }

 protected:
  void Apply(SplashScreenController& screen) override {
    screen.SetSlider(showSlider.Value(), sliderPercentage.Value(), everyFrame);
  }
};

}  // namespace Tovrin::Vesko::UI
