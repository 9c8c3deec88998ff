/*
 * Runs the date actions against a fixed clock and compares what they write with dates worked out
 * by hand. Dates travel between actions as text holding a decimal tick count, which Ticks makes
 * for the expected side. The fixture sets the clock and the time zone before a graph starts, and
 * its Run gives every graph the same variables, whose starting values show whether an action wrote
 * to them. The last test needs neither clock nor graph and calls Reset on bare action objects.
 */
#include "actions/datetime/date_time_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/datetime/date_time_compare_actions.h"
#include "engine/base/date_time.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/flow/fsm_event.h"
#include "online/client/game_client.h"
#include "tests/actions/action_graph.h"
#include "tests/support/engine_fixture.h"

namespace porrel::testing {
namespace {
using engine::DateTime;
using engine::TimeSpan;

// Gives the text form in which the actions take and store a date; with the time left out it is
// midnight of that day.
std::string Ticks(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return std::to_string(DateTime(year, month, day, hour, minute, second).ticks());
}

// The variables the date actions write: the tick text "result" and the six components, each
// starting at a value no action writes.
const std::string kVariables = R"({"name": "result", "type": "String", "value": "kept"},
  {"name": "y", "type": "Int", "value": -1}, {"name": "mo", "type": "Int", "value": -1},
  {"name": "d", "type": "Int", "value": -1}, {"name": "h", "type": "Int", "value": -1},
  {"name": "mi", "type": "Int", "value": -1}, {"name": "s", "type": "Int", "value": -1})";
// Binds the six components to variables, for the actions that write them. Components below uses
// the same field names for plain numbers that go in, so a graph takes one or the other.
const std::string kComponentsOut = R"("year": {"var": "y"}, "month": {"var": "mo"},
  "day": {"var": "d"}, "hour": {"var": "h"}, "minute": {"var": "mi"}, "second": {"var": "s"})";
// What ComponentsOf returns when no component was written. No date has a component of -1, so an
// unwritten one can't be taken for a real answer.
const std::vector<int> kUntouched{-1, -1, -1, -1, -1, -1};

// Does no range check: month 13 or a negative amount reaches the action as it stands, which the
// tests of bad dates and of subtraction rely on.
std::string Components(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return R"("year": )" + std::to_string(y) + R"(, "month": )" + std::to_string(mo) +
         R"(, "day": )" + std::to_string(d) + R"(, "hour": )" + std::to_string(h) +
         R"(, "minute": )" + std::to_string(mi) + R"(, "second": )" + std::to_string(s);
}

// The device clock stands at Wednesday 2025-04-16 14:30:45 local time, two hours ahead of UTC.
class DateTimeActionsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The zone differs from UTC so that an action using the wrong clock gives a wrong hour:
    // 12:30:45 UTC has to come out as 14:30:45.
    engine::TimeZone::SetLocal(engine::TimeZone::Fixed(TimeSpan(0, 2, 0, 0)));
    const int64_t utc = DateTime(2025, 4, 16, 12, 30, 45).ticks();
    // Captures the count by value, because the clock goes on being asked after SetUp has returned.
    DateTime::SetUtcClock([utc] { return utc; });
  }
  void TearDown() override {
    // The clock and the zone are static and would outlive the test, so both are cleared while the
    // engine fixture is still up.
    DateTime::SetUtcClock({});
    engine::TimeZone::SetLocal(nullptr);
    EngineTest::TearDown();
  }

  // Runs one action with the fields given; the graph has the variables above.
  RunningGraph Run(const std::string& type, const std::string& fields,
                   const std::vector<std::string>& events = {}) {
    return StartGraph(R"({"type": ")" + type + R"(", "fields": {)" + fields + "}}", kVariables,
                      events);
  }
  static std::string Result(const RunningGraph& g) {
    return g.fsm->Variables().GetFsmString("result")->Value();
  }
  // The order of the names is the order of kUntouched and of the expected lists; index 0 is the
  // variable y, which the minutes test reads on its own.
  static std::vector<int> ComponentsOf(const RunningGraph& g) {
    std::vector<int> values;
    for (const char* name : {"y", "mo", "d", "h", "mi", "s"})
      values.push_back(g.fsm->Variables().GetFsmInt(name)->Value());
    return values;
  }
};

