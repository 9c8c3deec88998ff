/*
 * Runs chains of countdown events through simulated frames and checks when their start and end
 * callbacks fire. The handler drops events that are already due, shows the first remaining one on
 * a label and moves to the next when it ends. InitializeCountdowns takes effect once, while
 * UpdateCountdowns replaces whatever is running. The device clock is computed from the engine's
 * frame time, so running frames is what brings a deadline closer. Callbacks write to a journal
 * with the frame number, from which the tests read order and timing.
 */
#include "actions/app/countdown_handler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/ui/text_renderer.h"
#include "online/client/game_client.h"
#include "online/transport/game_http_client.h"
#include "tests/support/engine_fixture.h"

namespace {
using engine::DateTime;
using engine::GameObject;
using engine::TimeSpan;
using Tovrin::Common::CountdownEvent;
using Tovrin::Common::CountdownHandler;
using Tovrin::Common::UI::CountdownLabel;

// In these time span formats a backslash makes the next letter literal, and % lets a single letter
// count as a custom format.
constexpr const char* kDays = "{0:d\\D}";
constexpr const char* kHours = "{0:%h\\h}";
// This one prints the seconds part followed by a literal s, so 9.98 seconds left reads 9s.
constexpr const char* kMinutes = "{0:%s\\s}";

// The device clock follows the engine's frame time from a fixed start, in UTC.
class CountdownHandlerTest : public porrel::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // A zero offset makes local time equal to UTC, so DateTime::Now() in Event follows the clock
    // set below.
    engine::TimeZone::SetLocal(engine::TimeZone::Fixed(TimeSpan()));
    // Frame time is turned into ticks of 100 ns: 1.5 s adds 15,000,000 ticks to the start.
    DateTime::SetUtcClock([] {
      return kStart.ticks() + static_cast<int64_t>(engine::Time::time() * TimeSpan::TicksPerSecond);
    });
    labelObject_ = GameObject::Create("Label", nullptr, engine::TransformKind::Rect);
    labelObject_->AddComponent<engine::TextLabel>();
    handler_ = GameObject::Create("Handler")->AddComponent<CountdownHandler>();
  }
  void TearDown() override {
    // Clock and time zone are static settings that would otherwise carry over into the next test.
    DateTime::SetUtcClock({});
    engine::TimeZone::SetLocal(nullptr);
    EngineTest::TearDown();
  }
  // An event `seconds` from the device's now that writes its start and end into the journal.
  std::shared_ptr<CountdownEvent> Event(int seconds) {
    // The seconds serve as the event's name, so Event(10) started in frame 0 writes "start 10 @0".
    // The deadline is fixed when Event is called, not when the handler gets the event.
    const std::string name = std::to_string(seconds);
    return std::make_shared<CountdownEvent>(
        DateTime::Now().AddSeconds(seconds), [this, name] { Note("start " + name); },
        [this, name] { Note("end " + name); });
  }
  void Note(const std::string& what) {
    journal_.push_back(what + " @" + std::to_string(engine::Time::frameCount()));
  }
  // Seconds left on the label. The handler has a label only after an initialize or update call, so
  // call this afterwards.
  double left() const { return handler_->countdownLabel()->Duration(); }

  static inline const DateTime kStart{2030, 6, 1, 12, 0, 0, 0, engine::DateTimeKind::Utc};
  GameObject* labelObject_ = nullptr;
  CountdownHandler* handler_ = nullptr;
  std::vector<std::string> journal_;
};

