#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/flow/variables.h"
#include "screens/actions/screen_actions.h"
#include "screens/template/screen_template.h"

namespace Tovrin::Common::UI {

struct NotificationScreenOption {
  std::string title;
  std::string message;
  bool showAcceptBtn = false;
  std::string acceptBtnLabel;
  std::function<void()> onAccept;
  bool showAcceptOtherBtn = false;
  std::string acceptOtherBtnLabel;
  std::function<void()> onAcceptOther;
  bool showCancelBtn = false;
  std::string cancelBtnLabel;
  // Runs whenever the dialog closes, after OK too.
  std::function<void()> onCancel;
};

// The one modal message box: a title, a message and up to three buttons. It zooms and fades in
// and out on real time.
class NotificationScreenController
    : public Porrel::ScreenTemplate<NotificationScreenController, NotificationScreenOption> {
 public:
  static constexpr std::string_view PREFAB_NAME = "Confirm Screen";
  static constexpr std::string_view SCREEN_NAME = "NotificationScreen";
  static constexpr float kTransitionSeconds = 0.3f;

  static std::string LoadFailureMessage(std::string_view address) {
    return "Cannot load NotitifationScreen addressable bundle " + std::string(address);
  }

  // The two ready-made dialogs, which the back key cannot dismiss; each replaces any open
  // dialog.
  static void OpenServerMaintenanceScreen();
  static void OpenUnauthorizedScreen();

  void OkBtnClicked() { Accept(option.onAccept); }
  void OkOtherBtnClicked() { Accept(option.onAcceptOther); }

  // Stores the option and draws it once started. An option handed over during a button's own
  // callback (the graph opened the dialog again) keeps the dialog open with that option.
  void Initialize(NotificationScreenOption value) {
    ++optionsGiven_;
    ScreenTemplate::Initialize(std::move(value));
  }

  void Start() override;

 protected:
  void Draw() override;
  void OnScreenDisappearing() override;
  UIToolKit::ScreenTransitionGroup* GenerateOpenningTransition() override;
  UIToolKit::ScreenTransitionGroup* GenerateClosingTransition() override;

 private:
  void Accept(const std::function<void()>& callback);
  void CancelBtnClicked();
  // The group on the dialog: the panel zooms, the whole dialog fades.
  template <class Zoom, class Fade>
  UIToolKit::ScreenTransitionGroup* Transition();

  uint64_t optionsGiven_ = 0;
};

class OpenNotificationScreen : public Porrel::OpenScreenAction<NotificationScreenController> {
 public:
  engine::FsmString title;
  engine::FsmString message;
  bool showAcceptBtn = true;
  engine::FsmString acceptLabel;
  engine::FsmEvent* onAccept = nullptr;
  bool showAcceptOtherBtn = false;
  engine::FsmString acceptOtherLabel;
  engine::FsmEvent* onAcceptOther = nullptr;
  bool showCancelBtn = true;
  engine::FsmString cancelLabel;
  engine::FsmEvent* onCancel = nullptr;

  template <class V>
  void VisitFields(V& v) {
    OpenScreenAction::VisitFields(v);
    v("title", title);
    v("message", message);
    v("showAcceptBtn", showAcceptBtn);
    v("acceptLabel", acceptLabel);
    v("onAccept", onAccept);
    v("showAcceptOtherBtn", showAcceptOtherBtn);
    v("acceptOtherLabel", acceptOtherLabel);
    v("onAcceptOther", onAcceptOther);
    v("showCancelBtn", showCancelBtn);
    v("cancelLabel", cancelLabel);
    v("onCancel", onCancel);
  }
  void Reset() override;

  // For the editor: a hidden button's label and event are not offered.
  bool HideAcceptBtn() const { return !showAcceptBtn; }
  bool HideAcceptOtherBtn() const { return !showAcceptOtherBtn; }
  bool HideCancelBtn() const { return !showCancelBtn; }

 protected:
  NotificationScreenOption MakeOption() override;
};

}  // namespace Tovrin::Common::UI
