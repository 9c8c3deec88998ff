#pragma once

// Calendar time on 100-nanosecond ticks since 0001-01-01 00:00:00 of the proleptic Gregorian
// calendar, with a zone tag, and durations on the same ticks. The local zone is injectable so
// that tests can pin the offset.

#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class TimeSpan {
 public:
  static constexpr int64_t TicksPerMillisecond = 10'000;
  static constexpr int64_t TicksPerSecond = 10'000'000;
  static constexpr int64_t TicksPerMinute = 600'000'000;
  static constexpr int64_t TicksPerHour = 36'000'000'000;
  static constexpr int64_t TicksPerDay = 864'000'000'000;

  constexpr TimeSpan() = default;
  constexpr explicit TimeSpan(int64_t ticks) : ticks_(ticks) {}
  // Throws std::out_of_range when the total leaves the 64-bit tick range.
  TimeSpan(int64_t days, int64_t hours, int64_t minutes, int64_t seconds, int64_t milliseconds = 0);

  static constexpr TimeSpan Zero() { return TimeSpan(); }
  // Fractions are rounded to the nearest tick; out of range throws std::out_of_range.
  static TimeSpan FromMilliseconds(double value);
  static TimeSpan FromSeconds(double value);
  static TimeSpan FromMinutes(double value);
  static TimeSpan FromHours(double value);
  static TimeSpan FromDays(double value);

  constexpr int64_t ticks() const { return ticks_; }
  constexpr int64_t days() const { return ticks_ / TicksPerDay; }
  constexpr int hours() const { return static_cast<int>(ticks_ / TicksPerHour % 24); }
  constexpr int minutes() const { return static_cast<int>(ticks_ / TicksPerMinute % 60); }
  constexpr int seconds() const { return static_cast<int>(ticks_ / TicksPerSecond % 60); }
  constexpr int milliseconds() const {
    return static_cast<int>(ticks_ / TicksPerMillisecond % 1000);
  }
  constexpr double totalDays() const { return static_cast<double>(ticks_) / TicksPerDay; }
  constexpr double totalHours() const { return static_cast<double>(ticks_) / TicksPerHour; }
  constexpr double totalMinutes() const { return static_cast<double>(ticks_) / TicksPerMinute; }
  constexpr double totalSeconds() const { return static_cast<double>(ticks_) / TicksPerSecond; }
  constexpr double totalMilliseconds() const {
    return static_cast<double>(ticks_) / TicksPerMillisecond;
  }

  // Invariant-culture text: the standard patterns "c" (also "t", "T", and the empty pattern),
  // "g" and "G", or a custom pattern of d to dddddddd, h, hh, m, mm, s, ss, f and F up to seven,
  // quoted literals, "\x" for a literal x and "%x" for a one-letter custom pattern. Every other
  // character must be quoted or escaped. The components are those of the length, without a
  // sign. Throws std::invalid_argument for a pattern that does not parse.
  std::string ToString(std::string_view format) const;
  std::string ToString() const { return ToString("c"); }

  TimeSpan operator+(TimeSpan other) const;  // throws std::out_of_range on overflow
  TimeSpan operator-(TimeSpan other) const;
  TimeSpan operator-() const;
  constexpr auto operator<=>(const TimeSpan&) const = default;

 private:
  int64_t ticks_ = 0;
};

// A duration by a composite pattern: literal text, "{{" and "}}" for braces, and items
// "{0}", "{0:pattern}" or "{0,width:pattern}" that stand for the duration in a TimeSpan
// pattern (a positive width pads on the left, a negative one on the right). So
// "{0:mm\:ss}" of 245 seconds gives "04:05". Throws std::invalid_argument for a pattern that
// does not parse or names another argument than 0.
std::string FormatDuration(std::string_view composite, TimeSpan value);

enum class DateTimeKind { Unspecified, Utc, Local };
enum class DayOfWeek { Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

class DateTime {
 public:
  static constexpr int64_t MaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999
  static constexpr int64_t UnixEpochTicks = 621'355'968'000'000'000;

  constexpr DateTime() = default;
  // Throws std::out_of_range outside 0..MaxTicks.
  explicit DateTime(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
  // Throws std::out_of_range for a date or time that does not exist.
  DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
           int millisecond = 0, DateTimeKind kind = DateTimeKind::Unspecified);

