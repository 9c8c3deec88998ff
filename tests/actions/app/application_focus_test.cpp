/*
 * Feeds focus and pause notifications into the application and checks what comes out of the
 * ApplicationFocus component and the graph actions that listen to it. A notification enters
 * through Application::NotifyFocus or NotifyPause, the component turns it into one of four events
 * and updates its paused flag, and a subscribed action moves its graph to the state named after
 * the event. The component is found through the shared ApplicationFocus::Current, so whether one
 * exists before a graph starts decides which path the action takes.
 */
#include "actions/app/application_focus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/app/application_focus_actions.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "tests/actions/action_graph.h"
#include "tests/support/engine_fixture.h"

namespace porrel::testing {
namespace {
using engine::Application;
using engine::GameObject;

class ApplicationFocusTest : public EngineTest {
 protected:
  // A listener action of the type in a graph on its own object; its events lead to the states
  // "gained", "lost", "paused" and "resumed".
  RunningGraph Listen(const std::string& type, GameObject* owner, bool verbose = false) {
    // The event names double as state names, so graph.state() tells which event the action sent.
    // The last branch serves WaitForApplicationUnpause, which is given just the resume event.
    std::string fields;
    if (type == "ApplicationFocusListener")
      fields = R"("OnGainFocusEvent": "gained", "OnLoseFocusEvent": "lost")";
    else if (type == "ApplicationPauseListener")
      fields = R"("OnPausedEvent": "paused", "OnUnpausedEvent": "resumed")";
    else
      fields = R"("OnUnpausedEvent": "resumed")";
    // The text begins with a comma, so each branch above has to leave at least one field in front
    // of it or the JSON would not parse.
    fields += std::string(R"(, "verbose": )") + (verbose ? "true" : "false");
    return StartGraph(R"({"type": ")" + type + R"(", "fields": {)" + fields + "}}", "",
                      {"gained", "lost", "paused", "resumed"}, owner);
  }
};

TEST_F(ApplicationFocusTest, TheLastNotificationOfEitherKindDecidesThePausedFlag) {
  auto* service = GameObject::Create("focus")->AddComponent<ApplicationFocus>();
  ASSERT_EQ(ApplicationFocus::Current.get(), service);
  std::vector<std::string> raised;
  service->OnApplicationGainFocus.Add([&] { raised.push_back("gain"); });
  service->OnApplicationLoseFocus.Add([&] { raised.push_back("lose"); });
  service->OnApplicationPaused.Add([&] { raised.push_back("paused"); });
  service->OnApplicationUnpaused.Add([&] { raised.push_back("unpaused"); });

  EXPECT_FALSE(service->isPaused());
  Application::NotifyFocus(false);
  Application::NotifyPause(true);
  EXPECT_TRUE(service->isPaused()) << "focus lost, then paused";
  Application::NotifyFocus(true);
  EXPECT_FALSE(service->isPaused()) << "a focus gain while paused already counts";
  // Here the resume comes after the focus loss, so it is the resume that settles the flag.
  Application::NotifyFocus(false);
  Application::NotifyPause(false);
  EXPECT_FALSE(service->isPaused()) << "resumed last";
  Application::NotifyPause(true);
  EXPECT_TRUE(service->isPaused());
  // Six notifications give six events in the same order, including the gain that arrives while the
  // application is still paused.
  EXPECT_EQ(raised,
            (std::vector<std::string>{"lose", "paused", "gain", "lose", "unpaused", "paused"}));
}

TEST_F(ApplicationFocusTest, ADuplicateDestroysItsObjectAndAGoneServiceIsNoLongerCurrent) {
  GameObject* first = GameObject::Create("first");
  auto* service = first->AddComponent<ApplicationFocus>();
  GameObject* second = GameObject::Create("second");
  second->AddComponent<ApplicationFocus>();
  // The whole object goes, not just the extra component, and it is marked destroyed at once,
  // before a frame has run.
  EXPECT_TRUE(second->IsDestroyed());
  EXPECT_EQ(ApplicationFocus::Current.get(), service);
  Destroy(first);
  Frames(1);
  EXPECT_FALSE(ApplicationFocus::Current);
}

TEST_F(ApplicationFocusTest, TheFocusListenerSendsItsEventsAndNotesTheTimeOfALoss) {
  // Three frames of 0.5 s put the engine time at 1.5, the value expected in loseFocusStartTime
  // below. At time zero a noted time could not be told from an unset one.
  Frames(3, 0.5f);
  GameObject* owner = GameObject::Create("owner");
  engine::LogCapture log;
  RunningGraph graph = Listen("ApplicationFocusListener", owner, true);
  auto* service = owner->GetComponent<ApplicationFocus>();
  ASSERT_NE(service, nullptr) << "made on the own object when there is none";
  EXPECT_EQ(ApplicationFocus::Current.get(), service);

  Application::NotifyFocus(false);
  EXPECT_EQ(graph.state(), "lost");
  EXPECT_EQ(log.Count("Application Lost Focus!"), 1u);
  EXPECT_FLOAT_EQ(service->loseFocusStartTime, 1.5f);
  EXPECT_TRUE(service->OnApplicationLoseFocus.empty()) << "leaving the state removes both";
  EXPECT_TRUE(service->OnApplicationGainFocus.empty());

  // The first graph has left its listening state, so a second one starts on the same owner and
  // finds the component made earlier.
  RunningGraph quiet = Listen("ApplicationFocusListener", owner);
  // Drops the line about the loss, so the zero below counts only what the quiet listener causes.
  log.Clear();
  Application::NotifyFocus(true);
  EXPECT_EQ(quiet.state(), "gained");
  EXPECT_EQ(log.entries().size(), 0u) << "verbose off";
}

TEST_F(ApplicationFocusTest, AFocusListenerWithoutAServiceOfItsOwnUsesTheCurrentOne) {
  auto* service = GameObject::Create("focus")->AddComponent<ApplicationFocus>();
  GameObject* owner = GameObject::Create("owner");
  RunningGraph graph = Listen("ApplicationFocusListener", owner);
  // Adding a component here would be a duplicate, and a duplicate destroys its object, which is
  // the one the graph belongs to.
  EXPECT_EQ(owner->GetComponent<ApplicationFocus>(), nullptr) << "no second service";
  EXPECT_EQ(service->OnApplicationGainFocus.size(), 1u);
  Application::NotifyFocus(true);
  EXPECT_EQ(graph.state(), "gained");
}

TEST_F(ApplicationFocusTest, ThePauseListenerMakesAServiceWhenThereIsNoneAndAnswersBoth) {
  // Two frames of 0.25 s make the engine time 0.5, which the resume is expected to note further
  // down.
  Frames(2, 0.25f);
  GameObject* owner = GameObject::Create("owner");
  engine::LogCapture log;
  RunningGraph paused = Listen("ApplicationPauseListener", owner, true);
  auto* service = owner->GetComponent<ApplicationFocus>();
  ASSERT_NE(service, nullptr);
  Application::NotifyPause(true);
  EXPECT_EQ(paused.state(), "paused");
  EXPECT_EQ(log.Count("Application Paused!"), 1u);
  EXPECT_FLOAT_EQ(service->loseFocusStartTime, 0) << "a pause notes no time";

  RunningGraph resumed = Listen("ApplicationPauseListener", owner, true);
  // The listener reuses the component on its own object; the pause before it did not lead to
  // another one.
  EXPECT_EQ(owner->GetComponents<ApplicationFocus>().size(), 1u);
  Application::NotifyPause(false);
  EXPECT_EQ(resumed.state(), "resumed");
  EXPECT_EQ(log.Count("Application Unpaused!"), 1u);
  // For this listener the resume writes the field, despite its name: 2 x 0.25 s = 0.5.
  EXPECT_FLOAT_EQ(service->loseFocusStartTime, 0.5f);
}

TEST_F(ApplicationFocusTest, WaitForUnpauseAnswersAtOnceWithoutAServiceElseAtTheNextResume) {
  RunningGraph alone = Listen("WaitForApplicationUnpause", nullptr);
  EXPECT_EQ(alone.state(), "resumed") << "no service: the application counts as running";

  GameObject::Create("focus")->AddComponent<ApplicationFocus>();
  engine::LogCapture log;
  RunningGraph waiting = Listen("WaitForApplicationUnpause", nullptr, true);
  EXPECT_EQ(waiting.state(), "Run");
  // The action reports itself finished while its handler still waits for the resume, so a finished
  // action does not mean the wait is over.
  EXPECT_TRUE(waiting.action<engine::FsmStateAction>().Finished());
  Application::NotifyPause(true);
  EXPECT_EQ(waiting.state(), "Run");
  Application::NotifyPause(false);
  EXPECT_EQ(waiting.state(), "resumed");
  EXPECT_EQ(log.Count("WaitForApplicationUnpause: Application Unpaused!"), 1u);
  // The handler is removed once it has answered, so later resumes do not reach a state that was
  // left.
  EXPECT_TRUE(ApplicationFocus::Current->OnApplicationUnpaused.empty());
}

TEST_F(ApplicationFocusTest, AListenerWhoseServiceWentLeavesQuietly) {
  GameObject* holder = GameObject::Create("focus");
  holder->AddComponent<ApplicationFocus>();
  RunningGraph graph = Listen("ApplicationPauseListener", GameObject::Create("owner"));
  Destroy(holder);
  Frames(1);
  Application::NotifyPause(true);
  EXPECT_EQ(graph.state(), "Run");
  // Stopping leaves the listening state after its component is gone, so the action's cleanup has
  // to cope with having nothing left to unsubscribe from.
  graph.fsm->Stop();
  EXPECT_FALSE(graph.fsm->IsRunning());
}

}  // namespace
}  // namespace porrel::testing