TEST_F(DateTimeActionsTest, TheLocalClockGivesNowTodayAndTheirComponentsOnlyWhenAsked) {
  struct Case {
    std::string type, extra, ticks;
    std::vector<int> components;
  };
  // April has 30 days, so day 31 runs on to 1 May and day 0 falls back to 31 March, as if the day
  // were counted from the first of the month. The day of the week is looked up in the week around
  // Wednesday the 16th: Monday is two days back, the 14th, and Saturday three days on, the 19th.
  const Case cases[] = {
      {"GetCurrentDateTime", "", Ticks(2025, 4, 16, 14, 30, 45), {2025, 4, 16, 14, 30, 45}},
      {"GetToday", "", Ticks(2025, 4, 16), {2025, 4, 16, 0, 0, 0}},
      {"GetDayOfMonth", R"("dayOfTheMonth": 1, )", Ticks(2025, 4, 1), {2025, 4, 1, 0, 0, 0}},
      {"GetDayOfMonth", R"("dayOfTheMonth": 31, )", Ticks(2025, 5, 1), {2025, 5, 1, 0, 0, 0}},
      {"GetDayOfMonth", R"("dayOfTheMonth": 0, )", Ticks(2025, 3, 31), {2025, 3, 31, 0, 0, 0}},
      {"GetDayOfWeek", R"("dayOfWeek": "Monday", )", Ticks(2025, 4, 14), {2025, 4, 14, 0, 0, 0}},
      {"GetDayOfWeek", R"("dayOfWeek": "Saturday", )", Ticks(2025, 4, 19), {2025, 4, 19, 0, 0, 0}},
      {"GetDayOfWeek", R"("dayOfWeek": "Wednesday", )", Ticks(2025, 4, 16), {2025, 4, 16, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // The extra part ends in a comma and a space, so it can stand in front of the other fields or
    // be empty.
    const std::string fields = c.extra + R"("result": {"var": "result"}, )" + kComponentsOut;
    // The component variables are bound here too; without alsoGetComponents they have to keep
    // their -1 all the same.
    RunningGraph off = Run(c.type, fields);
    EXPECT_EQ(Result(off), c.ticks) << c.type << " " << c.extra;
    EXPECT_EQ(ComponentsOf(off), kUntouched) << c.type << " " << c.extra;
    EXPECT_TRUE(off.action<engine::FsmStateAction>().Finished());

    RunningGraph on = Run(c.type, fields + R"(, "alsoGetComponents": true)");
    EXPECT_EQ(Result(on), c.ticks) << c.type << " " << c.extra;
    EXPECT_EQ(ComponentsOf(on), c.components) << c.type << " " << c.extra;
  }
}

TEST_F(DateTimeActionsTest, ACustomDayTimeIsACalendarDateOrAnErrorAndAnEmptyResult) {
  // 2024 is a leap year, so 29 February exists; the same day of 2025 is among the bad dates that
  // follow.
  RunningGraph valid = Run(
      "GetCustomDayTime", Components(2024, 2, 29, 23, 59, 59) + R"(, "result": {"var": "result"})");
  EXPECT_EQ(Result(valid), Ticks(2024, 2, 29, 23, 59, 59));

  for (const std::string& bad :
       {Components(2025, 13, 1), Components(2025, 4, 31), Components(2025, 2, 29),
        Components(0, 1, 1), Components(2025, 1, 1, 24), Components(2025, 1, 1, 0, 60)}) {
    // Made anew for each date, so the count of one error belongs to that date alone.
    engine::LogCapture log;
    RunningGraph g = Run("GetCustomDayTime", bad + R"(, "result": {"var": "result"})");
    // The variable started as "kept", so an empty text shows that the action wrote the failure
    // into it. The duration and addition actions leave the old result instead.
    EXPECT_EQ(Result(g), "") << bad;
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u) << bad;
  }
}

TEST_F(DateTimeActionsTest, ComponentsOfATickTextWithUnparsableTextAtTickZero) {
  RunningGraph g = Run("GetDateTimeComponent", R"("dateTime": ")" + Ticks(2023, 12, 31, 8, 5, 9) +
                                                   R"(", )" + kComponentsOut);
  EXPECT_EQ(ComponentsOf(g), (std::vector<int>{2023, 12, 31, 8, 5, 9}));
  // Text that is no number counts as tick 0, which is midnight on 1 January of year 1. No
  // component is 0 in the date part, since months and days start at 1.
  RunningGraph junk = Run("GetDateTimeComponent", R"("dateTime": "soon", )" + kComponentsOut);
  EXPECT_EQ(ComponentsOf(junk), (std::vector<int>{1, 1, 1, 0, 0, 0}));
}