  static constexpr bool IsValidTicks(int64_t ticks) { return ticks >= 0 && ticks <= MaxTicks; }
  static bool IsLeapYear(int year);
  static int DaysInMonth(int year, int month);

  static DateTime MinValue() { return DateTime(); }
  static DateTime MaxValue() { return DateTime(MaxTicks); }
  static DateTime UtcNow();
  static DateTime Now();    // local, through the local time zone
  static DateTime Today();  // midnight of Now, local

  // Replaces the clock that UtcNow reads (UTC ticks); an empty function restores the system's.
  static void SetUtcClock(std::function<int64_t()> utcTicks);

  int64_t ticks() const { return ticks_; }
  DateTimeKind kind() const { return kind_; }
  int year() const;
  int month() const;
  int day() const;
  int hour() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerHour % 24); }
  int minute() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerMinute % 60); }
  int second() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerSecond % 60); }
  int millisecond() const {
    return static_cast<int>(ticks_ / TimeSpan::TicksPerMillisecond % 1000);
  }
  int dayOfYear() const;
  DayOfWeek dayOfWeek() const {
    return static_cast<DayOfWeek>((ticks_ / TimeSpan::TicksPerDay + 1) % 7);
  }
  DateTime date() const;
  TimeSpan timeOfDay() const { return TimeSpan(ticks_ % TimeSpan::TicksPerDay); }

  // Each keeps the zone tag and throws std::out_of_range when the result leaves the range.
  DateTime Add(TimeSpan span) const;
  DateTime AddTicks(int64_t ticks) const;
  DateTime AddMilliseconds(double value) const;
  DateTime AddSeconds(double value) const;
  DateTime AddMinutes(double value) const;
  DateTime AddHours(double value) const;
  DateTime AddDays(double value) const;
  // Keeps the day of the month, clamped to the length of the resulting month.
  DateTime AddMonths(int months) const;
  DateTime AddYears(int years) const;

  // Zone conversions; an unspecified reading counts as local for ToUniversalTime and as UTC
  // for ToLocalTime. Results are clamped to the valid range.
  DateTime ToUniversalTime() const;
  DateTime ToLocalTime() const;
  static DateTime SpecifyKind(DateTime value, DateTimeKind kind);
  // The offset from UTC of this reading: zero when tagged UTC, the local zone's otherwise.
  TimeSpan UtcOffset() const;

  // Invariant-culture formatting: the custom patterns (yyyy, MM, dd, HH, mm, ss, fff, zzz, K,
  // quoted literals, ...) and the one-letter standard patterns. Throws std::invalid_argument
  // for an unknown standard pattern.
  std::string ToString(std::string_view format) const;
  std::string ToString() const { return ToString("G"); }

  // ISO 8601: yyyy-MM-ddTHH:mm:ss, an optional fraction of 1 to 7 digits, then "Z" (a UTC
  // reading), an offset +HH, +HHmm or +HH:mm (the same instant as a local reading), or nothing
  // (an unspecified reading). Anything else, or a result out of range, gives nothing.
  static std::optional<DateTime> ParseIso8601(std::string_view text);

  DateTime operator+(TimeSpan span) const { return Add(span); }
  DateTime operator-(TimeSpan span) const { return Add(-span); }
  TimeSpan operator-(DateTime other) const { return TimeSpan(ticks_ - other.ticks_); }
  // Comparisons use the tick count alone, whatever the tags.
  bool operator==(const DateTime& other) const { return ticks_ == other.ticks_; }
  auto operator<=>(const DateTime& other) const { return ticks_ <=> other.ticks_; }

 private:
  int64_t ticks_ = 0;
  DateTimeKind kind_ = DateTimeKind::Unspecified;
};

// A time zone: the offset of local time from UTC, at a UTC instant or for a local reading.
class TimeZone {
 public:
  virtual ~TimeZone() = default;
  virtual TimeSpan GetUtcOffset(int64_t utcTicks) const = 0;
  // For a local wall-clock reading; ambiguous and skipped readings resolve as the zone likes.
  virtual TimeSpan GetUtcOffsetForLocal(int64_t localTicks) const;

  // The zone that local readings use: the system's unless replaced.
  static std::shared_ptr<const TimeZone> Local();
  // A null zone restores the system's.
  static void SetLocal(std::shared_ptr<const TimeZone> zone);
  static std::shared_ptr<const TimeZone> System();
  static std::shared_ptr<const TimeZone> Fixed(TimeSpan offset);
};

}  // namespace engine
