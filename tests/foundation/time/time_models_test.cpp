/*
 * Tests recurring countdowns, the date ranges they yield, the stages of an event and the choice
 * among several countdowns. A countdown turns a moment into a recurrence index, the index into a
 * half-open range, and is ongoing when that range holds the moment. Moments are written as
 * millisecond offsets from S through At, and ranges are mostly compared as text through Show, so
 * expected values read as pairs of offsets. A null range means there is none; an empty optional is
 * an open bound.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "foundation/codec/json_util.h"
#include "foundation/time/time_models.h"
#include "foundation/time/value_models.h"

namespace {
namespace util = com::tvk::common::model::util;
using engine::DateTime;
using engine::TimeSpan;
using util::Countdown;
using util::DateRange;
using util::EventDateRange;
using util::RangePtr;
using Duration = Countdown::DurationType;
using Recur = Countdown::RecurType;

const DateTime S(2030, 6, 1, 12, 0, 0);
constexpr int64_t kHour = 3'600'000, kDay = 86'400'000;

// AddMilliseconds takes a double, which holds offsets of this size exactly.
DateTime At(int64_t millis) { return S.AddMilliseconds(static_cast<double>(millis)); }
RangePtr Range(std::optional<DateTime> start, std::optional<DateTime> end) {
  return std::make_shared<DateRange>(start, end);
}
// "[a, b)" in milliseconds from S, "open" for an open bound, or "none".
std::string Show(const RangePtr& range) {
  if (!range) return "none";
  const auto bound = [](const std::optional<DateTime>& d) {
    if (!d) return std::string("open");
    // MaxValue is the end of a countdown that never stops; it is a real bound, so it is shown
    // apart from an absent one.
    if (*d == DateTime::MaxValue()) return std::string("max");
    return std::to_string(util::MillisBetween(S, *d));
  };
  return "[" + bound(range->start) + ", " + bound(range->end) + ")";
}

// The index moves on when a range ends, not when the next one starts. At exactly one hour it is
// already 1, although the second range begins only at one day, so the next range is known while
// nothing is ongoing. Index 3 equals the count, and no range is left.
TEST(Countdown, RecurringHourEveryDayThreeTimes) {
  const Countdown countdown(S, Duration::HOURS, 1, Recur::DAILY, 1, 3);
  struct Case {
    int64_t at;
    int32_t recurrence;
    std::string range;
    bool ongoing;
  } cases[] = {
      {-1, 0, "[0, 3600000)", false},
      {0, 0, "[0, 3600000)", true},
      {kHour - 1, 0, "[0, 3600000)", true},
      {kHour, 1, "[86400000, 90000000)", false},
      {kDay + kHour / 2, 1, "[86400000, 90000000)", true},
      {kDay + kHour, 2, "[172800000, 176400000)", false},
      {2 * kDay + kHour, 3, "none", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(countdown.GetRecurrence(At(c.at)), c.recurrence) << c.at;
    EXPECT_EQ(Show(countdown.GetNextDateRange(At(c.at))), c.range) << c.at;
    EXPECT_EQ(countdown.IsCountdownOngoing(At(c.at)), c.ongoing) << c.at;
  }
  // Runs from the first start to the last end: two days plus one hour is 176,400,000.
  EXPECT_EQ(Show(countdown.GetFullDateRange()), "[0, 176400000)");
  // A negative index steps back a whole period and is not refused.
  EXPECT_EQ(Show(countdown.GetDateRange(-1)), "[-86400000, -82800000)");

  Countdown endless = countdown;
  // A count of 0 means no limit, so index 3 now gives a range, three days after S.
  endless.countdownRecurCount = 0;
  EXPECT_EQ(Show(endless.GetNextDateRange(At(2 * kDay + kHour))), "[259200000, 262800000)");
  EXPECT_FALSE(endless.IsCountdownOngoing(At(2 * kDay + kHour)));
  EXPECT_EQ(Show(endless.GetFullDateRange()), "[0, max)");
}

TEST(Countdown, OnceForAnHour) {
  const Countdown once(S, Duration::HOURS, 1, Recur::NONE, 1, 1);
  EXPECT_FALSE(once.IsCountdownOngoing(At(-1)));
  EXPECT_TRUE(once.IsCountdownOngoing(S));
  EXPECT_TRUE(once.IsCountdownOngoing(At(kHour - 1)));
  // The end is exclusive: at exactly one hour the only range is over and the index passes it.
  EXPECT_EQ(once.GetRecurrence(At(kHour)), 1);
  EXPECT_EQ(once.GetDateRange(1), nullptr);
  EXPECT_FALSE(once.IsCountdownOngoing(At(kHour)));
  // With no recurrence there is no period to step back by, so index -1 gives the one range again.
  EXPECT_EQ(Show(once.GetDateRange(-1)), Show(once.GetDateRange(0)));
}

TEST(Countdown, CountdownsThatAreNotReadyAnswerNeutrally) {
  const Countdown none;  // no start
  EXPECT_EQ(none.countdownRecurType, Recur::NONE);
  EXPECT_EQ(none.countdownRecurPeriod, 1);
  EXPECT_EQ(none.countdownRecurCount, 1);
  EXPECT_EQ(none.GetRecurrence(S), 0);
  EXPECT_EQ(none.GetNextDateRange(S), nullptr);
  EXPECT_FALSE(none.IsCountdownOngoing(S));

  // Two ways to never end: the PERMANENT type, which overrides both the amount 5 and the daily
  // recurrence, and a duration of 0. Either way the index stays at 0 ten days on and the range
  // ends at MaxValue.
  for (const Countdown& endless : {Countdown(S, Duration::PERMANENT, 5, Recur::DAILY, 1, 3),
                                   Countdown(S, Duration::DAYS, 0, Recur::NONE, 1, 1)}) {
    EXPECT_EQ(endless.GetRecurrence(At(10 * kDay)), 0);
    EXPECT_EQ(Show(endless.GetNextDateRange(At(10 * kDay))), "[0, max)");
    EXPECT_EQ(Show(endless.GetFullDateRange()), "[0, max)");
  }
  // A start at tick 0 counts as no start at all.
  const Countdown tickZero(DateTime(), Duration::HOURS, 1, Recur::NONE, 1, 1);
  EXPECT_EQ(tickZero.GetRecurrence(S), 0);
  EXPECT_EQ(tickZero.GetDateRange(0), nullptr);
}

TEST(Countdown, RangesBeyondTheRepresentableDatesAreNone) {
  const Countdown weekly(S, Duration::WEEKS, 1, Recur::WEEKLY, 1, 0);
  // Two billion weeks from 2030 lies far past the year 9999; the answer is null instead of an
  // overflow or an exception.
  EXPECT_EQ(weekly.GetDateRange(std::numeric_limits<int32_t>::max()), nullptr);
  EXPECT_EQ(weekly.GetDateRange(std::numeric_limits<int32_t>::min()), nullptr);

  const Countdown huge(S, Duration::WEEKS, std::numeric_limits<int64_t>::max(), Recur::WEEKLY,
                       std::numeric_limits<int64_t>::max(), 5);
  // The product of weeks and milliseconds does not fit 64 bits, so it is held at the maximum. No
  // date can be that far off, so even index 0 has no range.
  EXPECT_EQ(huge.GetDurationMillis(), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(huge.GetRecurrence(At(kDay)), 0);
  EXPECT_EQ(huge.GetDateRange(0), nullptr);
  EXPECT_EQ(huge.GetFullDateRange(), nullptr);

  // Starts one second in, because tick 0 would count as unset. Over 315 billion seconds follow
  // until MaxValue, more than an int32 can count, so the index stops at its maximum.
  const Countdown secondly(DateTime(1, 1, 1, 0, 0, 1), Duration::SECONDS, 1, Recur::SECONDLY, 1, 0);
  EXPECT_EQ(secondly.GetRecurrence(DateTime::MaxValue()), std::numeric_limits<int32_t>::max());
}

// A missing start makes GetNextDateRange answer null, but this query throws, so callers have to
// check the start first. The type and amount are set because an endless countdown would not be
// finite.
TEST(Countdown, FullRangeOfAFiniteCountdownNeedsAStart) {
  Countdown countdown;
  countdown.countdownDurationType = Duration::HOURS;
  countdown.countdownDuration = 1;
  EXPECT_THROW(countdown.GetFullDateRange(), std::logic_error);
}

TEST(Countdown, ReadFromTheWireKeepsItsStartingValues) {
  const auto read = Tovrin::JsonUtil::FromJson<Countdown>(
      R"({"countdownStartDate":{"$date":"2030-06-01T12:00:00.000+0000"},)"
      R"("countdownDurationType":"HOURS","countdownDuration":2})");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->countdownDurationType, Duration::HOURS);
  EXPECT_EQ(read->countdownDuration, 2);
  // Keys absent from the text leave the defaults of a new Countdown in place: once, with period 1.
  EXPECT_EQ(read->countdownRecurType, Recur::NONE);
  EXPECT_EQ(read->countdownRecurPeriod, 1);
  EXPECT_EQ(read->countdownRecurCount, 1);

  const auto unknown =
      Tovrin::JsonUtil::FromJson<Countdown>(R"({"countdownDurationType":"FORTNIGHTS"})");
  ASSERT_TRUE(unknown);
  // An unknown name does not fail the read; it leaves the type empty, and an empty type has length
  // 0.
  EXPECT_FALSE(unknown->countdownDurationType);
  EXPECT_EQ(unknown->GetDurationMillis(), 0);

  const auto numbered = Tovrin::JsonUtil::FromJson<Countdown>(
      R"({"countdownDurationType":17,"countdownDuration":3,"countdownRecurType":-1})");
  ASSERT_TRUE(numbered);
  EXPECT_EQ(numbered->GetDurationMillis(), 0) << "a number that names no unit";
  EXPECT_EQ(numbered->GetRecurMillis(), 0);
}

TEST(DateRange, BoundsAndDistances) {
  const DateRange all(std::nullopt, std::nullopt);
  EXPECT_TRUE(all.IsWithinRange(DateTime()));
  EXPECT_TRUE(all.IsWithinRange(DateTime::MaxValue()));
  // No start gives -1, whether there is an end or not. A start without an end throws instead, so
  // -1 does not cover every unbounded range.
  EXPECT_EQ(all.GetRangeMillis(), -1);
  const DateRange from(S, std::nullopt);
  EXPECT_TRUE(from.IsBeforeRange(At(-1)));
  EXPECT_TRUE(from.IsWithinRange(DateTime::MaxValue()));
  EXPECT_THROW(from.GetRangeMillis(), std::logic_error);
  EXPECT_THROW(from.GetMillisToEnd(S), std::logic_error);
  const DateRange span(S, At(kHour));
  // The start belongs to the range and the end does not: one hour is after it, one millisecond
  // less is within it.
  EXPECT_TRUE(span.IsAfterRange(At(kHour)));
  EXPECT_TRUE(span.IsWithinRange(At(kHour - 1)));
  EXPECT_EQ(span.GetRangeMillis(), kHour);
  // Distances run from the given time to the bound, so they turn negative once the bound has
  // passed.
  EXPECT_EQ(span.GetMillisToStart(At(10)), -10);
  EXPECT_EQ(span.GetMillisToEnd(S), kHour);
  EXPECT_EQ(DateRange(std::nullopt, S).GetRangeMillis(), -1);
  EXPECT_THROW(DateRange(std::nullopt, S).GetMillisToStart(S), std::logic_error);
  // Sub-millisecond remainders are dropped toward zero.
  EXPECT_EQ(util::MillisBetween(S, S + TimeSpan(19'999)), 1);
  // Backwards, -1.9999 ms gives -1, where rounding down would give -2.
  EXPECT_EQ(util::MillisBetween(S + TimeSpan(19'999), S), -1);
}

// The first four times cut the event into initializing [0, 10), open [10, 20) and closed [20, 30),
// with ongoing spanning all three. The fifth, 40, changes none of these states: at 30 everything
// is already false.
TEST(EventDateRange, StatesFollowOneAnother) {
  const EventDateRange event(S, At(10), At(20), At(30), At(40));
  struct Case {
    int64_t at;
    bool ongoing, initializing, open, closed;
  } cases[] = {
      {-1, false, false, false, false}, {0, true, true, false, false},
      {10, true, false, true, false},   {20, true, false, false, true},
      {29, true, false, false, true},   {30, false, false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(event.IsOngoing(At(c.at)), c.ongoing) << c.at;
    EXPECT_EQ(event.IsInitializing(At(c.at)), c.initializing) << c.at;
    EXPECT_EQ(event.IsOpen(At(c.at)), c.open) << c.at;
    EXPECT_EQ(event.IsClosed(At(c.at)), c.closed) << c.at;
  }
  EXPECT_EQ(event.GetMillisToOpen(At(15)), -5);
  EXPECT_EQ(event.GetMillisToClose(At(15)), 5);

  EventDateRange noOpen(DateRange(S, std::nullopt), At(10), At(20), At(40));
  EXPECT_FALSE(noOpen.end);
  // Without an opening time no stage can be told apart, so both answers are false and the distance
  // is 0.
  noOpen.open.reset();
  EXPECT_FALSE(noOpen.IsInitializing(S));
  EXPECT_FALSE(noOpen.IsOpen(At(15)));
  EXPECT_EQ(noOpen.GetMillisToOpen(S), 0);
}

// A range beats null, and one that holds the time beats one that does not. If both hold it, [0,
// 200) beats [0, 100) in either order; if neither does, the earlier start wins.
TEST(MultiCountdown, PairRule) {
  const RangePtr holds = Range(S, At(100));
  const RangePtr holdsLonger = Range(S, At(200));
  const RangePtr earlierPast = Range(At(-300), At(-200));
  const RangePtr later = Range(At(50), At(60));
  const auto pick = [](const RangePtr& a, const RangePtr& b, DateTime now) {
    return util::MultiCountdown<>::GetNextDateRange(a, b, now);
  };
  EXPECT_EQ(pick(nullptr, later, S), later);
  EXPECT_EQ(pick(nullptr, nullptr, S), nullptr);
  EXPECT_EQ(pick(holds, nullptr, S), holds);
  EXPECT_EQ(pick(holds, holds, S), holds);
  EXPECT_EQ(pick(earlierPast, holds, S), holds);  // holding the time beats an earlier start
  EXPECT_EQ(pick(holds, holdsLonger, S), holdsLonger);
  EXPECT_EQ(pick(holdsLonger, holds, S), holdsLonger);
  // The starts differ by 9,999 ticks, which is 0 whole milliseconds, so the two count as equal and
  // the first argument is returned, whichever it is.
  const RangePtr sameAsHolds = Range(S + TimeSpan(9'999), At(100));  // under a millisecond later
  EXPECT_EQ(pick(holds, sameAsHolds, S + TimeSpan(9'999)), holds);
  EXPECT_EQ(pick(sameAsHolds, holds, S + TimeSpan(9'999)), sameAsHolds);
  EXPECT_EQ(pick(later, Range(At(70), At(80)), S), later);  // neither holds: the earlier start
  // Both ranges are over at 30, so their starts would decide, and neither has one.
  EXPECT_THROW(pick(Range(std::nullopt, At(10)), Range(std::nullopt, At(20)), At(30)),
               std::logic_error);
}

TEST(MultiCountdown, ChoosesAmongItsCountdowns) {
  util::MultiCountdown<> multi;
  EXPECT_EQ(multi.GetNextDateRange(S), nullptr);
  EXPECT_FALSE(multi.IsCountdownOngoing(S));

  multi.countdowns = {
      Countdown(At(-2 * kDay), Duration::HOURS, 1, Recur::NONE, 1, 1),   // over: drops out
      Countdown(At(kHour), Duration::HOURS, 1, Recur::NONE, 1, 1),       // ahead
      Countdown(At(-kHour / 2), Duration::HOURS, 1, Recur::NONE, 1, 1),  // on now
  };
  EXPECT_EQ(Show(multi.GetNextDateRange(S)), "[-1800000, 1800000)");
  EXPECT_TRUE(multi.IsCountdownOngoing(S));
  // The running hour ends exactly here and no longer holds this moment, so the countdown still
  // ahead is chosen and nothing is ongoing.
  EXPECT_EQ(Show(multi.GetNextDateRange(At(kHour / 2))), "[3600000, 7200000)");
  EXPECT_FALSE(multi.IsCountdownOngoing(At(kHour / 2)));
}

TEST(ValueModels, HoldersCrossTheWire) {
  using PairModel = util::Triple<int32_t, std::string, double>;
  const PairModel triple(7, "seven", 7.5);
  const std::string json = Tovrin::JsonUtil::ToJson(triple);
  EXPECT_EQ(json, R"({"item1":7,"item2":"seven","item3":7.5})");
  const auto back = Tovrin::JsonUtil::FromJson<PairModel>(json);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->item2, "seven");
  EXPECT_EQ(back->item3, 7.5);
  const auto range = Tovrin::JsonUtil::FromJson<util::NumberRange<int64_t>>(R"({"max":9})");
  ASSERT_TRUE(range);
  // The text names only max; min keeps its 0.
  EXPECT_EQ(range->min, 0);
  EXPECT_EQ(range->max, 9);
}

}  // namespace
