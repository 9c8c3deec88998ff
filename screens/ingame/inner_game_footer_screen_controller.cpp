/*
 * Wires the footer's buttons and keeps the power-up badges in step with their counts. One table
 * ties each button to its child, its name, its count and the event announcing that count, so the
 * wiring, the badges and the clicks share the same loops and handlers. Start subscribes the badge
 * views to the power-ups, and OnDestroy takes the same subscriptions back. A click goes out
 * through the option's callbacks, which MakeOption connects to the flow graph.
 */
#include "screens/ingame/inner_game_footer_screen_controller.h"

#include "foundation/engine_utils/game_object_extensions.h"
#include "sound/sound_manager.h"

using Porrel::PowerUpController;
using Porrel::PowerUpViewController;

// Passes its own open action, because the option is built from that action's events and variable.
[[maybe_unused]] static const bool registered =
    Porrel::RegisterScreen<InnerGameFooterScreenController, OpenInnerGameFooterScreen>(
        "", "InnerGameFooterScreenController");

const InnerGameFooterScreenController::PowerUpButton InnerGameFooterScreenController::kButtons[3] =
    {{"[Undo Power]", Porrel::PowerUpEnum::Undo, &PowerUpController::UndoPowerupUsage,
      &PowerUpController::SetUndoPowerCountEvent},
     {"[Shuffle Power]", Porrel::PowerUpEnum::Shuffle, &PowerUpController::ShufflePowerupUsage,
      &PowerUpController::SetShufflePowerCountEvent},
     {"[Reserve Power]", Porrel::PowerUpEnum::Reserve, &PowerUpController::ReservePowerupUsage,
      &PowerUpController::SetReservePowerCountEvent}};

void InnerGameFooterScreenController::Start() {
  ScreenTemplate::Start();
  using Tovrin::GameObjectExtensions::OnClick;
  WithChild("[Setting]", [this](engine::GameObject* child) {
    OnClick(child, this, &InnerGameFooterScreenController::SettingClicked);
  });
  // Clicks in the order reserve, shuffle, undo.
  for (int i = 2; i >= 0; --i)
    WithChild(kButtons[i].child, [this, &button = kButtons[i]](engine::GameObject* child) {
      // Holding the entry by reference is sound because the table is static and outlives the
      // screen.
      OnClick(child, [this, &button] { PowerUpClicked(button); });
    });

  Porrel::GameController* controller = game_.controller();
  PowerUpController* powerUps = controller ? controller->powerUpController() : nullptr;
  // Without power-ups the buttons still click, but their badges are not updated.
  if (!powerUps) return;
  powerUps_ = powerUps;
  for (const PowerUpButton& button : kButtons) {
    PowerUpViewController* view = ViewOf(button);
    // A button whose child or view is missing gets no badge, and the others still do.
    if (!view) continue;
    // The event's member pointer is stored beside the subscription, so OnDestroy knows which of
    // the three events to remove it from.
    subscriptions_.emplace_back(
        button.counts, (powerUps->*button.counts).Add(view, &PowerUpViewController::SetPowerQty));
    // The level was set up before this first frame: its counts have gone by.
    view->SetPowerQty(powerUps->*button.usage);
  }
}

void InnerGameFooterScreenController::OnDestroy() {
  ScreenTemplate::OnDestroy();
  // Also from power-ups going in the same frame: their events live until their memory goes.
  PowerUpController* powerUps = powerUps_.get();
  // Null when Start found no power-ups, and then there is nothing to remove.
  if (!powerUps) return;
  for (const auto& [counts, subscription] : subscriptions_)
    (powerUps->*counts).Remove(subscription);
}

PowerUpViewController* InnerGameFooterScreenController::ViewOf(const PowerUpButton& button) const {
  engine::GameObject* child = (*this)[button.child];
  return child ? child->GetComponent<PowerUpViewController>() : nullptr;
}

void InnerGameFooterScreenController::SettingClicked() {
  Tovrin::SoundManager::PostEvent("BtnSFX", 1);
  if (option.onSetting) option.onSetting();
}

void InnerGameFooterScreenController::PowerUpClicked(const PowerUpButton& button) {
  Tovrin::SoundManager::PostEvent("BtnSFX", 1);
  Porrel::GameController* controller = game_.controller();
  PowerUpController* powerUps = controller ? controller->powerUpController() : nullptr;
  // The count is read at the click, not taken from the badge: 0 reports a failure, 1 reports a
  // press. Missing power-ups count as a failure too.
  if (!powerUps || powerUps->*button.usage <= 0) {
    if (option.onPowerUpFailed) option.onPowerUpFailed();
  } else if (option.onPowerUpPressed) {
    option.onPowerUpPressed(button.name);
  }
}

InnerGameFooterScreenOption OpenInnerGameFooterScreen::MakeOption() {
  // The name is stored before the event is sent, so a state that reacts to onPowerUp reads the
  // button just pressed. The initializers follow the option's field order; the last two have the
  // same type, so swapping them would still compile.
  return {WhileGraphExists([this](const std::string& name) {
            powerUpType.SetValue(name);
            Graph().SendEvent(onPowerUp);
          }),
          GraphEvent(onPowerUpFailed), GraphEvent(onSetting)};
}
