/*
 * Runs flow graphs frame by frame and checks, through their variables and active state, what the
 * screen actions do to a test screen. The fixture starts a graph on a game object; the graph opens
 * the screen by address and is then moved along by events, which it handles before Event returns.
 * Frame counts matter, because a load lands later in the frame that asked for it and a closing
 * fade takes several frames.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/content/content.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/flow/flow_graph.h"
#include "engine/flow/fsm.h"
#include "engine/flow/graph.h"
#include "engine/ui/event_system.h"
#include "tests/screens/test_screen.h"
#include "tests/support/engine_fixture.h"

namespace {
using engine::Content;
using engine::FlowGraph;
using engine::FlowGraphAsset;
using engine::GameObject;
using engine::LogCapture;
using porrel::testing::TestScreenController;
using UIToolKit::UIScreenState;

// The Fsm that Run returns belongs to the component on graphObject_, so the pointer is good only
// while that object lives. StateOf and Exists need a graph that declares the variables "state" and
// "exists".
class ScreenActionsTest : public porrel::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(Content::Initialize(porrel::testing::SourceDir() / "tests/fixtures/screens"));
  }
  // The graph of the catalog, running on a new object from the next frame on.
  engine::Fsm* Run(const std::string& address) {
    // Waits here, so the component has its graph before the first frame. A null graph is reported
    // with EXPECT, since gtest's ASSERT macros do not compile in a function that returns a value.
    graphLoad_ = Content::LoadAssetAsync<FlowGraphAsset>(address);
    FlowGraphAsset* graph = graphLoad_.WaitForCompletion();
    EXPECT_NE(graph, nullptr);
    graphObject_ = GameObject::Create("Graph");
    auto* component = graphObject_->AddComponent<FlowGraph>();
    component->SetGraph(graph);
    return component->Fsm();
  }
  static UIScreenState StateOf(engine::Fsm* fsm) {
    return fsm->Variables().GetFsmEnum("state")->Get<UIScreenState>();
  }
  static bool Exists(engine::Fsm* fsm) { return fsm->Variables().GetFsmBool("exists")->Value(); }
  // Runs one frame, calling `inTasks` in its tasks phase: after the graph's first update, before
  // the loads that frame asked for land.
  static void FrameWithTasksStep(const std::function<void()>& inTasks) {
    // Removed right after the frame, so inTasks runs in this frame alone and can capture the
    // test's locals by reference.
    const uint64_t hook = engine::Engine::AddPhaseHook(engine::Phase::Tasks, inTasks);
    Frames(1);
    engine::Engine::RemovePhaseHook(hook);
  }

  engine::AsyncOperationHandle<FlowGraphAsset> graphLoad_;
  GameObject* graphObject_ = nullptr;
};

TEST_F(ScreenActionsTest, AGraphOpensAScreenByAddressReadsItAndHidesShowsAndClosesIt) {
  engine::Fsm* fsm = Run("Screen Flow");
  std::string whileLoading;
  // The graph starts and the open loads; loaded later in the frame, onComplete reaches the
  // graph in the same visit.
  FrameWithTasksStep([&] { whileLoading = fsm->ActiveStateName(); });
  EXPECT_EQ(whileLoading, "Open");
  ASSERT_EQ(fsm->ActiveStateName(), "Read");
  TestScreenController* screen = TestScreenController::Current();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->option.text, "hello");
  EXPECT_TRUE(screen->CloseOnEscape);
  EXPECT_TRUE(Exists(fsm));
  // The graph read the state in the frame the load landed, and the variable keeps that reading
  // until the graph reads again.
  EXPECT_EQ(StateOf(fsm), UIScreenState::Initializing);
  EXPECT_EQ(fsm->Variables().GetFsmGameObject("title")->Value().get(), (*screen)["[Title]"]);
  EXPECT_EQ(fsm->Variables().GetFsmGameObject("nothing")->Value().get(), nullptr);

  Frames(1);
  fsm->Event("HIDE");
  // No frame runs between the event and this check, so the variable already holds the end state
  // and not Disappearing.
  EXPECT_EQ(StateOf(fsm), UIScreenState::Disappeared);
  fsm->Event("SHOW");
  EXPECT_EQ(StateOf(fsm), UIScreenState::Appeared);

  // The screen's button reaches the graph, though the open's state was left long ago.
  screen->option.onPlay();
  EXPECT_EQ(fsm->ActiveStateName(), "Played");
  fsm->Event("READ");
  fsm->Event("CLOSE");
  Frames(1, 0.1f);
  EXPECT_EQ(screen->state(), UIScreenState::Disappearing) << "closed with its fade";
  // At 0.1 s the fade still runs; six more frames make 0.7 s, by which time the screen is gone.
  Frames(6, 0.1f);
  EXPECT_EQ(TestScreenController::Current(), nullptr);
  fsm->Event("READ");
  // Without a screen the read still writes exists, but state keeps the Appeared it got from SHOW.
  EXPECT_FALSE(Exists(fsm));
  EXPECT_EQ(StateOf(fsm), UIScreenState::Appeared) << "left as it was";
}

TEST_F(ScreenActionsTest, AButtonOfAGraphThatIsGoneDoesNothing) {
  engine::Fsm* fsm = Run("Screen Flow");
  Frames(2);
  ASSERT_EQ(fsm->ActiveStateName(), "Read");
  TestScreenController* screen = TestScreenController::Current();
  engine::Destroy(graphObject_);
  Frames(1);
  screen->option.onPlay();  // under AddressSanitizer a reach into the freed graph would fail
  EXPECT_NE(TestScreenController::Current(), nullptr);
}

TEST_F(ScreenActionsTest, TheBackKeyClosesAScreenOpenedWithCloseOnEscape) {
  Run("Screen Flow");
  Frames(3);
  ASSERT_NE(TestScreenController::Current(), nullptr);
  engine::Input::BackKey();
  Frames(1, 0.1f);
  // One frame of 0.1 s finds the screen closing but still current; once the fade is over Current()
  // is null.
  EXPECT_TRUE(TestScreenController::Current()->closing());
}

TEST_F(ScreenActionsTest, AFailedLoadIsOneErrorLineAndNoOnComplete) {
  LogCapture log;
  engine::Fsm* fsm = Run("Broken Flow");
  Frames(3);
  EXPECT_EQ(fsm->ActiveStateName(), "Open");
  EXPECT_EQ(log.Count("Cannot load TestScreen from addressable bundle Missing Screen"), 1u);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
  EXPECT_EQ(TestScreenController::Current(), nullptr);
}

TEST_F(ScreenActionsTest, OnCompleteBelongsToTheVisitOfTheOpenState) {
  engine::Fsm* fsm = Run("Broken Flow");
  // The graph starts only on the next frame, so its open action reads this address and not the
  // broken one.
  fsm->Variables().GetFsmString("address")->SetValue("Test Screen");
  FrameWithTasksStep([fsm] { fsm->Event("LEAVE"); });  // left before the load lands
  Frames(1);
  ASSERT_NE(TestScreenController::Current(), nullptr) << "the screen opens all the same";
  EXPECT_EQ(fsm->ActiveStateName(), "Away");
}

TEST_F(ScreenActionsTest, ActionsWithoutALiveScreenDoNothingAndReportNone) {
  // The starting values tell a write from no write: exists is true and must turn false, while
  // state is 2, which is Appeared, and must stay.
  auto graph = FlowGraphAsset::FromText(R"({
    "start": "Act",
    "variables": [{"name": "exists", "type": "Bool", "value": true},
                  {"name": "state", "type": "Enum", "value": 2},
                  {"name": "child", "type": "GameObject"}],
    "states": [{"name": "Act", "actions": [
      {"type": "Tests.ShowTestScreen"}, {"type": "Tests.HideTestScreen"},
      {"type": "Tests.CloseTestScreen", "fields": {"immediately": true}},
      {"type": "Tests.GetTestScreenState",
       "fields": {"screenExist": {"var": "exists"}, "screenState": {"var": "state"}}},
      {"type": "Tests.GetTestScreenChild",
       "fields": {"childName": "[Title]", "result": {"var": "child"}}}]}]})",
                                        "none.graph.json");
  auto fsm = engine::Fsm::Create(*graph, nullptr);
  ASSERT_NE(fsm, nullptr);
  fsm->Start();
  EXPECT_FALSE(Exists(fsm.get()));
  EXPECT_EQ(StateOf(fsm.get()), UIScreenState::Appeared);
  // Start alone ran all five actions to their end, so none of them waits for a screen.
  EXPECT_TRUE(fsm->Finished());
}

}  // namespace
