/*
 * Opens the confirm dialog from graphs, from code and from its presets, and checks what it shows,
 * how it closes and which callbacks it sends. Graph tests turn each callback into an event whose
 * state adds a word to the shared list heard, so the order and number of callbacks can be compared
 * as a list of strings. Tests that tap a button usually run the opening transition out first. Many
 * checks come in pairs, one right after the action and one some frames later, to catch both late
 * and repeated effects.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/content.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "screens/confirm/notification_screen_controller.h"
#include "tests/screens/screens_fixture.h"
#include "tests/support/game_server.h"

namespace {
using porrel::testing::heard;
using porrel::testing::TapObject;
using porrel::testing::TextOf;
using Tovrin::Common::UI::NotificationScreenController;
using UIToolKit::UIScreenState;

// Child and the tests look the dialog up through Current() each time, because a dialog can be
// closed or replaced between two steps.
class ConfirmScreenTest : public porrel::testing::ScreensTest {
 protected:
  // A graph that opens a dialog with every button and hears its events.
  engine::Fsm* OpenFromGraph() {
    // The transitions are global, so an event is taken in whatever state the graph is. That
    // matters for OK: it sends ACCEPT and then CANCEL, and the graph goes Accept, Idle, Cancel,
    // Idle, hearing "accept" and "cancel". The close states send no word of their own, so a
    // "cancel" heard after them comes from the dialog. The Cancel button is not switched on here;
    // the action shows it when the field is left out.
    engine::Fsm* fsm = RunGraph(R"({"start": "Open",
        "events": ["ACCEPT", "OTHER", "CANCEL", "CLOSE", "CLOSE_NOW"],
        "globalTransitions": [{"event": "ACCEPT", "to": "Accept"}, {"event": "OTHER", "to": "Other"},
                              {"event": "CANCEL", "to": "Cancel"}, {"event": "CLOSE", "to": "Close"},
                              {"event": "CLOSE_NOW", "to": "Close Now"}],
        "states": [
          {"name": "Open", "actions": [{"type": "Tovrin.Common.UI.OpenNotificationScreen",
             "fields": {"closeOnEscape": true, "title": "Leave?", "message": "Sure?",
                        "acceptLabel": "Yes", "onAccept": "ACCEPT", "showAcceptOtherBtn": true,
                        "acceptOtherLabel": "Later", "onAcceptOther": "OTHER",
                        "cancelLabel": "No", "onCancel": "CANCEL"}}]},
          {"name": "Idle"},
          {"name": "Accept", "actions": [{"type": "Tests.Hear", "fields": {"what": "accept"}}],
           "transitions": [{"event": "FINISHED", "to": "Idle"}]},
          {"name": "Other", "actions": [{"type": "Tests.Hear", "fields": {"what": "other"}}],
           "transitions": [{"event": "FINISHED", "to": "Idle"}]},
          {"name": "Cancel", "actions": [{"type": "Tests.Hear", "fields": {"what": "cancel"}}],
           "transitions": [{"event": "FINISHED", "to": "Idle"}]},
          {"name": "Close", "actions": [{"type": "Tovrin.Common.UI.CloseNotificationScreen"}]},
          {"name": "Close Now", "actions": [{"type": "Tovrin.Common.UI.CloseNotificationScreen",
             "fields": {"immediately": true}}]}]})");
    Frames(2);
    ShowFully();
    return fsm;
  }
  // Runs the opening transition out.
  static void ShowFully() {
    // Looks the dialog up afresh in each round, since it is null until the load lands. After 60
    // frames without Appeared the test fails, but FAIL returns from this function only, so callers
    // still check the dialog for null.
    for (int i = 0; i < 60; ++i) {
      NotificationScreenController* dialog = NotificationScreenController::Current();
      if (dialog && dialog->state() == UIScreenState::Appeared) return;
      Frames(1);
    }
    FAIL() << "the dialog did not appear";
  }
  static engine::GameObject* Child(const char* name) {
    // Dereferences Current(), so a dialog must be open.
    return (*NotificationScreenController::Current())[name];
  }
  // The dialogs on the screen stack that are not on their way out.
  static int Dialogs() {
    int count = 0;
    engine::GameObject* stack = engine::GameObject::Find("UIScreenStack");
    // Without a stack the loop does not run and the count is 0. A destroyed screen can still hang
    // under the stack for a while, so it is skipped.
    for (int i = 0; stack && i < stack->transform()->childCount(); ++i) {
      engine::GameObject* screen = stack->transform()->GetChild(i)->gameObject();
      count += !screen->IsDestroyed() && screen->GetComponent<NotificationScreenController>();
    }
    return count;
  }
};

TEST_F(ConfirmScreenTest, EveryWayOfClosingSendsOnCancelLastAndHidingSendsNothing) {
  // One way to close the dialog and the words it must leave in heard. An empty list also means
  // that the dialog survives, which the last check of the loop relies on.
  struct Case {
    const char* what;
    std::function<void(engine::Fsm*)> close;
    std::vector<std::string> heard;
  };
  // The graph is passed in, as each case runs a new one and only the two close actions need it.
  // The back key gets a frame of its own, because the key is acted on in the frame after it is
  // pressed.
  const Case cases[] = {
      {"OK", [](engine::Fsm*) { EXPECT_TRUE(TapObject(Child("[Ok btn]"))); }, {"accept", "cancel"}},
      {"second OK",
       [](engine::Fsm*) { EXPECT_TRUE(TapObject(Child("[Ok Other btn]"))); },
       {"other", "cancel"}},
      {"Cancel", [](engine::Fsm*) { EXPECT_TRUE(TapObject(Child("[Cancel btn]"))); }, {"cancel"}},
      {"back key", [](engine::Fsm*) { engine::Input::BackKey(), Frames(1); }, {"cancel"}},
      {"close action", [](engine::Fsm* fsm) { fsm->Event("CLOSE"); }, {"cancel"}},
      {"close action at once", [](engine::Fsm* fsm) { fsm->Event("CLOSE_NOW"); }, {"cancel"}},
      {"forced reopen",
       [](engine::Fsm*) { NotificationScreenController::OpenUnauthorizedScreen(); },
       {"cancel"}},
      {"hide", [](engine::Fsm*) { NotificationScreenController::Current()->Hide(); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts over for each case, since heard must hold the words of that case alone.
    Restart();
    engine::Fsm* fsm = OpenFromGraph();
    NotificationScreenController* dialog = NotificationScreenController::Current();
    ASSERT_NE(dialog, nullptr);
    // Follows this one dialog. After the forced reopen Current() is the new dialog, so only a
    // reference to the old one can tell that it is gone.
    const engine::Ref<NotificationScreenController> before(dialog);
    c.close(fsm);
    EXPECT_EQ(heard, c.heard) << "at once, before the closing transition";
    Frames(60);
    EXPECT_EQ(heard, c.heard) << "and only once";
    // Hiding is the only case with an empty list: that dialog must still be alive after 60 frames,
    // the others must not.
    EXPECT_EQ(before.IsAlive(), c.heard.empty());
  }
  log.Clear();
}

// As the start-up's "Update needed" dialog: its OK opens the store, and the graph comes back
// to the state that opens the dialog, all inside the OK's own callback.
TEST_F(ConfirmScreenTest, ADialogOpenedAgainFromItsOwnOkStaysWithItsNewOption) {
  // Both buttons send UPDATE, so the reopening is checked for each of them.
  for (const char* button : {"[Ok btn]", "[Ok Other btn]"}) {
    SCOPED_TRACE(button);
    Restart();
    // UPDATE leads from Outdated to Store, and FINISHED leads back, where the action opens the
    // dialog again with the title the variable holds then. CANCEL is global and its state has no
    // way out, so a single stray cancel would show in heard and in the active state.
    engine::Fsm* fsm = RunGraph(R"({"start": "Outdated", "events": ["UPDATE", "CANCEL"],
        "globalTransitions": [{"event": "CANCEL", "to": "Cancel"}],
        "variables": [{"name": "title", "type": "String", "value": "Update needed"}],
        "states": [
          {"name": "Outdated", "actions": [{"type": "Tovrin.Common.UI.OpenNotificationScreen",
             "fields": {"title": {"var": "title"}, "acceptLabel": "Update", "onAccept": "UPDATE",
                        "showAcceptOtherBtn": true, "onAcceptOther": "UPDATE",
                        "showCancelBtn": false, "onCancel": "CANCEL"}}],
           "transitions": [{"event": "UPDATE", "to": "Store"}]},
          {"name": "Store", "actions": [{"type": "OpenAppStore"}],
           "transitions": [{"event": "FINISHED", "to": "Outdated"}]},
          {"name": "Cancel", "actions": [{"type": "Tests.Hear", "fields": {"what": "cancel"}}]}]})");
    Frames(2);
    ShowFully();
    NotificationScreenController* dialog = NotificationScreenController::Current();
    ASSERT_NE(dialog, nullptr);
    const engine::Ref<NotificationScreenController> first(dialog);
    // Two rounds, so the second tap goes to a dialog that was itself reopened and must use the
    // callbacks of its new option.
    for (const char* title : {"Update still needed", "Update needed at last"}) {
      // Set before the tap, because the graph reads the variable again while the tap is handled:
      // in the first round the title goes from "Update needed" to "Update still needed".
      fsm->Variables().GetFsmString("title")->SetValue(title);
      const size_t opened = engine::Application::openedUrls().size();
      EXPECT_TRUE(TapObject(Child(button)));
      // A visit to the store state adds two addresses. Both are there when the tap returns, with
      // no frame in between.
      EXPECT_EQ(engine::Application::openedUrls().size(), opened + 2) << "the store opened";
      // Long enough for a closing transition, had one begun, to end and take the dialog with it.
      Frames(60);
      EXPECT_EQ(fsm->ActiveStateName(), "Outdated");
      // Must stop the test on failure, since dialog is a raw pointer and is used below.
      ASSERT_TRUE(first.IsAlive()) << "the dialog stays";
      EXPECT_EQ(NotificationScreenController::Current(), dialog);
      EXPECT_FALSE(dialog->closing());
      EXPECT_EQ(dialog->state(), UIScreenState::Appeared);
      EXPECT_EQ(TextOf(Child("[Title]")), title) << "with its new option";
      EXPECT_EQ(heard, std::vector<std::string>{}) << "and no cancel";
    }
  }
}

// An OK whose graph state closes the dialog: the dialog closes once, with one closed event and
// one cancel.
TEST_F(ConfirmScreenTest, AnOkWhoseGraphClosesTheDialogClosesItOnce) {
  for (const char* close : {"CLOSE", "CLOSE_NOW"}) {
    SCOPED_TRACE(close);
    Restart();
    engine::Fsm* fsm = OpenFromGraph();
    NotificationScreenController* dialog = NotificationScreenController::Current();
    ASSERT_NE(dialog, nullptr);
    // Counted by reference from a handler on the dialog, which is gone before the round ends.
    int closed = 0;
    dialog->onScreenClosedEvent.Add([&closed](UIToolKit::UIScreenController*) { ++closed; });
    // The OK's own callback sends the close event while the graph hears the accept.
    dialog->option.onAccept = [fsm, close] { fsm->Event(close); };
    // The replaced callback no longer sends ACCEPT, so "accept" is missing from the list below.
    // The graph's close and the button's own close meet in this one tap and must count as one.
    EXPECT_TRUE(TapObject(Child("[Ok btn]")));
    Frames(60);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(heard, std::vector<std::string>{"cancel"});
    EXPECT_EQ(NotificationScreenController::Current(), nullptr);
  }
}

TEST_F(ConfirmScreenTest, TheOptionIsDrawnWithDefaultLabels) {
  Tovrin::Common::UI::NotificationScreenOption option;
  option.title = "Title";
  option.message = "Message";
  // The labels stay empty on purpose: an empty label is drawn as "Ok", "Got It" or "Cancel".
  option.showAcceptBtn = option.showAcceptOtherBtn = option.showCancelBtn = true;
  OpenScreen<NotificationScreenController>(option);
  EXPECT_EQ(TextOf(Child("[Title]")), "Title");
  EXPECT_EQ(TextOf(Child("[Message]")), "Message");
  EXPECT_EQ(TextOf(Child("[Ok label]")), "Ok");
  EXPECT_EQ(TextOf(Child("[Ok Other label]")), "Got It");
  EXPECT_EQ(TextOf(Child("[Cancel label]")), "Cancel");

  // Every switch off: no buttons, and the back key does not dismiss it either.
  NotificationScreenController::Open(Tovrin::Common::UI::NotificationScreenOption{});
  // Checked without a frame after the second Open, so opening over a live dialog redraws it at
  // once.
  for (const char* button : {"[Ok btn]", "[Ok Other btn]", "[Cancel btn]"})
    EXPECT_FALSE(Child(button)->activeSelf()) << button;
  engine::Input::BackKey();
  Frames(30);
  // A dismissed dialog would be Disappearing or gone by now.
  EXPECT_EQ(NotificationScreenController::Current()->state(), UIScreenState::Appeared);
}

TEST_F(ConfirmScreenTest, AFailedLoadIsItsOwnLineAndNoDialog) {
  NotificationScreenController::Open("Missing Screen", {}, true, nullptr);
  Frames(2);
  EXPECT_EQ(NotificationScreenController::Current(), nullptr);
  EXPECT_EQ(log.Count("Cannot load NotitifationScreen addressable bundle Missing Screen"), 1u);
  log.Clear();
}

TEST_F(ConfirmScreenTest, AButtonWithoutACallbackStillSoundsAndCloses) {
  Tovrin::Common::UI::NotificationScreenOption option;
  option.showAcceptBtn = true;
  OpenScreen<NotificationScreenController>(option);
  ShowFully();
  // The option has no onAccept. The sound and the closing flag are checked before any frame runs,
  // while the closing dialog is still the current one.
  EXPECT_TRUE(TapObject(Child("[Ok btn]")));
  EXPECT_EQ(sounds, std::vector<std::string>{"BtnSFX"});
  EXPECT_TRUE(NotificationScreenController::Current()->closing());
}

TEST_F(ConfirmScreenTest, TheDialogZoomsAndFadesInOnRealTimeAlsoWhenTheGameIsStopped) {
  // With a time scale of 0 a transition on game time would never move, so reaching Appeared below
  // proves that real time is used.
  engine::Time::SetTimeScale(0);
  NotificationScreenController::Open({});
  Frames(1);  // loaded, and its first frame: the zoom and the fade begin there
  NotificationScreenController* dialog = NotificationScreenController::Current();
  ASSERT_NE(dialog, nullptr);
  engine::GameObject* panel = Child("[Screen Container]");
  // The two waits put the end of the transition between bounds: still Appearing after 14 steps of
  // 0.02 s, Appeared after 17.
  Frames(14, 0.02f);  // 0.28 s
  EXPECT_EQ(dialog->state(), UIScreenState::Appearing);
  EXPECT_GT(panel->transform()->localScale().x, 0.5f);
  EXPECT_LT(panel->transform()->localScale().x, 1.0f);
  Frames(3, 0.02f);  // 0.34 s
  EXPECT_EQ(dialog->state(), UIScreenState::Appeared);
  EXPECT_FLOAT_EQ(panel->transform()->localScale().x, 1.0f);
  EXPECT_FLOAT_EQ(dialog->canvasGroup()->alpha(), 1.0f);
}

TEST_F(ConfirmScreenTest, APresetReplacesTheOpenDialogAndIgnoresTheBackKey) {
  NotificationScreenController::OpenServerMaintenanceScreen();
  // The second call comes before the first load has landed, the third when a dialog is already
  // open. Both paths must end with one dialog.
  NotificationScreenController::OpenServerMaintenanceScreen();
  Frames(2);
  NotificationScreenController::OpenServerMaintenanceScreen();
  Frames(2);
  ShowFully();
  EXPECT_EQ(Dialogs(), 1);
  EXPECT_EQ(TextOf(Child("[Title]")), "Server under maintenance");
  EXPECT_EQ(TextOf(Child("[Message]")), "Server under maintenance, please try again later.");
  EXPECT_EQ(TextOf(Child("[Ok label]")), "OK");
  EXPECT_FALSE(Child("[Cancel btn]")->activeSelf());
  engine::Input::BackKey();
  Frames(30);
  EXPECT_EQ(Dialogs(), 1);

  // OK starts the whole start-up again.
  EXPECT_TRUE(TapObject(Child("[Ok btn]")));
  Frames(2);
  EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Splash Scene");
  log.Clear();  // the splash scene's game client has no table here
}

TEST_F(ConfirmScreenTest, TheUnauthorizedPresetQuitsAndFallsBackToItsDefaultTexts) {
  // Without the localizer the preset's keys find no text, so the dialog shows the defaults it
  // carries itself.
  Tovrin::Localizable::RemoveLocalizer(&english);
  NotificationScreenController::OpenUnauthorizedScreen();
  Frames(2);
  ShowFully();
  EXPECT_EQ(TextOf(Child("[Title]")), "Error");
  EXPECT_EQ(TextOf(Child("[Message]")), "Unable to Authenticate.");
  EXPECT_EQ(TextOf(Child("[Ok label]")), "OK");
  // False before the tap, so the true below comes from the OK button.
  EXPECT_FALSE(engine::Application::quitRequested());
  EXPECT_TRUE(TapObject(Child("[Ok btn]")));
  EXPECT_TRUE(engine::Application::quitRequested());
}

TEST_F(ConfirmScreenTest, AMaintenanceReplyToALoginOpensTheMaintenanceDialog) {
  porrel::testing::FakeGameServer server;
  server.Control({{"maintenanceLogins", 2}});
  Tovrin::Common::GameClient* client = MakeClient({100}, 1);
  client->StartHTTPClient(server.baseUrl());
  // Every client opens the preset through its hook; this one also counts.
  ASSERT_TRUE(client->openServerMaintenanceScreen);
  int presets = 0;
  // The capture copies the hook before the assignment replaces it. Calling client's member from
  // inside the lambda instead would call the lambda itself without end.
  client->openServerMaintenanceScreen = [&presets, open = client->openServerMaintenanceScreen] {
    ++presets;
    open();
  };
  int answers = 0;
  // Two logins are under way together, so the second maintenance reply asks for the preset again
  // and must not add a second dialog. Success and failure callbacks raise the same counter, which
  // has to stay 0.
  for (int i = 0; i < 2; ++i)
    client->DoLogin(
        "device-login-id", "guest", "", [&](auto) { ++answers; },
        [&](const std::string&) { ++answers; });
  ASSERT_TRUE(RunUntil([&presets] { return presets == 2; }));
  Frames(2);
  ShowFully();
  EXPECT_EQ(Dialogs(), 1);
  EXPECT_EQ(TextOf(Child("[Title]")), "Server under maintenance");
  EXPECT_EQ(answers, 0) << "the dialog answers instead of the callbacks";
  log.Clear();
}

}  // namespace
