/*
 * Runs the modal message box: an option goes in, Draw puts its texts and buttons on the prefab's
 * children, and clicks come back as the option's callbacks. Flow graphs reach it through
 * OpenNotificationScreen, whose MakeOption turns action fields into an option, while game clients
 * reach the two presets through hooks installed during static initialization. The OK buttons share
 * Accept, which runs a callback and then closes the dialog unless a new option came in meanwhile.
 * The cancel callback hangs on closing itself, not on the cancel button.
 */
#include "screens/confirm/notification_screen_controller.h"

#include "engine/core/application.h"
#include "foundation/engine_utils/game_object_extensions.h"
#include "localization/localizable.h"
#include "online/client/game_client.h"
#include "screens/template/scene_load.h"
#include "sound/sound_manager.h"
#include "ui_toolkit/transitions/screen_transitions.h"

namespace Tovrin::Common::UI {

namespace {

// OpenNotificationScreen replaces the default open action so that a graph can fill the option. The
// names join namespace, verb and SCREEN_NAME, as in "Tovrin.Common.UI.OpenNotificationScreen".
[[maybe_unused]] const bool registered =
    Porrel::RegisterScreen<NotificationScreenController, OpenNotificationScreen>(
        "Tovrin.Common.UI", "NotificationScreenController");

// Every game client opens the presets through its hooks.
[[maybe_unused]] const bool hooksInstalled = [] {
  // Must stay a reference: assigning to a copy would leave the shared defaults without these
  // handlers.
  GameClient::ScreenHooks& hooks = GameClient::defaultScreens();
  hooks.serverMaintenance = &NotificationScreenController::OpenServerMaintenanceScreen;
  hooks.unauthorized = &NotificationScreenController::OpenUnauthorizedScreen;
  return true;
}();

std::string Text(std::string_view key, std::string fallback) {
  return Localizable::Localize(key, {}, std::move(fallback)).value_or("");
}

std::string LabelOr(const std::string& label, const char* fallback) {
  return label.empty() ? fallback : label;
}

// The presets are not dismissed by the back key, and they replace any open dialog.
void OpenPreset(NotificationScreenOption option) {
  // The `true` is forceReopen. CloseOnEscape is set in the callback because it needs the dialog
  // instance.
  NotificationScreenController::Open(
      std::string(NotificationScreenController::PREFAB_NAME), std::move(option), true,
      [](NotificationScreenController* dialog) { dialog->CloseOnEscape = false; });
}

// The other two buttons keep their default of hidden, so OK is the only button a preset offers.
NotificationScreenOption PresetOption(std::string title, std::string message,
                                      std::function<void()> onAccept) {
  NotificationScreenOption option;
  option.title = std::move(title);
  option.message = std::move(message);
  option.showAcceptBtn = true;
  option.acceptBtnLabel = Text("common.inform.ok.label", "OK");
  option.onAccept = std::move(onAccept);
  return option;
}

}  // namespace

void NotificationScreenController::OpenServerMaintenanceScreen() {
  // The whole start-up flow begins again.
  static const std::function<void()> restart = [] { Porrel::LoadSceneReplacing("Splash Scene"); };
  // The texts are looked up at each opening, unlike the callback, which is built once.
  OpenPreset(PresetOption(
      Text("loc.splash.server_check.maintenance.title", "Server under maintenance"),
      Text("common.maintenance.redirect.msg", "Server under maintenance, please try again later."),
      restart));
}

void NotificationScreenController::OpenUnauthorizedScreen() {
  static const std::function<void()> quit = [] { engine::Application::Quit(); };
  OpenPreset(PresetOption(Text("common.error.title.label", "Error"),
                          Text("ERR_UNAUTHORIZED", "Unable to Authenticate."), quit));
}

void NotificationScreenController::Draw() {
  using GameObjectExtensions::SetText;
  WithChild("[Title]", [this](engine::GameObject* child) { SetText(child, option.title); });
  WithChild("[Message]", [this](engine::GameObject* child) { SetText(child, option.message); });
  auto button = [this](std::string_view buttonName, bool shown, std::string_view labelName,
                       const std::string& label, const char* fallback) {
    WithChild(buttonName, [shown](engine::GameObject* child) { child->SetActive(shown); });
    // The label is written even for a hidden button. This lambda refers to the helper's
    // parameters, so it is valid only during the call.
    WithChild(labelName,
              [&](engine::GameObject* child) { SetText(child, LabelOr(label, fallback)); });
  };
  button("[Ok btn]", option.showAcceptBtn, "[Ok label]", option.acceptBtnLabel, "Ok");
  button("[Ok Other btn]", option.showAcceptOtherBtn, "[Ok Other label]",
         option.acceptOtherBtnLabel, "Got It");
  button("[Cancel btn]", option.showCancelBtn, "[Cancel label]", option.cancelBtnLabel, "Cancel");
}

void NotificationScreenController::Start() {
  ScreenTemplate::Start();
  using GameObjectExtensions::OnClick;
  WithChild("[Ok btn]", [this](engine::GameObject* child) {
    OnClick(child, this, &NotificationScreenController::OkBtnClicked);
  });
  WithChild("[Ok Other btn]", [this](engine::GameObject* child) {
    OnClick(child, this, &NotificationScreenController::OkOtherBtnClicked);
  });
  WithChild("[Cancel btn]", [this](engine::GameObject* child) {
    OnClick(child, this, &NotificationScreenController::CancelBtnClicked);
  });
}

// Initialize raises optionsGiven_ each time an option is handed over. If the count is 1 before the
// callback and 2 after it, the dialog was given new content, and closing now would dismiss that
// instead of the answered message.
void NotificationScreenController::Accept(const std::function<void()>& callback) {
  SoundManager::PostEvent("BtnSFX", 1);
  const uint64_t given = optionsGiven_;
  // A copy: the callback may hand the dialog a new option, which replaces this one.
  if (const std::function<void()> run = callback) run();
  if (optionsGiven_ != given) return;  // opened again meanwhile: it stays, with its new option
  Close();
}

// Doesn't call onCancel itself: OnScreenDisappearing does so on closing, and a call here would run
// it twice.
void NotificationScreenController::CancelBtnClicked() {
  SoundManager::PostEvent("BtnSFX", 1);
  Close();
}

void NotificationScreenController::OnScreenDisappearing() {
  ScreenTemplate::OnScreenDisappearing();
  // The closing() test keeps a mere hide from counting as a cancel.
  if (closing() && option.onCancel) option.onCancel();
}

// Adds new components to the dialog on every call. The zoom goes on the inner panel only, and the
// fade on the root, so it covers everything.
template <class Zoom, class Fade>
UIToolKit::ScreenTransitionGroup* NotificationScreenController::Transition() {
  auto* group = gameObject()->AddComponent<UIToolKit::ScreenTransitionGroup>();
  group->Duration = kTransitionSeconds;
  WithChild("[Screen Container]",
            [group](engine::GameObject* panel) { group->Add(panel->AddComponent<Zoom>()); });
  group->Add(gameObject()->AddComponent<Fade>());
  return group;
}

UIToolKit::ScreenTransitionGroup* NotificationScreenController::GenerateOpenningTransition() {
  return Transition<UIToolKit::ZoomInTransition, UIToolKit::FadeInTransition>();
}

UIToolKit::ScreenTransitionGroup* NotificationScreenController::GenerateClosingTransition() {
  return Transition<UIToolKit::ZoomOutTransition, UIToolKit::FadeOutTransition>();
}

void OpenNotificationScreen::Reset() {
  OpenScreenAction::Reset();
  title = message = acceptLabel = cancelLabel = engine::FsmString::None();
  showAcceptBtn = showCancelBtn = true;
  onAccept = onCancel = nullptr;
}

// Field values are read once, as the action opens the screen; later changes to the graph's
// variables don't reach an open dialog. GraphEvent always returns a callable, so these callbacks
// are set even where no event was chosen. After OK, the graph gets onAccept first and onCancel
// once the dialog closes.
NotificationScreenOption OpenNotificationScreen::MakeOption() {
  NotificationScreenOption option;
  option.title = title.Value();
  option.message = message.Value();
  option.showAcceptBtn = showAcceptBtn;
  option.acceptBtnLabel = acceptLabel.Value();
  option.onAccept = GraphEvent(onAccept);
  option.showAcceptOtherBtn = showAcceptOtherBtn;
  option.acceptOtherBtnLabel = acceptOtherLabel.Value();
  option.onAcceptOther = GraphEvent(onAcceptOther);
  option.showCancelBtn = showCancelBtn;
  option.cancelBtnLabel = cancelLabel.Value();
  option.onCancel = GraphEvent(onCancel);
  return option;
}

}  // namespace Tovrin::Common::UI
