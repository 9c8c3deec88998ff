/*
 * Reads both tick texts as 64-bit counts and sends the one event that fits the result. The base
 * class calls Work on entering and again on each update, so the texts are parsed afresh every time
 * and a changed variable is seen at the next call.
 */
#include "actions/datetime/date_time_compare_actions.h"

#include <cstdint>
#include <string>

#include "engine/base/date_time.h"
#include "foundation/time/helpers.h"

using engine::FsmString;
using Tovrin::Helpers;

ENGINE_REGISTER_ACTION(DateTimeCompare, "DateTimeCompare");
ENGINE_REGISTER_ACTION(DateTimeSameDayCompare, "DateTimeSameDayCompare");

void DateTimeCompare::Reset() {
  datetime1 = FsmString::None();
  datetime2 = FsmString::None();
  equal = lessThan = greaterThan = nullptr;
  everyFrame = false;
}

void DateTimeCompare::Work() {
  const int64_t a = Helpers::StringToLong(datetime1.Value(), 0);
  const int64_t b = Helpers::StringToLong(datetime2.Value(), 0);
  SendEvent(a == b ? equal : a < b ? lessThan : greaterThan);
}

void DateTimeSameDayCompare::Reset() {
  datetime1 = FsmString::None();
  datetime2 = FsmString::None();
  sameDate = nullptr;
  everyFrame = false;
}

void DateTimeSameDayCompare::Work() {
  const int64_t a = Helpers::StringToLong(datetime1.Value(), 0);
  const int64_t b = Helpers::StringToLong(datetime2.Value(), 0);
  // Both counts are checked before a DateTime is built from either. The message gives the first
  // bad one: a when a is out of range, otherwise b.
  if (!engine::DateTime::IsValidTicks(a) || !engine::DateTime::IsValidTicks(b)) {
    LogError("The date is out of range: tick " +
             std::to_string(engine::DateTime::IsValidTicks(a) ? b : a));
    Finish();
    return;
  }
  const bool same = engine::DateTime(a).date() == engine::DateTime(b).date();
  SendEvent(same ? sameDate : notSameDate);
}