TEST_F(DateTimeActionsTest, ADurationIsTheComponentsAddedToTickZeroYearsFirst) {
  const int64_t day = TimeSpan::TicksPerDay;
  struct Case {
    std::string components, ticks;
  };
  // The amounts are added to 1 January of year 1 and the ticks from there are the duration. One
  // month therefore is January's 31 days, two are 31 + 28 = 59, and a year is 365, as year 1 is no
  // leap year. An hour, two minutes and three seconds simply add up.
  const Case cases[] = {
      {Components(0, 0, 1), "864000000000"},
      {Components(0, 0, 0), "0"},
      {Components(0, 1, 0), std::to_string(31 * day)},
      {Components(0, 2, 0), std::to_string(59 * day)},
      {Components(1, 0, 0), std::to_string(365 * day)},
      {Components(0, 0, 0, 1, 2, 3), std::to_string(TimeSpan(0, 1, 2, 3).ticks())},
  };
  for (const Case& c : cases) {
    RunningGraph g =
        Run("ConstructTimeDuration", c.components + R"(, "result": {"var": "result"})");
    EXPECT_EQ(Result(g), c.ticks) << c.components;
  }
  engine::LogCapture log;
  // One day before tick 0 has no date, so nothing is stored and the failure shows only in the log.
  RunningGraph negative =
      Run("ConstructTimeDuration", Components(0, 0, -1) + R"(, "result": {"var": "result"})");
  EXPECT_EQ(Result(negative), "kept") << "before tick 0: the result is left";
  EXPECT_EQ(log.Count("The date is out of range"), 1u);
}

TEST_F(DateTimeActionsTest, AddingKeepsTheDayClampedAndAddsInTheOrderYearsMonthsDays) {
  struct Case {
    std::string start, mode, amounts, ticks;
  };
  // A month or year step that lands on a missing day takes the last day of that month: 31 January
  // plus one month is 28 February, or the 29th in 2024. The order shows in 30 January plus a month
  // and a day: the month gives 28 February and the day 1 March, while the day first would end on
  // 28 February. Likewise 1 March 12:00 less a month is 1 February, and 13 hours less is 31
  // January 23:00. An unparsable timespan adds nothing.
  const Case cases[] = {
      {Ticks(2025, 1, 31), "WithConstant", Components(0, 1, 0), Ticks(2025, 2, 28)},
      {Ticks(2024, 1, 31), "WithConstant", Components(0, 1, 0), Ticks(2024, 2, 29)},
      {Ticks(2024, 2, 29), "WithConstant", Components(1, 0, 0), Ticks(2025, 2, 28)},
      {Ticks(2025, 1, 30), "WithConstant", Components(0, 1, 1), Ticks(2025, 3, 1)},
      {Ticks(2025, 3, 1, 12), "WithConstant", Components(0, -1, 0, -13, 0, 0),
       Ticks(2025, 1, 31, 23)},
      {Ticks(2025, 4, 16, 10), "WithTimeSpan", R"("timespan": "864000000000")",
       Ticks(2025, 4, 17, 10)},
      {Ticks(2025, 4, 16), "WithTimeSpan", R"("timespan": "later")", Ticks(2025, 4, 16)},
      {Ticks(2025, 4, 16), "WithMillisecond", R"("millisecond": -1500)",
       std::to_string(DateTime(2025, 4, 16).ticks() - 1500 * TimeSpan::TicksPerMillisecond)},
  };
  for (const Case& c : cases) {
    RunningGraph g =
        Run("AddDateTime", R"("datetime": ")" + c.start + R"(", "with": ")" + c.mode + R"(", )" +
                               c.amounts + R"(, "result": {"var": "result"})");
    EXPECT_EQ(Result(g), c.ticks) << c.mode << " " << c.amounts;
  }

  // Only the amounts of the chosen mode count.
  RunningGraph span =
      Run("AddDateTime", R"("datetime": ")" + Ticks(2025, 4, 16) +
                             R"(", "with": "WithMillisecond", "millisecond": 0, )" +
                             Components(5, 5, 5) + R"(, "result": {"var": "result"})");
  // The five years, months and days would have moved the date had they counted; with 0
  // milliseconds it stays put.
  EXPECT_EQ(Result(span), Ticks(2025, 4, 16));

  engine::LogCapture log;
  // 2025 - 3000 lies before year 1, so the addition fails as a whole: the old result stays, one
  // line is logged and the action still finishes.
  RunningGraph before = Run(
      "AddDateTime", R"("datetime": ")" + Ticks(2025, 4, 16) + R"(", "with": "WithConstant", )" +
                         Components(-3000, 0, 0) + R"(, "result": {"var": "result"})");
  EXPECT_EQ(Result(before), "kept");
  EXPECT_EQ(log.Count("The date is out of range"), 1u);
  EXPECT_TRUE(before.action<engine::FsmStateAction>().Finished());
}

