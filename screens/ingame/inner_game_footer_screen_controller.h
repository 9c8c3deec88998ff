#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/flow/variables.h"
#include "game/powerups/power_up_controller.h"
#include "game/powerups/power_up_view_controller.h"
#include "screens/actions/screen_actions.h"
#include "screens/template/game_services.h"
#include "screens/template/screen_template.h"

struct InnerGameFooterScreenOption {
  // Gets the power-up's name: "reserve", "shuffle" or "undo".
  std::function<void(const std::string&)> onPowerUpPressed;
  std::function<void()> onPowerUpFailed;
  std::function<void()> onSetting;
};

// The settings button and the three power-up buttons, whose badges follow the power-ups' count
// events. A press only reports; the flow graph uses the power-up.
class InnerGameFooterScreenController
    : public Porrel::ScreenTemplate<InnerGameFooterScreenController, InnerGameFooterScreenOption> {
 public:
  static constexpr std::string_view PREFAB_NAME = "Footer Menu";
  static constexpr std::string_view SCREEN_NAME = "InnerGameFooterScreen";

  void Start() override;
  void OnDestroy() override;

 private:
  using Usage = int32_t Porrel::PowerUpController::*;
  using CountEvent = engine::Event<int32_t> Porrel::PowerUpController::*;
  struct PowerUpButton {
    const char* child;
    const char* name;
    Usage usage;
    CountEvent counts;
  };
  // In the order their counts are subscribed.
  static const PowerUpButton kButtons[3];

  void SettingClicked();
  void PowerUpClicked(const PowerUpButton& button);
  Porrel::PowerUpViewController* ViewOf(const PowerUpButton& button) const;

  Porrel::GameServices game_{this};
  // The power-ups subscribed to, and the subscriptions of the buttons' views (which the
  // lookup no longer finds once they are being destroyed).
  engine::Ref<Porrel::PowerUpController> powerUps_;
  std::vector<std::pair<CountEvent, engine::Subscription>> subscriptions_;
};

class OpenInnerGameFooterScreen : public Porrel::OpenScreenAction<InnerGameFooterScreenController> {
 public:
  engine::FsmEvent* onSetting = nullptr;
  engine::FsmEvent* onPowerUp = nullptr;
  engine::FsmEvent* onPowerUpFailed = nullptr;
  engine::FsmString powerUpType;

  template <class V>
  void VisitFields(V& v) {
    OpenScreenAction::VisitFields(v);
    v("onSetting", onSetting);
    v("onPowerUp", onPowerUp);
    v("onPowerUpFailed", onPowerUpFailed);
    v("powerUpType", powerUpType);
  }

 protected:
  InnerGameFooterScreenOption MakeOption() override;
};
