/*
 * Checks dates, time zones and durations, all counted in ticks of 100 nanoseconds. Plain tests
 * cover calendar arithmetic, range limits and duration text, which need no zone. Tests that depend
 * on local time use a fixture that pins the zone, and one also replaces the UTC clock, so that
 * results do not hang on the machine. Calculations that leave the range are expected to throw,
 * while reading ISO text reports failure through an empty result.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/base/date_time.h"

namespace {
using namespace engine;

// Pins the local zone for one test.
class ZoneTest : public ::testing::Test {
 protected:
  // The minutes go in the third place, after days and hours, and a negative count gives a zone
  // west of UTC.
  void Zone(int minutes) { TimeZone::SetLocal(TimeZone::Fixed(TimeSpan(0, 0, minutes, 0))); }
  // Zone and clock are static state, so both are reset here or the next test would inherit them.
  void TearDown() override {
    TimeZone::SetLocal(nullptr);
    DateTime::SetUtcClock({});
  }
};
using DateTimeTest = ZoneTest;

TEST(DateTime, CalendarPartsRoundTripAcrossTheRange) {
  struct Case {
    int y, m, d, h, mi, s, ms;
    int64_t ticks;
    DayOfWeek dow;
  } cases[] = {
      {1, 1, 1, 0, 0, 0, 0, 0, DayOfWeek::Monday},
      {1970, 1, 1, 0, 0, 0, 0, DateTime::UnixEpochTicks, DayOfWeek::Thursday},
      {2000, 2, 29, 12, 30, 15, 250, 630874242152500000, DayOfWeek::Tuesday},
      {2024, 12, 31, 23, 59, 59, 999, 638712863999990000, DayOfWeek::Tuesday},
      {9999, 12, 31, 23, 59, 59, 999, DateTime::MaxTicks - 9999, DayOfWeek::Friday},
  };
  for (const auto& c : cases) {
    DateTime t(c.y, c.m, c.d, c.h, c.mi, c.s, c.ms);
    EXPECT_EQ(t.ticks(), c.ticks) << c.y;
    DateTime back(c.ticks);
    EXPECT_EQ(back.year(), c.y);
    EXPECT_EQ(back.month(), c.m);
    EXPECT_EQ(back.day(), c.d);
    EXPECT_EQ(back.hour(), c.h);
    EXPECT_EQ(back.minute(), c.mi);
    EXPECT_EQ(back.second(), c.s);
    EXPECT_EQ(back.millisecond(), c.ms);
    EXPECT_EQ(back.dayOfWeek(), c.dow);
  }
}

TEST(DateTime, RejectsReadingsThatDoNotExist) {
  EXPECT_THROW(DateTime(2023, 2, 29), std::out_of_range);
  // 1900 divides by 100 but not by 400, so it has no 29 February; 2000 divides by both and has
  // one.
  EXPECT_THROW(DateTime(1900, 2, 29), std::out_of_range);
  EXPECT_NO_THROW(DateTime(2000, 2, 29));
  EXPECT_THROW(DateTime(0, 1, 1), std::out_of_range);
  EXPECT_THROW(DateTime(2020, 1, 1, 24), std::out_of_range);
  EXPECT_THROW(DateTime(-1), std::out_of_range);
  EXPECT_THROW(DateTime(DateTime::MaxTicks + 1), std::out_of_range);
  EXPECT_THROW(DateTime::MaxValue().AddTicks(1), std::out_of_range);
  // The most negative count must be refused by the range check without overflowing on the way.
  EXPECT_THROW(DateTime().AddTicks(INT64_MIN), std::out_of_range);
}

TEST(DateTime, MonthArithmeticClampsTheDay) {
  EXPECT_EQ(DateTime(2023, 1, 31).AddMonths(1), DateTime(2023, 2, 28));
  EXPECT_EQ(DateTime(2024, 2, 29).AddYears(1), DateTime(2025, 2, 28));
  // The day is clamped at each step and not remembered: 30 January goes to 28 February, and one
  // day more is 1 March.
  EXPECT_EQ(DateTime(2023, 1, 30).AddMonths(1).AddDays(1), DateTime(2023, 3, 1));
  // Going back 14 months from March 2023 crosses a year boundary and lands in January 2022.
  EXPECT_EQ(DateTime(2023, 3, 15, 10).AddMonths(-14), DateTime(2022, 1, 15, 10));
  // A duration built from tick 0: one month is January's 31 days.
  EXPECT_EQ(DateTime().AddMonths(1).ticks(), 31 * TimeSpan::TicksPerDay);
}

TEST_F(DateTimeTest, FormatsInvariantPatterns) {
  // The readings below have no kind, so zzz takes its +08:00 from this zone.
  Zone(8 * 60);
  DateTime t(2024, 3, 5, 7, 8, 9, 45);
  EXPECT_EQ(t.ToString("yyyy-MM-ddTHH:mm:ss.fffzzz"), "2024-03-05T07:08:09.045+08:00");
  EXPECT_EQ(t.ToString("d/M/yy h:m:s tt"), "5/3/24 7:8:9 AM");
  EXPECT_EQ(t.ToString("dddd, dd MMMM yyyy"), "Tuesday, 05 March 2024");
  EXPECT_EQ(t.ToString("ddd MMM 'at' HH\\h"), "Tue Mar at 07h");
  EXPECT_EQ(t.ToString("HH:mm:ss.FFF"), "07:08:09.045");
  // FFF drops trailing zeros, and when no digit is left the point before it goes too.
  EXPECT_EQ(DateTime(2024, 3, 5, 7, 8, 9).ToString("HH:mm:ss.FFF"), "07:08:09");
  EXPECT_EQ(t.ToString("G"), "03/05/2024 07:08:09");
  EXPECT_EQ(t.ToString("o"), "2024-03-05T07:08:09.0450000");
  EXPECT_EQ(DateTime::SpecifyKind(t, DateTimeKind::Utc).ToString("o"),
            "2024-03-05T07:08:09.0450000Z");
  EXPECT_EQ(DateTime::SpecifyKind(t, DateTimeKind::Utc).ToString("zzz"), "+00:00");
  // The % marks a custom pattern of one letter, because a letter alone, like G or o above, is read
  // as a standard format.
  EXPECT_EQ(DateTime::SpecifyKind(t, DateTimeKind::Local).ToString("%K"), "+08:00");
  EXPECT_THROW(t.ToString("Q"), std::invalid_argument);
}

TEST_F(DateTimeTest, ReadsIso8601) {
  Zone(8 * 60);
  // A stated offset is converted to the pinned zone: 07:08:09.5 at +01:00 is 06:08:09.5 UTC and so
  // 14:08:09.5 at +08:00. Seven fraction digits are whole ticks and an eighth is refused. So are
  // an offset with 60 minutes and the last row, whose UTC time would lie before tick 0.
  struct Case {
    const char* text;
    bool ok;
    DateTimeKind kind;
    DateTime value;
  } cases[] = {
      {"2024-03-05T07:08:09", true, DateTimeKind::Unspecified, DateTime(2024, 3, 5, 7, 8, 9)},
      {"2024-03-05T07:08:09.1234567Z", true, DateTimeKind::Utc,
       DateTime(2024, 3, 5, 7, 8, 9).AddTicks(1234567)},
      {"2024-03-05T07:08:09.5+0100", true, DateTimeKind::Local,
       DateTime(2024, 3, 5, 14, 8, 9, 500)},
      {"2024-03-05T07:08:09-05:30", true, DateTimeKind::Local, DateTime(2024, 3, 5, 20, 38, 9)},
      {"2024-03-05T07:08:09+08", true, DateTimeKind::Local, DateTime(2024, 3, 5, 7, 8, 9)},
      {"2024-03-05T07:08:09.12345678", false, {}, {}},
      {"2024-03-05T07:08:09.", false, {}, {}},
      {"2024-03-05 07:08:09", false, {}, {}},
      {"2024-02-30T00:00:00", false, {}, {}},
      {"2024-03-05T07:08", false, {}, {}},
      {"2024-03-05T07:08:09+0860", false, {}, {}},
      {"0001-01-01T00:00:00+0100", false, {}, {}},
  };
  for (const auto& c : cases) {
    auto parsed = DateTime::ParseIso8601(c.text);
    ASSERT_EQ(parsed.has_value(), c.ok) << c.text;
    // A refused text leaves no value to look at.
    if (!c.ok) continue;
    EXPECT_EQ(parsed->kind(), c.kind) << c.text;
    EXPECT_EQ(*parsed, c.value) << c.text;
  }
}

TEST_F(DateTimeTest, ConvertsThroughTheInjectedZone) {
  Zone(-(5 * 60 + 30));
  DateTime utc(2024, 1, 1, 12, 0, 0, 0, DateTimeKind::Utc);
  DateTime local = utc.ToLocalTime();
  EXPECT_EQ(local.kind(), DateTimeKind::Local);
  // This expected value has no kind and still equals the local one, so equality goes by the ticks;
  // the kind is checked on its own.
  EXPECT_EQ(local, DateTime(2024, 1, 1, 6, 30));
  EXPECT_EQ(local.ToUniversalTime(), utc);
  // Five ticks less five and a half hours would be negative. Conversion stops at 0, where AddTicks
  // would throw.
  EXPECT_EQ(DateTime(5, DateTimeKind::Utc).ToLocalTime().ticks(), 0);  // clamped
  // At 00:10 UTC on 1 June this zone still reads 18:40 on 31 May, so Today has to take its date
  // from local time.
  DateTime::SetUtcClock([] { return DateTime(2024, 6, 1, 0, 10).ticks(); });
  EXPECT_EQ(DateTime::Now(), DateTime(2024, 5, 31, 18, 40));
  EXPECT_EQ(DateTime::Today(), DateTime(2024, 5, 31));
}

TEST(TimeSpan, PartsAndOverflow) {
  TimeSpan span(1, 2, 3, 4, 5);
  // The parts make 86400 + 7200 + 180 + 4 = 93784 seconds, times ten million, plus 5 ms of 10,000
  // ticks each.
  EXPECT_EQ(span.ticks(), 937840050000);
  EXPECT_EQ(span.days(), 1);
  EXPECT_EQ(span.hours(), 2);
  EXPECT_EQ(span.minutes(), 3);
  EXPECT_EQ(span.seconds(), 4);
  EXPECT_EQ(span.milliseconds(), 5);
  EXPECT_DOUBLE_EQ(TimeSpan::FromHours(36).totalDays(), 1.5);
  // 1.00004 ms is 10000.4 ticks, and the part below one tick is lost.
  EXPECT_EQ(TimeSpan::FromMilliseconds(1.00004).ticks(), 10000);
  EXPECT_THROW(TimeSpan(INT64_MAX) + TimeSpan(1), std::out_of_range);
  // The lowest tick count has no positive counterpart, so negating it counts as overflow.
  EXPECT_THROW(-TimeSpan(INT64_MIN), std::out_of_range);
  EXPECT_THROW(TimeSpan::FromDays(1e300), std::out_of_range);
}

}  // namespace

namespace {

TEST(TimeSpanFormat, CompositePatternsOfTheCountdowns) {
  struct Case {
    const char* composite;
    int64_t seconds;
    const char* text;
  } cases[] = {
      {"{0:mm\\:ss}", 0, "00:00"},
      {"{0:mm\\:ss}", 245, "04:05"},
      {"{0:mm\\:ss}", 3599, "59:59"},
      {"{0:hh\\:mm\\:ss}", 3845, "01:04:05"},
      {"{0:hh\\:mm\\:ss}", 86399, "23:59:59"},
      {"{0:d\\D\\ hh\\h\\:mm\\m}", 176645, "2D 01h:04m"},
      {"{0:d\\D\\ hh\\h\\:mm\\m}", 8640000, "100D 00h:00m"},
      {"left {0:%m}'s {{{0:ss}}}", 61, "left 1's {01}"},
      {"[{0,8:mm\\:ss}|{0,-6:%s}]", 65, "[   01:05|5     ]"},
      {"{0:'day 'dd' at 'h}", 90000, "day 01 at 1"},
      {"{0}", 90061, "1.01:01:01"},
      {"{0:g}|{0:G}", 3661, "1:01:01|0:01:01:01.0000000"},
      {"no items", 5, "no items"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatDuration(c.composite, TimeSpan(0, 0, 0, c.seconds)), c.text) << c.composite;
}

TEST(TimeSpanFormat, CustomPatternsShowFractionsAndNoSign) {
  const TimeSpan span = TimeSpan(1234567) + TimeSpan(0, 0, 0, 2);  // 2.1234567 s
  EXPECT_EQ(span.ToString("ss\\.fff"), "02.123");
  EXPECT_EQ(span.ToString("ss\\.FFFFFFF"), "02.1234567");
  // The escaped point is literal text and stays when FF prints nothing, unlike the point before
  // FFF in a date.
  EXPECT_EQ(TimeSpan(0, 0, 0, 2).ToString("ss\\.FF"), "02.");
  // Custom patterns leave out the sign, so a pattern for negative spans has to write its own; the
  // default form adds it.
  EXPECT_EQ((-span).ToString("\\-ss"), "-02");
  EXPECT_EQ((-span).ToString(), "-00:00:02.1234567");
  // The longest span has eight digits of days, which is also the longest run of d allowed: nine
  // throw in the next test.
  EXPECT_EQ(TimeSpan(INT64_MIN).ToString("dddddddd"), "10675199");
}

TEST(TimeSpanFormat, PatternsThatDoNotParseThrow) {
  // These cover an unescaped colon, runs of letters that are too long, an escape or quote left
  // open, an unknown letter, an index beyond the single value, unbalanced braces and a missing or
  // non-numeric width.
  for (const char* composite :
       {"{0:mm:ss}", "{0:hhh}", "{0:d\\}", "{0:'open}", "{0:x}", "{0:%}", "{0:ddddddddd}",
        "{0:ffffffff}", "{1:mm}", "{}", "{0", "0}", "{0,x:mm}", "{0,:mm}", "{0:m{m}"})
    EXPECT_THROW(FormatDuration(composite, TimeSpan(0, 0, 1, 0)), std::invalid_argument)
        << composite;
}

}  // namespace