TEST_F(DateTimeActionsTest, MinutesToTheServerTimeAreWholeTowardZeroClampedAndUnsignedInText) {
  const std::string fields = R"("convertedTime": {"var": "result"}, "minutes": {"var": "y"}, )";
  // No game client: nothing is written.
  RunningGraph none = Run("ConvertStringTimeDifferenceIntoMinutes",
                          fields + R"("datetime": ")" + Ticks(2025, 4, 16) + R"(")");
  EXPECT_EQ(Result(none), "kept");
  EXPECT_EQ(ComponentsOf(none)[0], -1);
  EXPECT_TRUE(none.action<engine::FsmStateAction>().Finished());

  // Without an HTTP client the game client's server time is the device's local time.
  engine::GameObject::Create("GameClient")->AddComponent<Tovrin::Common::GameClient>();
  // Has to equal the local time set up in the fixture, as the differences below are measured from
  // it.
  const DateTime now = DateTime(2025, 4, 16, 14, 30, 45);
  struct Case {
    int64_t ticks;
    int minutes;
    std::string text;
  };
  // The number is server time minus the given time. A date 90 minutes and 30 seconds ahead gives
  // -90.5, cut toward zero to -90, and the text drops the sign; 59 seconds give 0. The last date
  // is some 4 billion minutes away, more than an int holds, so it is clamped to INT32_MIN, whose
  // size 2147483648 fits the text but not an int.
  const Case cases[] = {
      {now.AddMinutes(90).AddSeconds(30).ticks(), -90, "90"},
      {now.AddMinutes(-90).AddSeconds(-30).ticks(), 90, "90"},
      {now.AddSeconds(59).ticks(), 0, "0"},
      {DateTime::MaxTicks, INT32_MIN, "2147483648"},
  };
  for (const Case& c : cases) {
    RunningGraph g = Run("ConvertStringTimeDifferenceIntoMinutes",
                         fields + R"("datetime": ")" + std::to_string(c.ticks) + R"(")");
    EXPECT_EQ(ComponentsOf(g)[0], c.minutes) << c.ticks;
    EXPECT_EQ(Result(g), c.text) << c.ticks;
  }
}

TEST_F(DateTimeActionsTest, TickTextsCompareByTheirCountsAndByTheirCalendarDates) {
  struct Case {
    std::string a, b, event;
  };
  const std::vector<std::string> events{"equal", "lessThan", "greaterThan"};
  // Empty and unparsable texts count as 0, so "10" is greater than "" and "abc" equals "x".
  // Negative counts are fine here, because no calendar date is made of them.
  const Case counts[] = {{"10", "", "greaterThan"},
                         {"abc", "x", "equal"},
                         {"5", "7", "lessThan"},
                         {"-3", "-3", "equal"}};
  for (const Case& c : counts) {
    RunningGraph g = Run("DateTimeCompare",
                         R"("datetime1": ")" + c.a + R"(", "datetime2": ")" + c.b +
                             R"(", "equal": "equal", "lessThan": "lessThan",
                                                 "greaterThan": "greaterThan")",
                         events);
    EXPECT_EQ(g.state(), c.event) << c.a << " vs " << c.b;
  }
  // Only the date part matters: one second across midnight makes two dates, while 23:59:59 within
  // a day does not. An empty text and "0" both stand for the first day.
  const Case days[] = {
      {Ticks(2025, 4, 16, 23, 59, 59), Ticks(2025, 4, 17), "notSameDate"},
      {Ticks(2025, 4, 16, 0, 0, 0), Ticks(2025, 4, 16, 23, 59, 59), "sameDate"},
      {"", "0", "sameDate"},
  };
  for (const Case& c : days) {
    RunningGraph g = Run("DateTimeSameDayCompare",
                         R"("datetime1": ")" + c.a + R"(", "datetime2": ")" + c.b +
                             R"(", "sameDate": "sameDate", "notSameDate": "notSameDate")",
                         {"sameDate", "notSameDate"});
    EXPECT_EQ(g.state(), c.event) << c.a << " vs " << c.b;
  }

  engine::LogCapture log;
  // -1 parses as a number but lies before the first date. The failure ends the action even with
  // everyFrame on, so the line is not logged again each frame.
  RunningGraph negative = Run("DateTimeSameDayCompare",
                              R"("datetime1": "-1", "datetime2": "0", "sameDate": "sameDate",
                                 "notSameDate": "notSameDate", "everyFrame": true)",
                              {"sameDate", "notSameDate"});
  EXPECT_EQ(negative.state(), "Run") << "no event for a date out of range";
  EXPECT_EQ(log.Count("The date is out of range"), 1u);
  EXPECT_TRUE(negative.action<engine::FsmStateAction>().Finished());
}

