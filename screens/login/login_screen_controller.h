#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/flow/variables.h"
#include "screens/actions/screen_actions.h"
#include "screens/template/screen_template.h"

namespace Tovrin::Common::UI {

struct LoginScreenOption {
  std::string fbMessengerButtonLink;
  std::function<void()> fbLoginSelected;
  std::function<void()> googleLoginSelected;
  std::function<void()> appleLoginSelected;
  std::function<void()> guestLoginSelected;
};

// The ways to log in and the two support links. The screen only reports the player's choice;
// its flow graph logs in.
class LoginScreenController
    : public Porrel::ScreenTemplate<LoginScreenController, LoginScreenOption> {
 public:
  static constexpr std::string_view PREFAB_NAME = "Login Screen";
  static constexpr std::string_view SCREEN_NAME = "LoginScreen";

  // The support mail with a subject naming the device, the product and its version.
  static std::string SupportMailLink();
  // The subject escaped for a mailto link: every byte but letters, digits and "-_.~()*" as
  // "%XX" (a space too, as "%20").
  static std::string EscapeSubject(std::string_view subject);

  void FbLoginBtnClicked() { Run(option.fbLoginSelected); }
  void GoogleLoginBtnClicked() { Run(option.googleLoginSelected); }
  void AppleLoginBtnClicked() { Run(option.appleLoginSelected); }
  void GuestLoginBtnClicked() { Run(option.guestLoginSelected); }

  void Start() override;

 private:
  static void Run(const std::function<void()>& callback) {
    if (callback) callback();
  }
  static void OpenSupportMail();
  void OpenMessenger();
};

class OpenLoginScreen : public Porrel::OpenScreenAction<LoginScreenController> {
 public:
  engine::FsmEvent* fbLoginSelected = nullptr;
  engine::FsmEvent* googleLoginSelected = nullptr;
  engine::FsmEvent* appleLoginSelected = nullptr;
  engine::FsmEvent* guestLoginSelected = nullptr;
  engine::FsmString fbMessengerButtonLink;

  template <class V>
  void VisitFields(V& v) {
    OpenScreenAction::VisitFields(v);
    v("fbLoginSelected", fbLoginSelected);
    v("googleLoginSelected", googleLoginSelected);
    v("appleLoginSelected", appleLoginSelected);
    v("guestLoginSelected", guestLoginSelected);
    v("fbMessengerButtonLink", fbMessengerButtonLink);
  }
  void Reset() override {
    OpenScreenAction::Reset();
    fbLoginSelected = googleLoginSelected = appleLoginSelected = guestLoginSelected = nullptr;
  }

 protected:
  LoginScreenOption MakeOption() override {
    return {fbMessengerButtonLink.Value(), GraphEvent(fbLoginSelected),
            GraphEvent(googleLoginSelected), GraphEvent(appleLoginSelected),
            GraphEvent(guestLoginSelected)};
  }
};

}  // namespace Tovrin::Common::UI
