/*
 * Computes dates for the flow graph, which holds them as tick text, with Helpers converting at
 * both ends. Calculations that can leave the date range run inside InDateRange and write their
 * result as the last step, so an exception skips the write. The actions based on the device clock
 * share one OnEnter and differ only in Compute; the others read component fields or a tick text.
 * The minute difference stands apart: it uses the game client's server time and clamps its number.
 */
#include "actions/datetime/date_time_actions.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "foundation/time/helpers.h"
#include "online/client/game_client.h"

using engine::DateTime;
using engine::FsmInt;
using engine::FsmString;
using Tovrin::Helpers;

ENGINE_REGISTER_ACTION(GetCurrentDateTime, "GetCurrentDateTime");
ENGINE_REGISTER_ACTION(GetToday, "GetToday");
ENGINE_REGISTER_ACTION(GetDayOfMonth, "GetDayOfMonth");
ENGINE_REGISTER_ACTION(GetDayOfWeek, "GetDayOfWeek");
ENGINE_REGISTER_ACTION(GetCustomDayTime, "GetCustomDayTime");
ENGINE_REGISTER_ACTION(GetDateTimeComponent, "GetDateTimeComponent");
ENGINE_REGISTER_ACTION(ConstructTimeDuration, "ConstructTimeDuration");
ENGINE_REGISTER_ACTION(AddDateTime, "AddDateTime");
ENGINE_REGISTER_ACTION(ConvertStringTimeDifferenceIntoMinutes,
                       "ConvertStringTimeDifferenceIntoMinutes");

void DateComponentsAction::ResetComponents() {
  for (FsmInt* field : {&year, &month, &day, &hour, &minute, &second}) *field = FsmInt::None();
}

void DateComponentsAction::WriteComponents(DateTime date) {
  year.SetValue(date.year());
  month.SetValue(date.month());
  day.SetValue(date.day());
  hour.SetValue(date.hour());
  minute.SetValue(date.minute());
  second.SetValue(date.second());
}

void LocalDateAction::ResetResultAndComponents() {
  result = FsmString::None();
  alsoGetComponents = false;
  ResetComponents();
}

void LocalDateAction::OnEnter() {
  // Finishing first means the action also ends when the calculation below fails with an error
  // line.
  Finish();
  InDateRange([&] {
    // The date is computed before anything is written, so a failure leaves the result and the
    // components as they were.
    const DateTime date = Compute();
    result.SetValue(Helpers::DateTimeToString(date));
    if (alsoGetComponents) WriteComponents(date);
  });
}

DateTime GetCurrentDateTime::Compute() const {
  return DateTime::SpecifyKind(DateTime::Now(), engine::DateTimeKind::Unspecified);
}

DateTime GetToday::Compute() const {
  return DateTime::SpecifyKind(DateTime::Today(), engine::DateTimeKind::Unspecified);
}

void GetDayOfMonth::Reset() {
  dayOfTheMonth = FsmInt::None();
  ResetResultAndComponents();
}

DateTime GetDayOfMonth::Compute() const {
  // Read once, so that year and month come from the same day even if midnight passes in between.
  const DateTime today = DateTime::Today();
  // Counts from the first of the month. In April, 1 adds 0 days, 31 adds 30 and gives 1 May, and 0
  // goes back one day to 31 March. Subtracting 1.0 does the arithmetic in double, so the smallest
  // integer does not overflow.
  return DateTime(today.year(), today.month(), 1).AddDays(dayOfTheMonth.Value() - 1.0);
}

void GetDayOfWeek::Reset() {
  dayOfWeek = engine::FsmEnum::NoneOf<engine::DayOfWeek>();
  ResetResultAndComponents();
}

DateTime GetDayOfWeek::Compute() const {
  // One reading supplies both the weekday and the date; two readings around midnight could
  // disagree and shift the result by a day.
  const DateTime now = DateTime::Now();
  const int64_t weekday = static_cast<int64_t>(now.dayOfWeek());
  // Sunday is 0 and Saturday 6, so the difference is the number of days to move. On a Wednesday
  // (3), asking for Monday (1) goes back 2 days and Saturday (6) goes forward 3.
  return DateTime(now.date().ticks()).AddDays(static_cast<double>(dayOfWeek.Value() - weekday));
}

