/*
 * Turns a date-time into Unix milliseconds by way of UTC ticks, and an optional date-time into
 * display text.
 */
#include "foundation/time/date_time_util.h"

namespace Tovrin {

int64_t DateTimeUtil::GetDateTimeInUnixMilliseconds(engine::DateTime dateTime) {
  int64_t ticks = dateTime.kind() == engine::DateTimeKind::Utc
                      ? dateTime.ticks()
                      : dateTime.ticks() - dateTime.UtcOffset().ticks();
  int64_t since = ticks - engine::DateTime::UnixEpochTicks;
  // Integer division truncates toward zero: -15,000 ticks give -1 with a remainder of -5,000, and
  // the step below makes that -2.
  int64_t ms = since / engine::TimeSpan::TicksPerMillisecond;
  if (since % engine::TimeSpan::TicksPerMillisecond < 0) --ms;  // floor, also before 1970
  return ms;
}

std::string DateTimeUtil::GetDateTimeString(std::optional<engine::DateTime> dateTime,
                                            std::string_view format) {
  return dateTime ? dateTime->ToString(format) : "-";
}

}  // namespace Tovrin