TEST_F(CountdownHandlerTest, EventsRunOneAfterAnother) {
  std::vector<std::string> texts;
  // Event(-5) lies five seconds in the past and is dropped without either of its callbacks
  // running.
  handler_->InitializeCountdowns(
      labelObject_, {Event(10), Event(-5), Event(30)},
      [&texts](const std::string& t) { texts.push_back(t); }, kDays, kHours, kMinutes);
  EXPECT_TRUE(handler_->isInitialized());
  EXPECT_TRUE(handler_->isCountingDown());
  EXPECT_EQ(journal_, (std::vector<std::string>{"start 10 @0"}));
  // The list holds only waiting events: the 10-second one is running and has left it, so just the
  // 30-second one remains.
  EXPECT_EQ(handler_->countdownEvents().size(), 1u) << "the past event is dropped";
  EXPECT_DOUBLE_EQ(left(), 10.0);
  EXPECT_EQ(handler_->countdownLabel()->Format_Minutes, kMinutes) << "a new label, our formats";

  Frames(1);
  // After one frame slightly less than ten seconds are left, and the fraction is cut off rather
  // than rounded.
  EXPECT_EQ(texts, (std::vector<std::string>{"9s"}));
  while (journal_.size() < 3 && engine::Time::frameCount() < 2000) Frames(1);
  // The frame limit ends the loop when a callback does not come, so the failure shows here instead
  // of as a hang.
  ASSERT_EQ(journal_.size(), 3u);
  EXPECT_EQ(journal_[1].substr(0, 6), "end 10");
  // "end 10" has six characters, so substr(6) is the " @frame" suffix, which both entries must
  // share.
  EXPECT_EQ(journal_[2], "start 30" + journal_[1].substr(6)) << "the next starts in that frame";
  // Deadlines are absolute: when the first event ends at 10 s, the one due at 30 s has 20 left,
  // not 30.
  EXPECT_NEAR(left(), 20.0, 0.05);
  EXPECT_NEAR(engine::Time::time(), 10.0, 0.05);
  EXPECT_TRUE(handler_->countdownEvents().empty());

  while (handler_->isCountingDown() && engine::Time::frameCount() < 4000) Frames(1);
  EXPECT_EQ(journal_.back().substr(0, 6), "end 30");
  EXPECT_NEAR(engine::Time::time(), 30.0, 0.05);
}

TEST_F(CountdownHandlerTest, EventsOutOfOrderDropTheOnesDueMeanwhile) {
  // Events run in the order given, without sorting. By the time the 3-second event ends, the
  // 1-second one is past and is dropped, leaving just "start 3" and "end 3".
  handler_->UpdateCountdowns(labelObject_, {Event(3), Event(1)}, kDays, kHours, kMinutes);
  while (journal_.size() < 2 && engine::Time::frameCount() < 1000) Frames(1);
  // Extra frames would reveal a callback that comes late.
  Frames(10);
  EXPECT_EQ(journal_.size(), 2u);
  EXPECT_EQ(journal_[1].substr(0, 5), "end 3");
  EXPECT_FALSE(handler_->isCountingDown());
}

TEST_F(CountdownHandlerTest, NothingAheadCallsTheNoTimerCallback) {
  int noTimer = 0;
  handler_->UpdateCountdowns(
      labelObject_, {}, [&noTimer] { ++noTimer; }, kDays, kHours, kMinutes);
  // An event due exactly now counts as past too, so Event(0) leaves nothing to count down.
  handler_->UpdateCountdowns(
      labelObject_, {Event(-1), Event(0)}, [&noTimer] { ++noTimer; }, kDays, kHours, kMinutes);
  EXPECT_EQ(noTimer, 2);
  EXPECT_FALSE(handler_->isCountingDown());
  EXPECT_TRUE(journal_.empty());
}