void ComponentsToTickTextAction::Reset() {
  ResetComponents();
  result = FsmString::None();
}

void GetCustomDayTime::OnEnter() {
  Finish();
  // Cleared before the attempt: for 30 February the constructor throws, the write below is skipped
  // and the empty text stays.
  result.SetValue("");
  InDateRange([&] {
    const DateTime date(year.Value(), month.Value(), day.Value(), hour.Value(), minute.Value(),
                        second.Value());
    result.SetValue(Helpers::DateTimeToString(date));
  });
}

void GetDateTimeComponent::Reset() {
  dateTime = FsmString::None();
  ResetComponents();
}

void GetDateTimeComponent::OnEnter() {
  Finish();
  WriteComponents(Helpers::StringToDateTime(dateTime.Value()));
}

void ConstructTimeDuration::OnEnter() {
  Finish();
  InDateRange([&] {
    // Starts at 1 January of the year 1. Two months and one day lead to 2 March, which is 31 + 28
    // + 1 = 60 days; four years include a leap year and make 1461 days. Each step has to stay in
    // range, so day -1 with hour 48 fails at AddDays although the total would be positive.
    const DateTime sum = DateTime()
                             .AddYears(year.Value())
                             .AddMonths(month.Value())
                             .AddDays(day.Value())
                             .AddHours(hour.Value())
                             .AddMinutes(minute.Value())
                             .AddSeconds(second.Value());
    result.SetValue(Helpers::DateTimeToString(sum));
  });
}

void AddDateTime::Reset() {
  datetime = FsmString::None();
  with = AdditionMode::WithConstant;
  ResetComponents();
  result = FsmString::None();
}

void AddDateTime::OnEnter() {
  Finish();
  InDateRange([&] {
    DateTime date = Helpers::StringToDateTime(datetime.Value());
    // Only the amount that belongs to the chosen mode is read; the other input fields have no
    // effect.
    switch (with) {
      case AdditionMode::WithConstant:
        // The order changes the result. 30 January 2023 plus one month and one day gives 28
        // February and then 1 March; adding the day first would give 31 January and then 28
        // February.
        date = date.AddYears(year.Value())
                   .AddMonths(month.Value())
                   .AddDays(day.Value())
                   .AddHours(hour.Value())
                   .AddMinutes(minute.Value())
                   .AddSeconds(second.Value());
        break;
      case AdditionMode::WithTimeSpan:
        date = date.Add(Helpers::StringToTimeSpan(timespan.Value()));
        break;
      case AdditionMode::WithMillisecond:
        date = date.AddMilliseconds(millisecond.Value());
        break;
    }
    result.SetValue(Helpers::DateTimeToString(date));
  });
}

void ConvertStringTimeDifferenceIntoMinutes::OnEnter() {
  Finish();
  const Tovrin::Common::GameClient* client = Tovrin::Common::GameClient::Current.get();
  if (!client) return;
  const DateTime date = Helpers::StringToDateTime(datetime.Value());
  // Integer division drops the fraction toward zero: 90 seconds ago gives 1, 90 seconds ahead
  // gives -1, and anything under a minute either way gives 0.
  const int64_t whole = (client->GetServerTime() - date).ticks() / engine::TimeSpan::TicksPerMinute;
  // A 32-bit count of minutes covers about 4083 years, less than the span between some valid
  // dates, so the value is limited before the narrowing cast.
  const int64_t clamped = std::clamp<int64_t>(whole, std::numeric_limits<int32_t>::min(),
                                              std::numeric_limits<int32_t>::max());
  minutes.SetValue(static_cast<int32_t>(clamped));
  // The sign is dropped in 64 bits, because the lower limit, -2147483648, has no positive
  // counterpart in 32.
  convertedTime.SetValue(std::to_string(clamped < 0 ? -clamped : clamped));
}
