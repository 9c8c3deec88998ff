/*
 * Converts date-times and durations to and from tick text, with the parsing methods all going
 * through StringToLong.
 */
#include "foundation/time/helpers.h"

#include "engine/base/number_text.h"

namespace Tovrin {

std::string Helpers::DateTimeToString(engine::DateTime dateTime) {
  return std::to_string(dateTime.ticks());
}

engine::DateTime Helpers::StringToDateTime(std::optional<std::string_view> text) {
  return LongToDateTime(StringToLong(text, 0));
}

engine::DateTime Helpers::LongToDateTime(int64_t ticks) {
  // The count is checked before the constructor sees it, so a negative or too large number becomes
  // tick 0.
  return engine::DateTime(engine::DateTime::IsValidTicks(ticks) ? ticks : 0);
}

int64_t Helpers::StringToLong(std::optional<std::string_view> s, int64_t defaultValue) {
  int64_t value;
  // The value starts uninitialised and is read only after a successful parse.
  if (s && engine::TryParseInt64(*s, value)) return value;
  return defaultValue;
}

engine::TimeSpan Helpers::StringToTimeSpan(std::optional<std::string_view> text) {
  return engine::TimeSpan(StringToLong(text, 0));
}

}  // namespace Tovrin
