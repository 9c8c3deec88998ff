/*
 * Checks conversions between date-times, time spans, 64-bit tick counts and their decimal text,
 * then the Unix-millisecond and display-text helpers. Reading bad text does not throw: dates and
 * spans become tick 0, and plain numbers become the default the caller passes. The local time zone
 * is shared state, so the case that sets it also resets it.
 */
#include <gtest/gtest.h>

#include "foundation/time/date_time_util.h"
#include "foundation/time/helpers.h"

namespace {
using engine::DateTime;
using engine::DateTimeKind;
using engine::TimeSpan;
using Tovrin::DateTimeUtil;
using Tovrin::Helpers;

TEST(Helpers, TickStrings) {
  EXPECT_EQ(Helpers::DateTimeToString(DateTime()), "0");
  EXPECT_EQ(Helpers::TimeSpanToString(TimeSpan(-1)), "-1");
  // A tick is 100 nanoseconds, so one day is 86,400 times 10,000,000 ticks.
  EXPECT_EQ(Helpers::TimeSpanToString(TimeSpan(1, 0, 0, 0)), "864000000000");
  DateTime local(2024, 3, 5, 6, 7, 8, 9, DateTimeKind::Local);
  DateTime back = Helpers::StringToDateTime(Helpers::DateTimeToString(local));
  EXPECT_EQ(back, local);  // the wall clock kept
  // The text carries ticks alone, so the kind Local cannot come back.
  EXPECT_EQ(back.kind(), DateTimeKind::Unspecified);
  EXPECT_EQ(Helpers::StringToDateTime(" 638450000000000000\t").ticks(), 638450000000000000);
  EXPECT_EQ(Helpers::StringToTimeSpan("-864000000000"), TimeSpan(-1, 0, 0, 0));
  EXPECT_EQ(Helpers::LongToTimeSpan(5).ticks(), 5);
  EXPECT_EQ(Helpers::DateTimeToLong(local), local.ticks());
  EXPECT_EQ(Helpers::LongToString(-42), "-42");
}

TEST(Helpers, TextThatDoesNotParse) {
  // The long number is one above the largest 64-bit value: overflow counts as text that does not
  // parse. Blanks are accepted around a number but not inside it, as "5 5" shows.
  for (const char* text :
       {"abc", "", "12.5", "1e5", "1,000", "--5", "9223372036854775808", "5 5"}) {
    EXPECT_EQ(Helpers::StringToDateTime(text).ticks(), 0) << text;
    EXPECT_EQ(Helpers::StringToTimeSpan(text).ticks(), 0) << text;
    EXPECT_EQ(Helpers::StringToLong(text, 7), 7) << text;
  }
  EXPECT_EQ(Helpers::StringToDateTime(std::nullopt).ticks(), 0);
  EXPECT_EQ(Helpers::StringToLong(std::nullopt, 7), 7);
  EXPECT_EQ(Helpers::StringToLong("-5", 7), -5);
  EXPECT_EQ(Helpers::StringToLong("+5", 7), 5);
  // Counts that are no valid date-time read as tick 0 instead of an invalid value.
  EXPECT_EQ(Helpers::StringToDateTime("-1").ticks(), 0);
  // One tick past the last valid one reads as 0, while the last one itself, below, is kept.
  EXPECT_EQ(Helpers::StringToDateTime("3155378976000000000").ticks(), 0);
  EXPECT_EQ(Helpers::StringToDateTime("3155378975999999999"), DateTime::MaxValue());
  EXPECT_EQ(Helpers::LongToDateTime(-5).ticks(), 0);
}

TEST(DateTimeUtil, UnixMillisecondsAndOptionalText) {
  engine::TimeZone::SetLocal(engine::TimeZone::Fixed(TimeSpan(0, 8, 0, 0)));
  EXPECT_EQ(DateTimeUtil::GetDateTimeInUnixMilliseconds(
                DateTime(1970, 1, 1, 0, 0, 0, 1, DateTimeKind::Utc)),
            1);
  EXPECT_EQ(DateTimeUtil::GetDateTimeInUnixMilliseconds(
                DateTime(1970, 1, 1, 8, 0, 0, 0, DateTimeKind::Local)),
            0);
  // Without a kind the time is taken as local: 08:00 at UTC+8 is midnight UTC.
  EXPECT_EQ(DateTimeUtil::GetDateTimeInUnixMilliseconds(DateTime(1970, 1, 1, 8)), 0);
  // This lies 9,995 ticks before the epoch, or -0.9995 ms; cutting toward zero would give 0.
  EXPECT_EQ(DateTimeUtil::GetDateTimeInUnixMilliseconds(
                DateTime(1969, 12, 31, 23, 59, 59, 999, DateTimeKind::Utc).AddTicks(5)),
            -1);  // rounded down
  EXPECT_EQ(DateTimeUtil::GetDateTimeString(std::nullopt, "yyyy"), "-");
  EXPECT_EQ(DateTimeUtil::GetDateTimeString(DateTime(2024, 3, 5), "dd MMM yyyy"), "05 Mar 2024");
  engine::TimeZone::SetLocal(nullptr);
}

}  // namespace
