/*
 * Runs a countdown label on a text object and compares the shown text, the remaining duration and
 * the texts passed to its callback. Each test sets a duration and then steps frames of 1/60 s,
 * because the text is written when a frame runs. `told_` collects the callback's texts, which
 * shows when an update was announced as well as what it said.
 */
#include "screens/widgets/countdown_label.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/ui/text_renderer.h"
#include "tests/support/engine_fixture.h"

namespace {
using Tovrin::Common::UI::CountdownLabel;
using Tovrin::Common::UI::SetCountdownLabelDuration;

class CountdownLabelTest : public porrel::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    object_ = engine::GameObject::Create("Timer", nullptr, engine::TransformKind::Rect);
    text_ = object_->AddComponent<engine::TextLabel>();
    text_->SetText("ready");
    label_ = object_->AddComponent<CountdownLabel>();
    label_->SetTimerUpdateCallback([this](const std::string& t) { told_.push_back(t); });
  }
  const std::string& shown() const { return text_->text(); }
  // Runs frames of 1/60 s until the shown text changes, at most `limit` of them.
  void UntilTextChanges(int limit = 100000) {
    // A copy, since `shown` returns a reference that would change along with the label.
    const std::string before = shown();
    for (int i = 0; i < limit && shown() == before; ++i) Frames(1);
  }

  engine::GameObject* object_ = nullptr;
  engine::TextLabel* text_ = nullptr;
  CountdownLabel* label_ = nullptr;
  std::vector<std::string> told_;
};

TEST_F(CountdownLabelTest, FormsChosenByTheWholeSecondsLeft) {
  // The cases sit on both sides of each change of form. 176645 s is 2 days (172800) plus 3845 s,
  // which is 1 h, 4 min and 5 s; the day form drops the seconds, giving "2D 01h:04m".
  struct Case {
    double seconds;
    const char* text;
  } cases[] = {
      {0, "00:00"},          {59, "00:59"},          {245, "04:05"},
      {3599, "59:59"},       {3600, "01:00:00"},     {86399, "23:59:59"},
      {86400, "1D 00h:00m"}, {176645, "2D 01h:04m"}, {8640000, "100D 00h:00m"},
  };
  for (const auto& c : cases) {
    // The half second keeps the whole seconds unchanged after one frame, and makes the 0 case a
    // running label that shows "00:00".
    label_->SetDuration(c.seconds + 0.5);
    Frames(1);
    EXPECT_EQ(shown(), c.text) << c.seconds;
    EXPECT_EQ(told_.back(), c.text) << c.seconds;
  }
}

TEST_F(CountdownLabelTest, TextChangesOncePerShownSecond) {
  label_->SetDuration(3600.5);
  Frames(1);
  EXPECT_EQ(shown(), "01:00:00");
  UntilTextChanges();
  EXPECT_EQ(shown(), "59:59");
  // The text changes on the first frame below 3600 s, so the duration is at most one frame short
  // of it.
  EXPECT_NEAR(label_->Duration(), 3600.0, 1.0 / 60);
  // About thirty frames ran, but the callback heard only the two texts that differed.
  EXPECT_EQ(told_, (std::vector<std::string>{"01:00:00", "59:59"}));

  label_->SetDuration(label_->Duration());  // the same text again: nobody is told
  Frames(1);
  EXPECT_EQ(told_.size(), 2u);
  EXPECT_TRUE(label_->timerIsRunning());
}

TEST_F(CountdownLabelTest, LongCountdownsKeepFrameTime) {
  label_->SetDuration(604800);
  // At 604800 neighbouring floats are 0.0625 apart, so taking 1/60 s from a float would change
  // nothing. 3570 frames leave 604740.5 s, which is 6 days, 23 h and 59 min.
  Frames(3570);  // 59.5 s
  EXPECT_EQ(shown(), "6D 23h:59m");
  EXPECT_NEAR(label_->Duration(), 604740.5, 1e-3);

  label_->SetDuration(302400);  // 3.5 days: a float would lose every other frame's time
  Frames(60);
  EXPECT_NEAR(label_->Duration(), 302399.0, 1e-3);
}

TEST_F(CountdownLabelTest, RunsOutEmptiesAndCanStartAgain) {
  label_->SetDuration(0.5);
  Frames(1);
  // Less than a second left still shows zeros; the text is emptied only when the time is used up.
  EXPECT_EQ(shown(), "00:00");
  EXPECT_EQ(told_.size(), 1u);
  UntilTextChanges();
  EXPECT_EQ(shown(), "");
  EXPECT_EQ(label_->Duration(), 0);
  EXPECT_FALSE(label_->timerIsRunning());
  EXPECT_EQ(label_->displayDuration(), "");
  EXPECT_EQ(told_.size(), 1u) << "emptying tells nobody";

  label_->SetDuration(0.5);
  Frames(1);
  EXPECT_EQ(shown(), "00:00");
  // The same "00:00" is announced again, because the label was emptied in between.
  EXPECT_EQ(told_.size(), 2u);

  // A negative duration ends like one that has run out, with an empty text.
  label_->SetDuration(-3);
  Frames(1);
  EXPECT_EQ(shown(), "");
}

TEST_F(CountdownLabelTest, PausedTimePausesTheCount) {
  label_->SetDuration(10);
  engine::Time::SetTimeScale(0);
  Frames(30);
  // Exactly 10: the label counts scaled time, so half a second of frames at scale 0 takes nothing
  // off.
  EXPECT_EQ(label_->Duration(), 10);
  engine::Time::SetTimeScale(1);
}

TEST_F(CountdownLabelTest, BadPatternsAndEndlessTimesShowTheDefaults) {
  engine::LogCapture log;
  // A pattern that cannot be parsed gives way to the default form. One second off 5.5 leaves 4.5,
  // shown as "00:04", and the complaint is logged once rather than on each of the 60 frames.
  label_->Format_Minutes = "{0:mm:ss}";
  label_->SetDuration(5.5);
  Frames(60);
  EXPECT_EQ(shown(), "00:04");
  EXPECT_EQ(log.Count("does not parse"), 1u);

  // Infinity is shown as a large finite time and does not run down; NaN, below, shows an empty
  // text.
  label_->SetDuration(std::numeric_limits<double>::infinity());
  Frames(2);
  EXPECT_EQ(shown(), "10675199D 02h:48m");
  label_->SetDuration(std::numeric_limits<double>::quiet_NaN());
  Frames(1);
  EXPECT_EQ(shown(), "");
}

TEST_F(CountdownLabelTest, FlowActionStartsTheLabelOnItsObject) {
  SetCountdownLabelDuration action;
  action.Reset();
  action.OnEnter();  // no object: nothing, but finished
  EXPECT_TRUE(action.Finished());

  action.gameObject = engine::FsmGameObject(engine::Ref<engine::GameObject>(object_));
  action.duration = engine::FsmFloat(65.5f);
  action.OnEnter();
  EXPECT_TRUE(label_->timerIsRunning());
  // 65.5 s less one frame is still 65 whole seconds, so "01:05".
  Frames(1);
  EXPECT_EQ(shown(), "01:05");

  // An object without a countdown label must not hold the graph up: the action finishes all the
  // same.
  SetCountdownLabelDuration other;
  other.gameObject =
      engine::FsmGameObject(engine::Ref<engine::GameObject>(engine::GameObject::Create("Plain")));
  other.duration = engine::FsmFloat(3.0f);
  other.OnEnter();
  EXPECT_TRUE(other.Finished());
}

}  // namespace
