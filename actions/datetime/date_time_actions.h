#pragma once

// Flow-graph actions that compute with dates in tick strings: the current date-time, today, a
// day of this month or of this week, a given calendar date, the components of a date, a
// duration from components, a date plus an amount, and the minutes from a date to the server
// time. The current time is the device's local clock, except for the server-time difference.
// A result that would leave the date range is an error line; the result is then unchanged.

#include <span>
#include <stdexcept>
#include <string>

#include "engine/base/date_time.h"
#include "engine/core/reflection.h"
#include "engine/flow/action.h"
#include "engine/flow/variables.h"

template <>
struct engine::EnumNames<engine::DayOfWeek> {
  static std::span<const EnumEntry> Get() {
    static const EnumEntry names[] = {{0, "Sunday"},    {1, "Monday"},   {2, "Tuesday"},
                                      {3, "Wednesday"}, {4, "Thursday"}, {5, "Friday"},
                                      {6, "Saturday"}};
    return names;
  }
};

// The six component fields that the date actions share, always in this order.
class DateComponentsAction : public engine::FsmStateAction {
 public:
  engine::FsmInt year, month, day, hour, minute, second;

 protected:
  template <class V>
  void VisitComponents(V& v) {
    v("year", year);
    v("month", month);
    v("day", day);
    v("hour", hour);
    v("minute", minute);
    v("second", second);
  }
  void ResetComponents();
  void WriteComponents(engine::DateTime date);
  // Runs work; a date that leaves the representable range becomes an error line.
  template <class F>
  void InDateRange(F work) {
    try {
      work();
    } catch (const std::out_of_range& e) {
      LogError(std::string("The date is out of range: ") + e.what());
    }
  }
};

// A date of the device's clock into `result`, and into the components when asked.
class LocalDateAction : public DateComponentsAction {
 public:
  engine::FsmString result;
  bool alsoGetComponents = false;

  // The fields of the actions without an input; those with one list it first.
  template <class V>
  void VisitFields(V& v) {
    VisitResultAndComponents(v);
  }
  void Reset() override { ResetResultAndComponents(); }
  void OnEnter() final;

 protected:
  template <class V>
  void VisitResultAndComponents(V& v) {
    v("result", result);
    v("alsoGetComponents", alsoGetComponents);
    VisitComponents(v);
  }
  void ResetResultAndComponents();
  virtual engine::DateTime Compute() const = 0;
};

class GetCurrentDateTime : public LocalDateAction {
 protected:
  engine::DateTime Compute() const override;
};

// Midnight of the device's local date.
class GetToday : public LocalDateAction {
 protected:
  engine::DateTime Compute() const override;
};

// Midnight of a day of the current month: past its end the count runs into the next month, 0
// is the last day of the previous one.
class GetDayOfMonth : public LocalDateAction {
 public:
  engine::FsmInt dayOfTheMonth;

  template <class V>
  void VisitFields(V& v) {
    v("dayOfTheMonth", dayOfTheMonth);
    VisitResultAndComponents(v);
  }
  void Reset() override;

 protected:
  engine::DateTime Compute() const override;
};

// Midnight of a weekday of the current Sunday-to-Saturday week, possibly in the past.
class GetDayOfWeek : public LocalDateAction {
 public:
  engine::FsmEnum dayOfWeek = engine::FsmEnum::NoneOf<engine::DayOfWeek>();

  template <class V>
  void VisitFields(V& v) {
    v("dayOfWeek", dayOfWeek);
    VisitResultAndComponents(v);
  }
  void Reset() override;

 protected:
  engine::DateTime Compute() const override;
};

// The components in, a tick text out.
class ComponentsToTickTextAction : public DateComponentsAction {
 public:
  engine::FsmString result;

  template <class V>
  void VisitFields(V& v) {
    VisitComponents(v);
    v("result", result);
  }
  void Reset() override;
};

// The calendar date-time of the components; an empty `result` when they name none.
class GetCustomDayTime : public ComponentsToTickTextAction {
 public:
  void OnEnter() override;
};

class GetDateTimeComponent : public DateComponentsAction {
 public:
  engine::FsmString dateTime;

  template <class V>
  void VisitFields(V& v) {
    v("dateTime", dateTime);
    VisitComponents(v);
  }
  void Reset() override;
  void OnEnter() override;
};

// The components added to tick 0 (years, then months, then the rest) as a duration, so one
// month is 31 days (January of the year 1) and one year 365 days.
class ConstructTimeDuration : public ComponentsToTickTextAction {
 public:
  void OnEnter() override;
};

// A date plus the components (years, then months, then the rest; months and years keep the
// day, clamped to the month's length), a duration, or milliseconds. Negative amounts subtract.
class AddDateTime : public DateComponentsAction {
 public:
  enum class AdditionMode { WithConstant = 0, WithTimeSpan = 1, WithMillisecond = 2 };

  engine::FsmString datetime;
  AdditionMode with = AdditionMode::WithConstant;
  engine::FsmString timespan;
  engine::FsmInt millisecond;
  engine::FsmString result;

  template <class V>
  void VisitFields(V& v) {
    v("datetime", datetime);
    v("with", with);
    VisitComponents(v);
    v("timespan", timespan);
    v("millisecond", millisecond);
    v("result", result);
  }
  void Reset() override;
  void OnEnter() override;
};

template <>
struct engine::EnumNames<AddDateTime::AdditionMode> {
  static std::span<const EnumEntry> Get() {
    static const EnumEntry names[] = {
        {0, "WithConstant"}, {1, "WithTimeSpan"}, {2, "WithMillisecond"}};
    return names;
  }
};

// The whole minutes from a date to the game client's server time (positive for a date in the
// past), clamped to 32 bits; `convertedTime` is their count without a sign. Without a game
// client nothing is written.
class ConvertStringTimeDifferenceIntoMinutes : public engine::FsmStateAction {
 public:
  engine::FsmString datetime;
  engine::FsmString convertedTime;
  engine::FsmInt minutes;

  ENGINE_FIELDS(datetime, convertedTime, minutes);
  void OnEnter() override;
};
