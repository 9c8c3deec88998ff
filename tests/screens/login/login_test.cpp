/*
 * Checks the login screen's buttons: the login choices reported to a graph, the support mail and
 * the messenger link. The mail tests write an application configuration first, because the mail's
 * address and subject are built from it. Instead of starting a mail program or browser, the tests
 * read the list of opened links that the engine's Application keeps. Opening the live screen again
 * replaces its options, so a button acts on the latest ones.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/content/content.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/ui/event_system.h"
#include "screens/login/login_screen_controller.h"
#include "tests/screens/screens_fixture.h"

namespace {
using porrel::testing::TapObject;
using Tovrin::Common::UI::LoginScreenController;

class LoginScreenTest : public porrel::testing::ScreensTest {
 protected:
  void Configure(const std::string& supportEmail) {
    const auto file = dataDir() / "app.json";
    // The address is pasted into the JSON as it is, so it must not contain a quote or a backslash.
    std::ofstream(file) << R"({"application": {"productName": "Demo", "version": "1.2.3",
        "supportEmail": ")"
                        << supportEmail << R"("}, "device": {"model": "Pixel 7"}})";
    ASSERT_TRUE(engine::Application::LoadConfiguration(file));
  }
  static engine::GameObject* Child(const char* name) {
    return (*LoginScreenController::Current())[name];
  }
  // Taps the button once the screen has faded in.
  void TapWhenShown(const char* name) {
    // A tap during the fade might not reach the button, so this waits 40 frames. The wait is
    // repeated for later taps on a screen already shown, where it does no harm.
    Frames(40);
    EXPECT_TRUE(TapObject(Child(name))) << name;
  }
};

TEST_F(LoginScreenTest, TheSubjectIsEscapedForAMailLink) {
  struct Case {
    const char* subject;
    const char* escaped;
  };
  // Escaping works on bytes: é is two bytes in UTF-8 and becomes %C3%A9, and a tab keeps its
  // leading zero as %09. A space becomes %20, not a plus, and a real plus becomes %2B. Letters,
  // digits and the characters ( ) * - _ . ~ stay as they are.
  const Case cases[] = {
      {"Galaxy S23+", "Galaxy%20S23%2B"},
      {"A&B/C?", "A%26B%2FC%3F"},
      {"Café", "Caf%C3%A9"},
      {"a\tb", "a%09b"},
      {"(x*y)-_.~", "(x*y)-_.~"},
      {"@;:<=>\"'\\!#%$,{}|^[]`",
       "%40%3B%3A%3C%3D%3E%22%27%5C%21%23%25%24%2C%7B%7D%7C%5E%5B%5D%60"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LoginScreenController::EscapeSubject(c.subject), c.escaped) << c.subject;
}

TEST_F(LoginScreenTest, TheMailButtonOpensTheSupportMailNamingTheDevice) {
  Configure("help@porrel.test");
  OpenScreen<LoginScreenController>();
  TapWhenShown("[Gmail Btn]");
  // The subject joins model, product and version from the configuration. The version 1.2.3 gains a
  // v in front, the parentheses stay, and the colons and commas are escaped.
  EXPECT_EQ(engine::Application::openedUrls(),
            std::vector<std::string>{
                "mailto:help@porrel.test?subject=Support%20Requested%20-%20(Device%20Model%3A%"
                "20Pixel%207%2C%20Product%3A%20Demo%2C%20Version%3A%20v1.2.3)"});
}

TEST_F(LoginScreenTest, ASupportAddressThatIsNoMailboxOpensNothing) {
  // Three ways to be no mailbox: empty, followed by a query that would add a recipient to the
  // mail, and without an at sign.
  for (const char* address : {"", "help@porrel.test?bcc=all@porrel.test", "no mailbox"}) {
    SCOPED_TRACE(address);
    Restart();
    Configure(address);
    // Drops what restarting and configuring may have logged, so the count below covers the screen
    // alone.
    log.Clear();
    OpenScreen<LoginScreenController>();
    TapWhenShown("[Gmail Btn]");
    EXPECT_TRUE(engine::Application::openedUrls().empty());
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);
    log.Clear();
  }
}

TEST_F(LoginScreenTest, TheButtonsReportToTheGraphAndTheAppleLoginIsNeverOffered) {
  // The link comes from a graph variable. APPLE is passed to the action like the others but has no
  // transition, as its button is hidden.
  engine::Fsm* fsm = RunGraph(R"({"start": "Open",
      "events": ["FB", "GOOGLE", "APPLE", "GUEST"],
      "variables": [{"name": "chosen", "type": "String"}, {"name": "link", "type": "String",
                     "value": "https://m.me/porrel"}],
      "globalTransitions": [{"event": "FB", "to": "Fb"}, {"event": "GUEST", "to": "Guest"},
                            {"event": "GOOGLE", "to": "Google"}],
      "states": [
        {"name": "Open", "actions": [{"type": "Tovrin.Common.UI.OpenLoginScreen", "fields": {
           "fbLoginSelected": "FB", "googleLoginSelected": "GOOGLE",
           "appleLoginSelected": "APPLE", "guestLoginSelected": "GUEST",
           "fbMessengerButtonLink": {"var": "link"}}}]},
        {"name": "Fb"}, {"name": "Google"}, {"name": "Guest"}]})");
  Frames(3);
  ASSERT_NE(LoginScreenController::Current(), nullptr);
  EXPECT_FALSE(Child("[Apple Login Btn]")->activeSelf());
  // A login tap leaves the screen open, so the next button can be tapped at once, and global
  // transitions lead from one result state straight to the next.
  TapWhenShown("[Fb Login Btn]");
  EXPECT_EQ(fsm->ActiveStateName(), "Fb");
  TapWhenShown("[Google Login Btn]");
  EXPECT_EQ(fsm->ActiveStateName(), "Google");
  TapWhenShown("[Guest Login Btn]");
  EXPECT_EQ(fsm->ActiveStateName(), "Guest");
  TapWhenShown("[FB Messenger Btn]");
  EXPECT_EQ(engine::Application::openedUrls(), std::vector<std::string>{"https://m.me/porrel"});
}

TEST_F(LoginScreenTest, TheMessengerButtonOpensTheLatestLinkAndRefusesAScript) {
  // The first option is the messenger link; the four empty ones are callbacks.
  OpenScreen<LoginScreenController>({"https://m.me/first", {}, {}, {}, {}});
  LoginScreenController::Open({"https://m.me/second", {}, {}, {}, {}});
  TapWhenShown("[FB Messenger Btn]");
  // The refused link replaces the second one, so this tap opens nothing: the list still holds just
  // the second link, and one error names the scheme.
  LoginScreenController::Open({"javascript:alert(1)", {}, {}, {}, {}});
  TapWhenShown("[FB Messenger Btn]");
  EXPECT_EQ(engine::Application::openedUrls(), std::vector<std::string>{"https://m.me/second"});
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
  EXPECT_TRUE(log.Contains("scheme \"javascript\""));
  log.Clear();
}

TEST_F(LoginScreenTest, AButtonWithoutACallbackDoesNothing) {
  OpenScreen<LoginScreenController>();
  TapWhenShown("[Guest Login Btn]");
  TapWhenShown("[Fb Login Btn]");
  EXPECT_TRUE(sounds.empty()) << "no sound on this screen";
}

}  // namespace
