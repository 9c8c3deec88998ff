/*
 * Calendar and clock arithmetic on a single 64-bit tick count, where day 0 is 1 January of year 1.
 * PartsOf and DateToTicks convert between ticks and calendar fields, and the date methods are
 * built on them. Sums are checked and throw std::out_of_range, while conversions between UTC and
 * local time are clamped to the valid range. The replaceable clock and local zone are shared by
 * the whole program, each behind its own mutex.
 */
#include "engine/base/date_time.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <mutex>
#include <stdexcept>

namespace engine {
namespace {

// Each longer cycle corrects the one before: 4 years have 1461 days with the leap day, 100 years
// 36524 because the century year drops it, and 400 years 146097 because the last century year
// keeps it.
constexpr int kDaysPerYear = 365;
constexpr int kDaysPer4Years = kDaysPerYear * 4 + 1;
constexpr int kDaysPer100Years = kDaysPer4Years * 25 - 1;
constexpr int kDaysPer400Years = kDaysPer100Years * 4 + 1;
// Days before each month, indexed from 0: entry month - 1 is where the month starts and entry
// month is where it ends, so their difference is its length. The thirteenth entry closes December.
constexpr int kDaysToMonth365[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr int kDaysToMonth366[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};

const int* DaysToMonth(int year) {
  return DateTime::IsLeapYear(year) ? kDaysToMonth366 : kDaysToMonth365;
}

int64_t CheckedAdd(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_add_overflow(a, b, &r)) throw std::out_of_range("TimeSpan overflowed");
  return r;
}

// Rounds to the nearest whole tick, halves away from zero. The range test is written as a negated
// "inside", so NaN, which fails every comparison, throws as well.
int64_t ScaledTicks(double value, int64_t scale) {
  double ticks = std::round(value * static_cast<double>(scale));
  // 2^63 is exactly representable; anything at or beyond it cannot be a tick count.
  if (!(ticks > -9223372036854775808.0 && ticks < 9223372036854775808.0))
    throw std::out_of_range("TimeSpan overflowed");
  return static_cast<int64_t>(ticks);
}

// Year, month, day and day of year (0-based) of a tick count.
struct DateParts {
  int year, month, day, dayOfYear;
};

// Peels off 400, 100, 4 and 1 year cycles in turn, leaving the day within the year. Day 146096
// goes through 0, 3, 24 and 3 cycles to year 400 with 365 days left, which is 31 December.
DateParts PartsOf(int64_t ticks) {
  int n = static_cast<int>(ticks / TimeSpan::TicksPerDay);
  int y400 = n / kDaysPer400Years;
  n -= y400 * kDaysPer400Years;
  int y100 = n / kDaysPer100Years;
  // The last day of a 400-year cycle divides to 4 because that cycle is one day longer than four
  // centuries; it belongs to the fourth century, index 3.
  if (y100 == 4) y100 = 3;
  n -= y100 * kDaysPer100Years;
  int y4 = n / kDaysPer4Years;
  n -= y4 * kDaysPer4Years;
  int y1 = n / kDaysPerYear;
  // Likewise the last day of a leap year at the end of a 4-year cycle gives 4 and belongs to index
  // 3.
  if (y1 == 4) y1 = 3;
  n -= y1 * kDaysPerYear;
  int year = y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1;
  const int* days = DaysToMonth(year);
  int month = 1;
  while (n >= days[month]) ++month;
  return {year, month, n - days[month - 1] + 1, n};
}

// Counts the days of all full years before the given one, with their leap days, then the months
// and days of this year. For 1 January 1970, y is 1969 and the sum is 718685 + 492 - 19 + 4 =
// 719162 days.
int64_t DateToTicks(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12)
    throw std::out_of_range(
        "Year, Month, and Day parameters describe an un-representable DateTime.");
  const int* days = DaysToMonth(year);
  if (day < 1 || day > days[month] - days[month - 1])
    throw std::out_of_range(
        "Year, Month, and Day parameters describe an un-representable DateTime.");
  int64_t y = year - 1;
  int64_t n = y * 365 + y / 4 - y / 100 + y / 400 + days[month - 1] + day - 1;
  return n * TimeSpan::TicksPerDay;
}

// The shared objects live inside functions so that they are built on first use, even when that
// comes from another file's static initialization.
std::mutex& ClockMutex() {
  static std::mutex m;
  return m;
}
std::function<int64_t()>& Clock() {
  static std::function<int64_t()> clock;
  return clock;
}

class FixedZone final : public TimeZone {
 public:
  explicit FixedZone(TimeSpan offset) : offset_(offset) {}
  TimeSpan GetUtcOffset(int64_t) const override { return offset_; }
  TimeSpan GetUtcOffsetForLocal(int64_t) const override { return offset_; }

