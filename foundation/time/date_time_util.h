#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/base/date_time.h"

namespace Tovrin {

struct DateTimeUtil {
  // Milliseconds from 1970-01-01 00:00:00 UTC to the instant, rounded down. A UTC-tagged
  // date-time is that instant; any other is a local reading.
  static int64_t GetDateTimeInUnixMilliseconds(engine::DateTime dateTime);
  // "-" for no date-time; else the date-time in the pattern (invariant culture).
  static std::string GetDateTimeString(std::optional<engine::DateTime> dateTime,
                                       std::string_view format);
};

}  // namespace Tovrin
