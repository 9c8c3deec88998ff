#pragma once

// Tick strings: a date-time or a duration as the decimal text of its count of 100-nanosecond
// ticks (since 0001-01-01 00:00:00 for a date-time), with no time zone.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/base/date_time.h"

namespace Tovrin {

struct Helpers {
  static std::string DateTimeToString(engine::DateTime dateTime);
  // The date-time of the parsed count, untagged; tick 0 when the text does not parse or the
  // count is no valid date-time.
  static engine::DateTime StringToDateTime(std::optional<std::string_view> text);
  static int64_t DateTimeToLong(engine::DateTime dateTime) { return dateTime.ticks(); }
  // Untagged; tick 0 for a count that is no valid date-time.
  static engine::DateTime LongToDateTime(int64_t ticks);
  static std::string LongToString(int64_t value) { return std::to_string(value); }
  static int64_t StringToLong(std::optional<std::string_view> s, int64_t defaultValue);
  static std::string TimeSpanToString(engine::TimeSpan span) {
    return std::to_string(span.ticks());
  }
  // Zero when the text does not parse.
  static engine::TimeSpan StringToTimeSpan(std::optional<std::string_view> text);
  static int64_t TimeSpanToLong(engine::TimeSpan span) { return span.ticks(); }
  static engine::TimeSpan LongToTimeSpan(int64_t ticks) { return engine::TimeSpan(ticks); }
};

}  // namespace Tovrin