 private:
  TimeSpan offset_;
};

// The operating system's zone, through the C library's zone rules.
class SystemZone final : public TimeZone {
 public:
  TimeSpan GetUtcOffset(int64_t utcTicks) const override {
    int64_t seconds = (utcTicks - DateTime::UnixEpochTicks) / TimeSpan::TicksPerSecond;
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // A time the C library cannot convert is treated as having no offset.
    if (!localtime_r(&t, &tm)) return TimeSpan();
    return TimeSpan(static_cast<int64_t>(tm.tm_gmtoff) * TimeSpan::TicksPerSecond);
  }
  TimeSpan GetUtcOffsetForLocal(int64_t localTicks) const override {
    DateTime local(localTicks);
    std::tm tm{};
    // The C library counts years from 1900 and months from 0.
    tm.tm_year = local.year() - 1900;
    tm.tm_mon = local.month() - 1;
    tm.tm_mday = local.day();
    tm.tm_hour = local.hour();
    tm.tm_min = local.minute();
    tm.tm_sec = local.second();
    // Leaves it to the zone rules to decide whether daylight saving applies to this reading.
    tm.tm_isdst = -1;
    std::time_t t = mktime(&tm);
    // -1 is how mktime reports failure, but also the second before the Unix epoch. In both cases
    // the offset is found by the general method of the base class.
    if (t == static_cast<std::time_t>(-1)) return TimeZone::GetUtcOffsetForLocal(localTicks);
    // The reading is counted as if it were UTC, in whole seconds, and the true UTC time is
    // subtracted. A reading of 12:00 that stands for 10:00 UTC leaves +2 hours.
    int64_t localSeconds =
        (localTicks - localTicks % TimeSpan::TicksPerSecond - DateTime::UnixEpochTicks) /
        TimeSpan::TicksPerSecond;
    return TimeSpan((localSeconds - static_cast<int64_t>(t)) * TimeSpan::TicksPerSecond);
  }
};

std::mutex& ZoneMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<const TimeZone>& LocalZone() {
  static std::shared_ptr<const TimeZone> zone = TimeZone::System();
  return zone;
}

// Keeps a zone conversion near either end of the calendar inside the range that the DateTime
// constructor accepts.
int64_t Clamp(int64_t ticks) {
  return ticks < 0 ? 0 : ticks > DateTime::MaxTicks ? DateTime::MaxTicks : ticks;
}

}  // namespace

// Parts may be negative or exceed their usual range: 1 day and -24 hours make zero. Each product
// and each running sum is checked, so an overflow on the way throws even if a later part would
// bring the total back.
TimeSpan::TimeSpan(int64_t days, int64_t hours, int64_t minutes, int64_t seconds,
                   int64_t milliseconds) {
  int64_t total = 0;
  const int64_t parts[][2] = {{days, TicksPerDay},
                              {hours, TicksPerHour},
                              {minutes, TicksPerMinute},
                              {seconds, TicksPerSecond},
                              {milliseconds, TicksPerMillisecond}};
  for (const auto& [count, scale] : parts) {
    int64_t ticks;
    if (__builtin_mul_overflow(count, scale, &ticks))
      throw std::out_of_range("TimeSpan overflowed");
    total = CheckedAdd(total, ticks);
  }
  ticks_ = total;
}

TimeSpan TimeSpan::FromMilliseconds(double v) {
  return TimeSpan(ScaledTicks(v, TicksPerMillisecond));
}
TimeSpan TimeSpan::FromSeconds(double v) { return TimeSpan(ScaledTicks(v, TicksPerSecond)); }
TimeSpan TimeSpan::FromMinutes(double v) { return TimeSpan(ScaledTicks(v, TicksPerMinute)); }
TimeSpan TimeSpan::FromHours(double v) { return TimeSpan(ScaledTicks(v, TicksPerHour)); }
TimeSpan TimeSpan::FromDays(double v) { return TimeSpan(ScaledTicks(v, TicksPerDay)); }

