#pragma once

// When something recurring is on: a date range, an event's range with its open and close marks,
// a countdown (a start, a length and a recurrence rule) and the choice of one range out of
// several countdowns. Nothing here reads a clock: every question takes the time it is asked
// for, which callers take from the server.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/base/date_time.h"
#include "engine/core/reflection.h"
#include "foundation/codec/model.h"

namespace com::tvk::common::model::util {

using engine::DateTime;
using OptionalDate = std::optional<DateTime>;

// The instants from `start` inclusive to `end` exclusive; a missing bound leaves that side open.
class DateRange : public Model {
 public:
  OptionalDate start;
  OptionalDate end;

  DateRange(OptionalDate start_, OptionalDate end_) : start(start_), end(end_) {}
  explicit DateRange(engine::serial::Blank b) : Model(b) {}

  bool IsBeforeRange(DateTime value) const { return start && value < *start; }
  bool IsAfterRange(DateTime value) const { return end && value >= *end; }
  bool IsWithinRange(DateTime value) const { return !IsBeforeRange(value) && !IsAfterRange(value); }
  // -1 without a start; throws std::logic_error for a start without an end.
  int64_t GetRangeMillis() const;
  // Negative once the bound is past; each throws std::logic_error without its bound.
  int64_t GetMillisToStart(DateTime value) const;
  int64_t GetMillisToEnd(DateTime value) const;

  static void Describe(engine::serial::TypeBuilder<DateRange>& d) {
    d.Name("com.tvk.common.model.util.DateRange")
        .Base<Model>()
        .Field("start", &DateRange::start)
        .Field("end", &DateRange::end);
  }
};

// The whole milliseconds from `from` to `to`, truncated toward zero.
int64_t MillisBetween(DateTime from, DateTime to);

// A range that is initializing from its start to `open`, open from `open` to `close` and closed
// from `close` to its end. The order of the marks is not checked: each test is on its own.
class EventDateRange : public DateRange {
 public:
  OptionalDate open;
  OptionalDate close;
  OptionalDate endVisible;  // for the readers of the model

  EventDateRange(DateTime start_, DateTime open_, DateTime close_, DateTime end_,
                 DateTime endVisible_)
      : DateRange(start_, end_), open(open_), close(close_), endVisible(endVisible_) {}
  EventDateRange(const DateRange& range, DateTime open_, DateTime close_, DateTime endVisible_)
      : DateRange(range.start, range.end), open(open_), close(close_), endVisible(endVisible_) {}
  explicit EventDateRange(engine::serial::Blank b) : DateRange(b) {}

  bool IsOngoing(DateTime value) const { return IsWithinRange(value); }
  bool IsInitializing(DateTime value) const {
    return !IsBeforeRange(value) && open && value < *open;
  }
  bool IsOpen(DateTime value) const { return open && value >= *open && close && value < *close; }
  bool IsClosed(DateTime value) const { return close && value >= *close && !IsAfterRange(value); }
  // 0 without the mark; negative once it is past.
  int64_t GetMillisToOpen(DateTime value) const { return open ? MillisBetween(value, *open) : 0; }
  int64_t GetMillisToClose(DateTime value) const {
    return close ? MillisBetween(value, *close) : 0;
  }

  static void Describe(engine::serial::TypeBuilder<EventDateRange>& d) {
    d.Name("com.tvk.common.model.util.EventDateRange")
        .Base<DateRange>()
        .Field("open", &EventDateRange::open)
        .Field("close", &EventDateRange::close)
        .Field("endVisible", &EventDateRange::endVisible);
  }
};

using RangePtr = std::shared_ptr<const DateRange>;

// Occurrence k runs from the start plus k periods for the duration. A countdown that is not
// ready (no start, or a start at tick 0, no or a permanent duration) answers neutrally; so does
// one whose occurrences leave the representable dates.
class Countdown : public Model {
 public:
  enum class DurationType { SECONDS, MINUTES, HOURS, DAYS, WEEKS, PERMANENT };
  enum class RecurType { NONE, SECONDLY, MINUTELY, HOURLY, DAILY, WEEKLY };