TEST_F(CountdownHandlerTest, InitializesOnceAndKeepsAnExistingLabel) {
  auto* own = labelObject_->AddComponent<CountdownLabel>();
  own->Format_Minutes = "{0:ss}";
  handler_->InitializeCountdowns(labelObject_, {Event(5)}, nullptr, kDays, kHours, kMinutes);
  EXPECT_EQ(handler_->countdownLabel(), own);
  EXPECT_EQ(own->Format_Minutes, "{0:ss}");
  handler_->InitializeCountdowns(labelObject_, {Event(50)}, nullptr, kDays, kHours, kMinutes);
  EXPECT_DOUBLE_EQ(left(), 5.0) << "a second initialization changes nothing";

  // Starting over drops the interrupted countdown's end callback.
  handler_->UpdateCountdowns(labelObject_, {Event(2)}, kDays, kHours, kMinutes);
  while (handler_->isCountingDown() && engine::Time::frameCount() < 1000) Frames(1);
  // The three entries are "start 5", "start 2" and "end 2"; the ignored 50-second event wrote
  // nothing.
  EXPECT_EQ(journal_.size(), 3u);
  EXPECT_EQ(journal_.back().substr(0, 5), "end 2");
}

TEST_F(CountdownHandlerTest, AnEndCallbackThatStartsOverKeepsItsNewCountdown) {
  // Both deadlines are fixed now, at time 0, so when the restart comes after about one second the
  // 4-second event has about three left. The list is captured by reference and has to outlive the
  // frames below.
  const CountdownHandler::Events again = {Event(4), Event(8)};
  const auto restart = [this, &again] {
    handler_->UpdateCountdowns(labelObject_, again, kDays, kHours, kMinutes);
  };
  const auto first =
      std::make_shared<CountdownEvent>(DateTime::Now().AddSeconds(1), nullptr, restart);
  handler_->UpdateCountdowns(labelObject_, {first}, kDays, kHours, kMinutes);
  while (journal_.empty() && engine::Time::frameCount() < 1000) Frames(1);
  // The first event has no start callback, so this entry comes from the restart. Had the handler
  // moved on after its end callback returned, the 8-second event would have replaced the new
  // countdown.
  EXPECT_EQ(journal_.size(), 1u);
  EXPECT_EQ(journal_[0].substr(0, 7), "start 4");
  EXPECT_EQ(handler_->countdownEvents().size(), 1u) << "the 8-second event still waits";
  while (journal_.size() < 3 && engine::Time::frameCount() < 1000) Frames(1);
  ASSERT_EQ(journal_.size(), 3u);
  EXPECT_EQ(journal_[1].substr(0, 5), "end 4");
  EXPECT_EQ(journal_[2].substr(0, 7), "start 8");
}

TEST_F(CountdownHandlerTest, ADestroyedLabelEndsTheCountdown) {
  engine::LogCapture log;
  handler_->UpdateCountdowns(labelObject_, {Event(2), Event(5)}, kDays, kHours, kMinutes);
  engine::Destroy(labelObject_);
  // Enough frames for the handler, which sits on another object, to find the label gone. It then
  // also gives up the waiting 5-second event, and the journal keeps only "start 2".
  Frames(400);
  EXPECT_FALSE(handler_->isCountingDown());
  EXPECT_TRUE(handler_->countdownEvents().empty());
  EXPECT_EQ(journal_.size(), 1u) << "no end callback for a countdown nobody saw end";
  EXPECT_EQ(log.Count("the countdown label is gone"), 1u);
}

TEST_F(CountdownHandlerTest, ServerTimeComesFromTheGameClient) {
  engine::LogCapture log;  // a client without a level table says so
  auto* client = GameObject::Create("GameClient")->AddComponent<Tovrin::Common::GameClient>();
  handler_->UpdateCountdowns(labelObject_, {Event(30)}, kDays, kHours, kMinutes);
  EXPECT_DOUBLE_EQ(left(), 30.0) << "without an HTTP client, local time";

  client->HTTPClient = GameHttpClient::Create("http://127.0.0.1:9/", client);
  // The difference is subtracted from the device time: the server is 60 s behind, so an event 30 s
  // from the device's now is 90 s away.
  client->HTTPClient->serverTimeDifferenceInMilliseconds = 60'000;  // the device runs ahead
  handler_->UpdateCountdowns(labelObject_, {Event(30)}, kDays, kHours, kMinutes);
  EXPECT_DOUBLE_EQ(left(), 90.0);
}

}  // namespace