TimeSpan TimeSpan::operator+(TimeSpan other) const {
  return TimeSpan(CheckedAdd(ticks_, other.ticks_));
}
TimeSpan TimeSpan::operator-(TimeSpan other) const {
  int64_t r;
  if (__builtin_sub_overflow(ticks_, other.ticks_, &r))
    throw std::out_of_range("TimeSpan overflowed");
  return TimeSpan(r);
}
TimeSpan TimeSpan::operator-() const {
  // The lowest 64-bit value has no positive counterpart, so negating it would overflow.
  if (ticks_ == std::numeric_limits<int64_t>::min()) throw std::out_of_range("TimeSpan overflowed");
  return TimeSpan(-ticks_);
}

DateTime::DateTime(int64_t ticks, DateTimeKind kind) : ticks_(ticks), kind_(kind) {
  if (!IsValidTicks(ticks))
    throw std::out_of_range(
        "Ticks must be between DateTime.MinValue.Ticks and DateTime.MaxValue.Ticks.");
}

// Fields are checked one by one and not carried over: a second of 60 throws and does not become
// the next minute. DateToTicks checks the date itself.
DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                   DateTimeKind kind)
    : kind_(kind) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
    throw std::out_of_range(
        "Hour, Minute, and Second parameters describe an un-representable DateTime.");
  if (millisecond < 0 || millisecond > 999)
    throw std::out_of_range("Millisecond must be between 0 and 999.");
  ticks_ = DateToTicks(year, month, day) + hour * TimeSpan::TicksPerHour +
           minute * TimeSpan::TicksPerMinute + second * TimeSpan::TicksPerSecond +
           millisecond * TimeSpan::TicksPerMillisecond;
}

bool DateTime::IsLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Just the month is checked here; the leap rule is applied to whatever year is given.
int DateTime::DaysInMonth(int year, int month) {
  if (month < 1 || month > 12) throw std::out_of_range("Month must be between one and twelve.");
  const int* days = DaysToMonth(year);
  return days[month] - days[month - 1];
}

// An empty function brings the system clock back, since UtcNow tests for one before calling it.
void DateTime::SetUtcClock(std::function<int64_t()> utcTicks) {
  std::lock_guard lock(ClockMutex());
  Clock() = std::move(utcTicks);
}

DateTime DateTime::UtcNow() {
  {
    // The replacement clock runs with the mutex held, so it must not call UtcNow, Now or
    // SetUtcClock itself.
    std::lock_guard lock(ClockMutex());
    if (Clock()) return DateTime(Clock()(), DateTimeKind::Utc);
  }
  auto since = std::chrono::system_clock::now().time_since_epoch();
  // A tick is 100 nanoseconds. The system clock counts from the Unix epoch, so the epoch's own
  // ticks are added below.
  int64_t ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
  return DateTime(UnixEpochTicks + ticks, DateTimeKind::Utc);
}

DateTime DateTime::Now() { return UtcNow().ToLocalTime(); }
DateTime DateTime::Today() { return Now().date(); }

int DateTime::year() const { return PartsOf(ticks_).year; }
int DateTime::month() const { return PartsOf(ticks_).month; }
int DateTime::day() const { return PartsOf(ticks_).day; }
int DateTime::dayOfYear() const { return PartsOf(ticks_).dayOfYear + 1; }
// Cuts off the time of day and keeps the kind.
DateTime DateTime::date() const { return DateTime(ticks_ - ticks_ % TimeSpan::TicksPerDay, kind_); }

DateTime DateTime::Add(TimeSpan span) const { return AddTicks(span.ticks()); }
// The other Add methods end up here, apart from AddMonths and AddYears, so this one check covers
// both 64-bit overflow and leaving the calendar range.
DateTime DateTime::AddTicks(int64_t ticks) const {
  int64_t r;
  if (__builtin_add_overflow(ticks_, ticks, &r) || !IsValidTicks(r))
    throw std::out_of_range(
        "The added or subtracted value results in an un-representable DateTime.");
  return DateTime(r, kind_);
}
DateTime DateTime::AddMilliseconds(double v) const {
  return AddTicks(ScaledTicks(v, TimeSpan::TicksPerMillisecond));
}
DateTime DateTime::AddSeconds(double v) const {
  return AddTicks(ScaledTicks(v, TimeSpan::TicksPerSecond));
}
DateTime DateTime::AddMinutes(double v) const {
  return AddTicks(ScaledTicks(v, TimeSpan::TicksPerMinute));
}
DateTime DateTime::AddHours(double v) const {
  return AddTicks(ScaledTicks(v, TimeSpan::TicksPerHour));
}
DateTime DateTime::AddDays(double v) const {
  return AddTicks(ScaledTicks(v, TimeSpan::TicksPerDay));
}

