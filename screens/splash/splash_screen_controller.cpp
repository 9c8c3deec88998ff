/*
 * Runs the start-up screen's message, dots and slider, and the flow-graph actions that change
 * them. The setters store values in the option; the labels are redrawn at once when forced, or
 * else by the next slow update. A separate endless task advances the dot counter without drawing.
 * The actions look up the live screen each time they work and do nothing when there is none.
 */
#include "screens/splash/splash_screen_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene.h"
#include "engine/ui/event_system.h"
#include "foundation/engine_utils/game_object_extensions.h"

namespace Tovrin::Vesko::UI {

[[maybe_unused]] static const bool registered =
    Porrel::RegisterScreen<SplashScreenController, OpenSplashScreen>("Tovrin.Vesko.UI",
                                                                     "SplashScreenController");
ENGINE_REGISTER_ACTION(SetSplashScreenMessage, "Tovrin.Vesko.UI.SetSplashScreenMessage");
ENGINE_REGISTER_ACTION(SetSplashScreenSlider, "Tovrin.Vesko.UI.SetSplashScreenSlider");

float SplashScreenController::ClampPercentage(float percentage) {
  // NaN needs its own case: its comparisons are all false, so clamp would return it unchanged.
  return std::isnan(percentage) ? 0.0f : std::clamp(percentage, 0.0f, 1.0f);
}

void SplashScreenController::SetMessage(std::string message, bool forceUpdate) {
  option.message = std::move(message);
  if (forceUpdate) UpdateMessageLabel();
}

void SplashScreenController::SetSlider(bool show, float percentage, bool forceUpdate) {
  option.showSlider = show;
  option.sliderPercentage = ClampPercentage(percentage);
  if (forceUpdate) UpdateSlider();
}

void SplashScreenController::UpdateMessageLabel() {
  // An empty message shows no dots either.
  if (option.message.empty()) {
    text_.clear();
  } else {
    text_ = option.message;
    // The counter is a public field, so it is limited here; a negative value cast to size_t would
    // ask for an enormous string.
    text_.append(static_cast<size_t>(std::clamp(dotCount, 0, kMaxDots)), '.');
  }
  WithChild("[Text]",
            [this](engine::GameObject* label) { GameObjectExtensions::SetText(label, text_); });
}

void SplashScreenController::UpdateSlider() {
  WithChild("[Slider]", [this](engine::GameObject* child) { child->SetActive(option.showSlider); });
  // The slider is found in Start, so a forced update before that changes only the child's
  // visibility.
  if (slider_) slider_->SetValue(option.sliderPercentage);
}

void SplashScreenController::Start() {
  if (engine::GameObject* child = (*this)["[Slider]"])
    slider_ = child->GetComponent<engine::Slider>();
  engine::Run(this, CountDots());
  // Input keeps working when the start-up flow replaces the scene it was made in.
  engine::Scene* active = engine::SceneManager::GetActiveScene();
  for (engine::EventSystem* system : engine::EventSystem::All())
    if (!system->transform()->parent())
      engine::SceneManager::MoveGameObjectToScene(system->gameObject(), active);
  // Comes last because it draws. That draw covers the message only; the slider is first set by a
  // slow or forced update.
  ScreenTemplate::Start();
}

void SplashScreenController::SlowUpdate() {
  ScreenTemplate::SlowUpdate();
  // This redraw is what makes the counted dots visible.
  UpdateMessageLabel();
  UpdateSlider();
}

engine::Task<> SplashScreenController::CountDots() {
  for (;;) {
    // Cycles through 0, 1, 2, 3 and back to 0, one step per delay.
    dotCount = dotCount + 1 > kMaxDots ? 0 : dotCount + 1;
    co_await engine::Delay(kDotSeconds, engine::Clock::Realtime);
  }
}

SplashScreenOption OpenSplashScreen::MakeOption() {
  // Clamped here because Initialize stores the option as it is, without passing through SetSlider.
  return {message.Value(), showSlider.Value(),
          SplashScreenController::ClampPercentage(sliderPercentage.Value())};
}

void SplashScreenAction::OnEnter() {
  // With everyFrame the action stays unfinished and leaves the work to OnUpdate.
  if (everyFrame) return;
  Finish();
  Work();
}

void SplashScreenAction::OnUpdate() { Work(); }

void SplashScreenAction::Work() {
  if (SplashScreenController* screen = SplashScreenController::Current()) Apply(*screen);
}

}  // namespace Tovrin::Vesko::UI
