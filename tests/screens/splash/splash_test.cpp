/*
 * Drives the splash screen through frames of chosen length and checks when its label and slider
 * change. The message and slider settings live in the screen's option, which a direct open or a
 * graph action writes; the screen then draws them at its next slow update, or at once in the
 * every-frame forms. The dots are counted separately, one step each 0.8 s of real time, and reach
 * the label with a later draw. Many checks therefore depend on how many frames have run since the
 * last slow update. The last test covers the fade of the loading screen.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/ui/selectable.h"
#include "screens/splash/loading_screen_controller.h"
#include "screens/splash/splash_screen_controller.h"
#include "tests/screens/screens_fixture.h"

namespace {
using porrel::testing::TextOf;
using Tovrin::Vesko::UI::SplashScreenController;
using UIToolKit::UIScreenState;

class SplashScreenTest : public porrel::testing::ScreensTest {
 protected:
  // Opens with the slider hidden and at 0, so a slider seen later was asked for by the test
  // itself.
  SplashScreenController* Open(const std::string& message) {
    return OpenScreen<SplashScreenController>({message, false, 0});
  }
  // This helper and the next look up the current splash on each call, so one must be live.
  static std::string Label() { return TextOf((*SplashScreenController::Current())["[Text]"]); }
  static engine::Slider* Slider() {
    return (*SplashScreenController::Current())["[Slider]"]->GetComponent<engine::Slider>();
  }
};

TEST_F(SplashScreenTest, TheDotsCountOnRealTimeAndShowAtTheNextSlowUpdate) {
  // With scaled time stopped, dots that counted on it would never move.
  engine::Time::SetTimeScale(0);
  SplashScreenController* splash = Open("Checking server");
  EXPECT_EQ(splash->state(), UIScreenState::Appeared) << "no fade";
  EXPECT_EQ(Label(), "Checking server.") << "from the first frame";
  // Each change of the label: when, and to what.
  struct Change {
    double at;
    std::string text;
  };
  std::vector<Change> changes;
  const double start = engine::Time::unscaledTime();
  // 260 frames of 0.01 s make 2.6 s: past the third count at 2.4 s and short of the fourth at 3.2
  // s, so three changes are expected.
  for (int frame = 0; frame < 260; ++frame) {
    Frames(1, 0.01f);
    if (Label() != (changes.empty() ? "Checking server." : changes.back().text))
      changes.push_back({engine::Time::unscaledTime() - start, Label()});
  }
  // The count starts at 1, goes on to 2 and 3, then wraps to 0, which shows the bare message.
  const std::vector<std::string> texts = {"Checking server..", "Checking server...",
                                          "Checking server"};
  // Fatal, because the loop below indexes `changes` by the positions in `texts`.
  ASSERT_EQ(changes.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    EXPECT_EQ(changes[i].text, texts[i]);
    // The counts fall at 0.8, 1.6 and 2.4 s. The first change may thus be seen from 0.8 s to 1.12
    // s: 0.3 s for the slow update and 0.02 s for two frames. The 1e-6 absorbs rounding in the
    // summed frame times.
    const double counted = 0.8 * static_cast<double>(i + 1);
    EXPECT_GE(changes[i].at, counted - 1e-6) << "not before the count";
    EXPECT_LE(changes[i].at, counted + 0.3 + 0.02) << "at the next slow update";
  }
}

TEST_F(SplashScreenTest, AnEmptyMessageShowsNoDots) {
  Open("");
  EXPECT_EQ(Label(), "");
  // Read again after many frames, so that dots added only by a later count would be noticed too.
  Frames(120);
  EXPECT_EQ(Label(), "");
}

TEST_F(SplashScreenTest, TheSliderPercentageIsClampedByBothActions) {
  struct Case {
    float given, shown;
  };
  // Above the range, below it, not a number, and inside it. NaN needs its own case because every
  // ordering comparison with it is false, so a plain clamp would let it through.
  const Case cases[] = {
      {1.7f, 1}, {-0.2f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}, {0.25f, 0.25f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    Restart();
    // The open action, then the slider action in the next state.
    engine::Fsm* fsm = RunGraph(R"({"start": "Open", "events": ["GO"], "variables": [
        {"name": "p", "type": "Float"}, {"name": "show", "type": "Bool", "value": true}],
      "states": [
        {"name": "Open", "actions": [{"type": "Tovrin.Vesko.UI.OpenSplashScreen", "fields": {
           "message": "m", "showSlider": {"var": "show"}, "sliderPercentage": {"var": "p"}}}],
         "transitions": [{"event": "GO", "to": "Set"}]},
        {"name": "Set", "actions": [{"type": "Tovrin.Vesko.UI.SetSplashScreenSlider", "fields": {
           "showSlider": {"var": "show"}, "sliderPercentage": {"var": "p"}}}]}]})");
    // The graph starts with the next frame, so the value is in place before the open action reads
    // it.
    fsm->Variables().GetFsmFloat("p")->SetValue(c.given);
    Frames(3);
    SplashScreenController* splash = SplashScreenController::Current();
    ASSERT_NE(splash, nullptr);
    EXPECT_FLOAT_EQ(splash->option.sliderPercentage, c.shown) << "open";
    // Overwrites what the open action left; otherwise the next check would pass even if the slider
    // action wrote nothing.
    splash->option.sliderPercentage = 0.5f;
    // The event enters the next state within this call, so the option can be checked before a
    // frame runs.
    fsm->Event("GO");
    EXPECT_FLOAT_EQ(splash->option.sliderPercentage, c.shown) << "slider action";
    // The slider itself is drawn at a slow update, which needs more frames than the option did.
    Frames(30);
    EXPECT_FLOAT_EQ(Slider()->value(), c.shown);
    EXPECT_TRUE((*splash)["[Slider]"]->activeSelf());
  }
}

TEST_F(SplashScreenTest, TheMessageActionDrawsAtTheNextSlowUpdateOrEveryFrame) {
  for (const bool everyFrame : {false, true}) {
    SCOPED_TRACE(everyFrame);
    Restart();
    Open("Loading");
    Frames(3);  // just after a slow update
    // The graph waits in a state without actions, so the test picks the moment the message is set,
    // well before the next slow update.
    engine::Fsm* fsm = RunGraph(std::string(R"({"start": "Wait", "events": ["GO"], "states": [
        {"name": "Wait", "transitions": [{"event": "GO", "to": "Set"}]},
        {"name": "Set", "actions": [{"type": "Tovrin.Vesko.UI.SetSplashScreenMessage",
           "fields": {"message": "Logging in", "everyFrame": )") +
                                (everyFrame ? "true" : "false") + "}}]}]}");
    Frames(1);
    fsm->Event("GO");
    Frames(1);
    // After a single frame only the every-frame form has drawn the new message; the plain one
    // still shows the old text.
    EXPECT_EQ(Label().starts_with("Logging in"), everyFrame);
    EXPECT_EQ(fsm->ActiveStateName(), "Set");
    Frames(30);
    // Compares the start only, since the number of dots depends on the time passed.
    EXPECT_TRUE(Label().starts_with("Logging in"));
  }
}

// The every-frame form follows its variables frame by frame, drawn at once, and never ends;
// as the start-up's download step uses it for the download's progress.
TEST_F(SplashScreenTest, TheEveryFrameSliderFollowsItsPercentageInEachFrame) {
  SplashScreenController* splash = Open("Downloading");
  Frames(3);  // just after a slow update
  engine::Fsm* fsm = RunGraph(R"({"start": "Set", "variables": [
      {"name": "p", "type": "Float"}, {"name": "show", "type": "Bool", "value": true}],
    "states": [{"name": "Set", "actions": [{"type": "Tovrin.Vesko.UI.SetSplashScreenSlider",
       "fields": {"showSlider": {"var": "show"}, "sliderPercentage": {"var": "p"},
                  "everyFrame": true}}]}]})");
  engine::FsmFloat* p = fsm->Variables().GetFsmFloat("p");
  // Goes up, past the top and down again: 1.7 is shown as 1, and the following 0.3 shows that the
  // slider does not stick there. No value is negative, so `min` alone gives the expected result.
  for (const float given : {0.1f, 0.6f, 1.7f, 0.3f}) {
    SCOPED_TRACE(given);
    p->SetValue(given);
    Frames(1);
    EXPECT_FLOAT_EQ(splash->option.sliderPercentage, std::min(given, 1.0f));
    EXPECT_FLOAT_EQ(Slider()->value(), std::min(given, 1.0f)) << "drawn in the same frame";
    EXPECT_TRUE((*splash)["[Slider]"]->activeSelf());
  }
  fsm->Variables().GetFsmBool("show")->SetValue(false);
  Frames(1);
  EXPECT_FALSE((*splash)["[Slider]"]->activeSelf());
  EXPECT_EQ(fsm->ActiveStateName(), "Set");
  EXPECT_FALSE(fsm->GetState("Set")->Actions().at(0)->Finished()) << "it never ends by itself";
}

TEST_F(SplashScreenTest, AnOpenOfTheLiveSplashRedrawsTheMessageButNotTheSlider) {
  SplashScreenController* splash = Open("Checking server");
  Frames(60, 0.02f);  // 1.2 s: the count went from 1 to 2 at 0.8 s
  const int dots = splash->dotCount;
  ASSERT_EQ(dots, 2);
  // The message is drawn within this call, but the slider's option waits for the slow update.
  SplashScreenController::Open({"Downloading", true, 0.5f});
  EXPECT_EQ(SplashScreenController::Current(), splash);
  EXPECT_EQ(Label(), "Downloading..") << "the running count, at once";
  EXPECT_FALSE((*splash)["[Slider]"]->activeSelf()) << "the slider waits";
  Frames(15, 0.02f);  // 1.5 s: a slow update has passed
  EXPECT_TRUE((*splash)["[Slider]"]->activeSelf());
  EXPECT_FLOAT_EQ(Slider()->value(), 0.5f);
  // The dots keep counting on from where they were: 3 at 1.6 s, none at 2.4 s.
  Frames(10, 0.02f);
  // 1.7 s have passed. A count started again at 1 by the open at 1.2 s would not reach even 2
  // before 2.0 s.
  EXPECT_EQ(splash->dotCount, 3) << "not started again by the open";
  // Now at 2.5 s, just past the wrap to 0 at 2.4 s; the label may still show the old dots, so only
  // the count is checked here.
  Frames(40, 0.02f);
  EXPECT_EQ(splash->dotCount, 0);
  Frames(20, 0.02f);  // past the next slow update
  EXPECT_EQ(Label(), "Downloading");
}

TEST_F(SplashScreenTest, AtItsFirstFrameTheInputMovesIntoTheActiveScene) {
  engine::GameObject* input = engine::GameObject::Find("EventSystem");
  engine::DontDestroyOnLoad(input);
  // Makes sure the input really starts outside the active scene; otherwise the last check would
  // prove nothing.
  ASSERT_NE(input->scene(), engine::SceneManager::GetActiveScene());
  Open("Checking server");
  EXPECT_EQ(input->scene(), engine::SceneManager::GetActiveScene());
}

TEST_F(SplashScreenTest, TheLoadingScreenFadesInFromItsTemplate) {
  LoadingScreenController* loading = OpenScreen<LoadingScreenController>();
  // Still fading once its first frame is done, unlike the splash, which has no fade.
  EXPECT_EQ(loading->state(), UIScreenState::Appearing);
  Frames(40);
  EXPECT_EQ(loading->state(), UIScreenState::Appeared);
}

}  // namespace