// Works on a running month number and shortens the day where the target month needs it. 31 January
// 2023 plus 1 is month number 2023 * 12 + 0 + 1 = 24277, so year 2023, month 2, and day 31 becomes
// 28. The time of day and the kind are kept.
DateTime DateTime::AddMonths(int months) const {
  if (months < -120000 || months > 120000)
    throw std::out_of_range("Months value must be between +/-120000.");
  DateParts p = PartsOf(ticks_);
  int64_t m = static_cast<int64_t>(p.year) * 12 + (p.month - 1) + months;
  // Rounds down for negative numbers too, where plain division would round toward zero; the month
  // below then stays within 1 to 12.
  int year = static_cast<int>(m >= 0 ? m / 12 : (m - 11) / 12);
  int month = static_cast<int>(m - static_cast<int64_t>(year) * 12) + 1;
  if (year < 1 || year > 9999)
    throw std::out_of_range(
        "The added or subtracted value results in an un-representable DateTime.");
  int day = std::min(p.day, DaysInMonth(year, month));
  return DateTime(DateToTicks(year, month, day) + ticks_ % TimeSpan::TicksPerDay, kind_);
}

DateTime DateTime::AddYears(int years) const {
  // This bound keeps years * 12 within what AddMonths accepts. 29 February moved to a common year
  // becomes the 28th there.
  if (years < -10000 || years > 10000)
    throw std::out_of_range("Years value must be between +/-10000.");
  return AddMonths(years * 12);
}

// Every kind other than Utc is read as local time.
DateTime DateTime::ToUniversalTime() const {
  if (kind_ == DateTimeKind::Utc) return *this;
  TimeSpan offset = TimeZone::Local()->GetUtcOffsetForLocal(ticks_);
  return DateTime(Clamp(ticks_ - offset.ticks()), DateTimeKind::Utc);
}

// Every kind other than Local is read as UTC, so the two conversions treat a value of neither kind
// differently.
DateTime DateTime::ToLocalTime() const {
  if (kind_ == DateTimeKind::Local) return *this;
  TimeSpan offset = TimeZone::Local()->GetUtcOffset(ticks_);
  return DateTime(Clamp(ticks_ + offset.ticks()), DateTimeKind::Local);
}

// Relabels the value without moving it: the ticks stay the same and no offset is applied.
DateTime DateTime::SpecifyKind(DateTime value, DateTimeKind kind) {
  value.kind_ = kind;
  return value;
}

TimeSpan DateTime::UtcOffset() const {
  if (kind_ == DateTimeKind::Utc) return TimeSpan();
  return TimeZone::Local()->GetUtcOffsetForLocal(ticks_);
}

TimeSpan TimeZone::GetUtcOffsetForLocal(int64_t localTicks) const {
  // The offset whose UTC instant maps back to this reading, found by one correction step.
  TimeSpan guess = GetUtcOffset(localTicks);
  // The first guess treats the local reading as UTC, which is wrong when the offset changes
  // between the two instants. At +2 hours, a reading of 12:00 is looked up again at 10:00 UTC.
  TimeSpan corrected = GetUtcOffset(localTicks - guess.ticks());
  return corrected;
}

// Returns a shared pointer by value, so a caller's zone stays alive when SetLocal replaces it
// meanwhile.
std::shared_ptr<const TimeZone> TimeZone::Local() {
  std::lock_guard lock(ZoneMutex());
  return LocalZone();
}

void TimeZone::SetLocal(std::shared_ptr<const TimeZone> zone) {
  std::lock_guard lock(ZoneMutex());
  // Null selects the system's zone. System takes no lock of its own, so calling it with the mutex
  // held cannot block.
  LocalZone() = zone ? std::move(zone) : System();
}

std::shared_ptr<const TimeZone> TimeZone::System() {
  static const auto zone = std::make_shared<SystemZone>();
  return zone;
}

std::shared_ptr<const TimeZone> TimeZone::Fixed(TimeSpan offset) {
  return std::make_shared<FixedZone>(offset);
}

}  // namespace engine