  // A countdown read from the wire is built with the default constructor, so a field that the
  // text lacks keeps these values (it has no blank constructor on purpose).
  OptionalDate countdownStartDate;
  std::optional<DurationType> countdownDurationType;
  int64_t countdownDuration = 0;
  std::optional<RecurType> countdownRecurType = RecurType::NONE;
  int64_t countdownRecurPeriod = 1;
  int32_t countdownRecurCount = 1;  // 0 or less: without end

  Countdown() = default;
  Countdown(DateTime startDate, DurationType durationType, int64_t duration, RecurType recurType,
            int64_t recurPeriod, int32_t recurCount)
      : countdownStartDate(startDate),
        countdownDurationType(durationType),
        countdownDuration(duration),
        countdownRecurType(recurType),
        countdownRecurPeriod(recurPeriod),
        countdownRecurCount(recurCount) {}

  // Both saturate at the largest count rather than wrap.
  int64_t GetDurationMillis() const;
  int64_t GetRecurMillis() const;
  // The index of the occurrence that is on or comes next: the first that ends after the time.
  // Occurrences past the count are given as they are; GetDateRange answers them with none.
  int32_t GetRecurrence(DateTime serverTimeNow) const;
  // Negative indexes count back before occurrence 0.
  RangePtr GetDateRange(int32_t recurrence) const;
  RangePtr GetNextDateRange(DateTime serverTimeNow) const {
    return GetDateRange(GetRecurrence(serverTimeNow));
  }
  bool IsCountdownOngoing(DateTime serverTimeNow) const;
  // From the first start to the end of the last occurrence, or to the greatest date-time when
  // there is no last one; throws std::logic_error for a finite end without a start.
  RangePtr GetFullDateRange() const;

  static void Describe(engine::serial::TypeBuilder<Countdown>& d) {
    d.Name("com.tvk.common.model.util.Countdown")
        .Base<Model>()
        .Field("countdownStartDate", &Countdown::countdownStartDate)
        .Field("countdownDurationType", &Countdown::countdownDurationType)
        .Field("countdownDuration", &Countdown::countdownDuration)
        .Field("countdownRecurType", &Countdown::countdownRecurType)
        .Field("countdownRecurPeriod", &Countdown::countdownRecurPeriod)
        .Field("countdownRecurCount", &Countdown::countdownRecurCount);
  }
};

// The one of two ranges to show: one that holds the time, then the earlier start, then the later
// end, then the first. Throws std::logic_error when a bound that it compares is missing.
RangePtr ChooseDateRange(const RangePtr& dateRange1, const RangePtr& dateRange2,
                         DateTime serverTimeNow);

// The relevant range of several countdowns (a countdown type of Countdown's family).
template <class TCountdown = Countdown>
class MultiCountdown : public Model {
  static_assert(std::is_base_of_v<Countdown, TCountdown>);

 public:
  std::vector<TCountdown> countdowns;

  MultiCountdown() = default;
  explicit MultiCountdown(engine::serial::Blank b) : Model(b) {}

  static RangePtr GetNextDateRange(const RangePtr& dateRange1, const RangePtr& dateRange2,
                                   DateTime serverTimeNow) {
    return ChooseDateRange(dateRange1, dateRange2, serverTimeNow);
  }
  RangePtr GetNextDateRange(DateTime serverTimeNow) const {
    RangePtr chosen;
    for (const TCountdown& countdown : countdowns)
      chosen = ChooseDateRange(chosen, countdown.GetNextDateRange(serverTimeNow), serverTimeNow);
    return chosen;
  }
  bool IsCountdownOngoing(DateTime serverTimeNow) const {
    const RangePtr range = GetNextDateRange(serverTimeNow);
    return range && range->IsWithinRange(serverTimeNow);
  }

  static void Describe(engine::serial::TypeBuilder<MultiCountdown>& d) {
    d.template Base<Model>().Field("countdowns", &MultiCountdown::countdowns);
  }
};

}  // namespace com::tvk::common::model::util

template <>
struct engine::EnumNames<com::tvk::common::model::util::Countdown::DurationType> {
  static std::span<const EnumEntry> Get();
};
template <>
struct engine::EnumNames<com::tvk::common::model::util::Countdown::RecurType> {
  static std::span<const EnumEntry> Get();
};