TEST_F(DateTimeActionsTest, WithEveryFrameACompareAnswersAgainEveryFrame) {
  // The event listed as "~lessThan" leaves the graph in Run although 1 is less than 5, so the
  // action stays active and can answer again; "equal" does change the state.
  RunningGraph g =
      StartGraph(R"({"type": "DateTimeCompare", "fields": {
      "datetime1": {"var": "result"}, "datetime2": "5", "lessThan": "lessThan",
      "equal": "equal", "everyFrame": true}})",
                 R"({"name": "result", "type": "String", "value": "1"})", {"~lessThan", "equal"});
  EXPECT_EQ(g.state(), "Run");
  EXPECT_FALSE(g.action<engine::FsmStateAction>().Finished());
  g.fsm->Update();
  EXPECT_EQ(g.state(), "Run");
  // Now 5 meets 5, and the next Update has to notice it without the state being entered again.
  g.fsm->Variables().GetFsmString("result")->SetValue("5");
  g.fsm->Update();
  EXPECT_EQ(g.state(), "equal");
}

}  // namespace
}  // namespace porrel::testing

namespace porrel::testing {
namespace {

// Reset empties the fields and clears the switches, except what the two actions keep: the
// addition's duration and milliseconds, and the same-day compare's notSameDate.
TEST(DateTimeActionsReset, EmptiesTheFieldsButKeepsTheNamedOnes) {
  // Kept in a variable because the fields hold event pointers, and the last check compares with
  // this very one.
  engine::FsmEvent* later = engine::FsmEvent::GetFsmEvent("later");
  AddDateTime add;
  add.datetime = "5";
  // WithMillisecond is not what Reset returns to, so falling back to WithConstant can be seen. The
  // other fields get values for the same reason.
  add.with = AddDateTime::AdditionMode::WithMillisecond;
  add.year = 3;
  add.second = 4;
  add.timespan = "10";
  add.millisecond = 7;
  add.result = "r";
  add.Reset();
  EXPECT_TRUE(add.datetime.IsNone());
  EXPECT_EQ(add.with, AddDateTime::AdditionMode::WithConstant);
  EXPECT_TRUE(add.year.IsNone());
  EXPECT_TRUE(add.second.IsNone());
  EXPECT_TRUE(add.result.IsNone());
  EXPECT_EQ(add.timespan.Value(), "10") << "kept";
  EXPECT_EQ(add.millisecond.Value(), 7) << "kept";

  // Both events are set to the same one, so the difference after Reset comes from the field and
  // not from the event.
  DateTimeSameDayCompare same;
  same.datetime1 = "1";
  same.datetime2 = "2";
  same.sameDate = later;
  same.notSameDate = later;
  same.everyFrame = true;
  same.Reset();
  EXPECT_TRUE(same.datetime1.IsNone());
  EXPECT_TRUE(same.datetime2.IsNone());
  EXPECT_EQ(same.sameDate, nullptr);
  EXPECT_FALSE(same.everyFrame);
  EXPECT_EQ(same.notSameDate, later) << "kept";
}

}  // namespace
}  // namespace porrel::testing
