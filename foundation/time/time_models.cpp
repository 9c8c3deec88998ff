/*
 * Works out which occurrence of a countdown is on or comes next at a given time, and which of two
 * ranges to prefer. Durations and periods first become milliseconds, where 0 stands for none.
 * GetRecurrence turns elapsed time into an index and GetDateRange turns an index back into dates,
 * refusing those past the count. A null range means no occurrence, and ChooseDateRange lets the
 * other range win over it, so a list of countdowns can be folded starting from null.
 */
#include "foundation/time/time_models.h"

#include <iterator>
#include <limits>
#include <stdexcept>

namespace com::tvk::common::model::util {
namespace {

// Wide enough for any product of a 64-bit count of milliseconds and a 32-bit index in ticks.
using Wide = __int128;

// Second, minute, hour, day and week: the units of both enums, which PERMANENT and NONE lack. A
// number read from the wire that names no member has none either.
constexpr int64_t kUnitMillis[] = {1000, 60'000, 3'600'000, 86'400'000, 604'800'000};

int64_t UnitAt(int index) {
  return index >= 0 && index < static_cast<int>(std::size(kUnitMillis)) ? kUnitMillis[index] : 0;
}
int64_t UnitMillis(Countdown::DurationType type) { return UnitAt(static_cast<int>(type)); }
// This enum begins with NONE, so its units sit one place later: SECONDLY is 1 and reads entry 0,
// while NONE becomes -1 and gets 0.
int64_t UnitMillis(Countdown::RecurType type) { return UnitAt(static_cast<int>(type) - 1); }

int64_t SaturatedMillis(int64_t count, int64_t unit) {
  if (count <= 0 || unit == 0) return 0;
  int64_t millis = 0;
  return __builtin_mul_overflow(count, unit, &millis) ? std::numeric_limits<int64_t>::max()
                                                      : millis;
}

// `from` moved by a number of milliseconds, or none outside the representable dates.
OptionalDate Shifted(DateTime from, Wide millis) {
  // The sum is made in the wide type and checked before narrowing, so even a saturated duration
  // cannot overflow here.
  const Wide ticks = Wide{from.ticks()} + millis * engine::TimeSpan::TicksPerMillisecond;
  if (ticks < 0 || ticks > DateTime::MaxTicks) return std::nullopt;
  return DateTime(static_cast<int64_t>(ticks), from.kind());
}

const DateTime& Required(const OptionalDate& date, const char* what) {
  if (!date) throw std::logic_error(std::string("The date range has no ") + what);
  return *date;
}

}  // namespace

int64_t MillisBetween(DateTime from, DateTime to) {
  // Differences under one millisecond, in either direction, come out as 0.
  return (to.ticks() - from.ticks()) / engine::TimeSpan::TicksPerMillisecond;
}

int64_t DateRange::GetRangeMillis() const {
  if (!start) return -1;
  return MillisBetween(*start, Required(end, "end"));
}

int64_t DateRange::GetMillisToStart(DateTime value) const {
  return MillisBetween(value, Required(start, "start"));
}

int64_t DateRange::GetMillisToEnd(DateTime value) const {
  return MillisBetween(value, Required(end, "end"));
}

int64_t Countdown::GetDurationMillis() const {
  return countdownDurationType
             ? SaturatedMillis(countdownDuration, UnitMillis(*countdownDurationType))
             : 0;
}

int64_t Countdown::GetRecurMillis() const {
  return countdownRecurType ? SaturatedMillis(countdownRecurPeriod, UnitMillis(*countdownRecurType))
                            : 0;
}

int32_t Countdown::GetRecurrence(DateTime serverTimeNow) const {
  const int64_t duration = GetDurationMillis();
  // At the very instant of the start the answer is already 0, so the elapsed time below is not
  // negative.
  if (!countdownStartDate || duration == 0 || *countdownStartDate >= serverTimeNow ||
      countdownStartDate->ticks() == 0)
    return 0;
  const int64_t elapsed = MillisBetween(*countdownStartDate, serverTimeNow);
  const int64_t recur = GetRecurMillis();
  // Index 1 after the single occurrence has ended is one that GetDateRange answers with null.
  if (recur == 0) return elapsed >= duration ? 1 : 0;
  // Adding the period less the duration makes the index step up when an occurrence ends, not when
  // the next begins. For one hour daily, 30 minutes in gives 84,600,000 / 86,400,000 = 0, and
  // exactly one hour in gives 86,400,000 / 86,400,000 = 1. A duration longer than the period can
  // make the sum negative, which counts as occurrence 0.
  const Wide index = (Wide{recur} - duration + elapsed) / recur;
  if (index < 0) return 0;
  return index > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                     : static_cast<int32_t>(index);
}

RangePtr Countdown::GetDateRange(int32_t recurrence) const {
  if (!countdownStartDate || countdownStartDate->ticks() == 0) return nullptr;
  const int64_t recur = GetRecurMillis();
  if (recur == 0 && recurrence > 0) return nullptr;
  // The count limits only a recurring countdown, and a count of 0 or less sets no limit.
  if (recur != 0 && countdownRecurCount >= 1 && recurrence >= countdownRecurCount) return nullptr;
  const OptionalDate rangeStart = Shifted(*countdownStartDate, Wide{recur} * recurrence);
  if (!rangeStart) return nullptr;
  const int64_t duration = GetDurationMillis();
  // A duration of 0, which a permanent, unset or non-positive one yields, makes the range run to
  // the greatest date-time.
  const OptionalDate rangeEnd =
      duration != 0 ? Shifted(*rangeStart, duration) : DateTime::MaxValue();
  if (!rangeEnd) return nullptr;
  return std::make_shared<DateRange>(rangeStart, rangeEnd);
}

bool Countdown::IsCountdownOngoing(DateTime serverTimeNow) const {
  // The next range may still lie ahead, so finding one is not enough: it must also hold the time.
  const RangePtr range = GetNextDateRange(serverTimeNow);
  return range && range->IsWithinRange(serverTimeNow);
}

RangePtr Countdown::GetFullDateRange() const {
  const int64_t duration = GetDurationMillis();
  const int64_t recur = GetRecurMillis();
  // This case comes before the start is required, so a missing start passes through as an open
  // side.
  if (duration == 0 || (recur != 0 && countdownRecurCount <= 0))
    return std::make_shared<DateRange>(countdownStartDate, DateTime::MaxValue());
  if (!countdownStartDate) throw std::logic_error("The countdown has a finite end but no start");
  // The last occurrence begins count - 1 periods after the first. One hour daily with a count of 3
  // ends 1 + 2 * 24 = 49 hours after the start. Without recurrence the period is 0 and the count
  // has no effect.
  const OptionalDate end =
      Shifted(*countdownStartDate, Wide{duration} + Wide{recur} * (Wide{countdownRecurCount} - 1));
  if (!end) return nullptr;
  return std::make_shared<DateRange>(countdownStartDate, end);
}

RangePtr ChooseDateRange(const RangePtr& dateRange1, const RangePtr& dateRange2,
                         DateTime serverTimeNow) {
  if (!dateRange1) return dateRange2;
  if (!dateRange2 || dateRange2 == dateRange1) return dateRange1;
  const bool holds1 = dateRange1->IsWithinRange(serverTimeNow);
  const bool holds2 = dateRange2->IsWithinRange(serverTimeNow);
  // When just one range holds the time it wins outright, and the bounds are compared only on a
  // tie.
  if (holds1 != holds2) return holds1 ? dateRange1 : dateRange2;
  const int64_t d =
      MillisBetween(Required(dateRange2->start, "start"), Required(dateRange1->start, "start"));
  // The difference is the first start minus the second, so a negative one means that the first
  // range starts earlier. Starts less than a millisecond apart count as equal and leave the choice
  // to the ends.
  if (d != 0) return d < 0 ? dateRange1 : dateRange2;
  const int64_t e =
      MillisBetween(Required(dateRange2->end, "end"), Required(dateRange1->end, "end"));
  return e < 0 ? dateRange2 : dateRange1;
}

}  // namespace com::tvk::common::model::util

namespace util = com::tvk::common::model::util;

std::span<const engine::EnumEntry> engine::EnumNames<util::Countdown::DurationType>::Get() {
  // The numbers follow the declaration order of the enumeration, so a change to that order must be
  // repeated here.
  static const EnumEntry e[] = {{0, "SECONDS"}, {1, "MINUTES"}, {2, "HOURS"},
                                {3, "DAYS"},    {4, "WEEKS"},   {5, "PERMANENT"}};
  return e;
}

std::span<const engine::EnumEntry> engine::EnumNames<util::Countdown::RecurType>::Get() {
  static const EnumEntry e[] = {{0, "NONE"},   {1, "SECONDLY"}, {2, "MINUTELY"},
                                {3, "HOURLY"}, {4, "DAILY"},    {5, "WEEKLY"}};
  return e;
}

namespace {
ENGINE_SERIAL_REGISTER(util::DateRange);
ENGINE_SERIAL_REGISTER(util::EventDateRange);
ENGINE_SERIAL_REGISTER(util::Countdown);
}  // namespace
