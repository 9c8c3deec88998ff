// Invariant-culture text of DateTime and TimeSpan: custom and standard patterns, composite
// patterns of a duration, and the ISO 8601 reader.

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "engine/base/date_time.h"

namespace engine {
namespace {

// Indexed by DayOfWeek, whose values start at Sunday = 0, so the order must match the enum. The
// three-letter forms are the first three characters of these entries.
constexpr const char* kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
// Indexed by month() - 1, as months count from 1 and the table from 0.
constexpr const char* kMonthNames[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};

// Every count written here is 0 or more.
void AppendPadded(std::string& out, uint64_t value, int width) {
  // The width is a minimum and nothing is cut: 5 at width 2 gives "05", while 2024 at width 3
  // stays "2024".
  std::string digits = std::to_string(value);
  // The comparison also guards the subtraction, which is unsigned and would wrap for a number
  // longer than the width.
  if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
  out += digits;
}

// Length of the run of equal characters that starts at pos. The callers pass a position inside the
// pattern, so the result is at least 1 and their loops move forward.
int RepeatCount(std::string_view format, size_t pos) {
  size_t end = pos;
  while (end < format.size() && format[end] == format[pos]) ++end;
  return static_cast<int>(end - pos);
}

// The token length picks the form. For an offset of -5 hours 30 minutes, 1 gives "-5", 2 gives
// "-05", and 3 or more gives "-05:30".
void AppendOffset(std::string& out, TimeSpan offset, int tokenLength) {
  int64_t minutes = offset.ticks() / TimeSpan::TicksPerMinute;
  // The sign is written before the split into hours and minutes. At -30 minutes the hour quotient
  // is 0 and would carry no sign.
  out += minutes < 0 ? '-' : '+';
  if (minutes < 0) minutes = -minutes;
  if (tokenLength == 1) {
    out += std::to_string(minutes / 60);
  } else {
    AppendPadded(out, minutes / 60, 2);
    if (tokenLength >= 3) {
      out += ':';
      AppendPadded(out, minutes % 60, 2);
    }
  }
}

// Being noreturn, it can end a switch branch in functions that must return a value.
[[noreturn]] void BadFormat() {
  throw std::invalid_argument("Input string was not in a correct format.");
}

// Maps a one-letter pattern to the custom pattern that DateTime::ToString then walks. The views
// point at string literals, so they stay valid after the return.
std::string_view ExpandStandard(char c) {
  switch (c) {
    case 'd':
      return "MM/dd/yyyy";
    case 'D':
      return "dddd, dd MMMM yyyy";
    case 'f':
      return "dddd, dd MMMM yyyy HH:mm";
    case 'F':
      return "dddd, dd MMMM yyyy HH:mm:ss";
    case 'g':
      return "MM/dd/yyyy HH:mm";
    case 'G':
      return "MM/dd/yyyy HH:mm:ss";
    case 'm':
    case 'M':
      return "MMMM dd";
    case 'o':
    case 'O':
      // Seven fraction digits cover the full tick resolution, and K adds the zone mark that
      // ParseIso8601 reads back as the kind.
      return "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffffK";
    case 's':
      return "yyyy'-'MM'-'dd'T'HH':'mm':'ss";
    case 't':
      return "HH:mm";
    case 'T':
      return "HH:mm:ss";
    case 'u':
      return "yyyy'-'MM'-'dd HH':'mm':'ss'Z'";
    case 'y':
    case 'Y':
      return "yyyy MMMM";
    default:
      BadFormat();
  }
}

// The parts of a duration's length; the sign is left to the patterns that show one.
struct DurationParts {
  bool negative;
  uint64_t days;
  int hours, minutes, seconds;
  int64_t fraction;  // ticks below the second
};

// Splits the magnitude and keeps the sign apart, so that no component comes out negative: -90
// seconds gives negative = true, 1 minute and 30 seconds.
DurationParts PartsOf(TimeSpan span) {
  const int64_t t = span.ticks();
  // The magnitude of the most negative count does not fit in a signed count.
  const uint64_t m = t < 0 ? uint64_t{0} - static_cast<uint64_t>(t) : static_cast<uint64_t>(t);
  const auto per = [](int64_t unit) { return static_cast<uint64_t>(unit); };
  return {t < 0,
          m / per(TimeSpan::TicksPerDay),
          static_cast<int>(m / per(TimeSpan::TicksPerHour) % 24),
          static_cast<int>(m / per(TimeSpan::TicksPerMinute) % 60),
          static_cast<int>(m / per(TimeSpan::TicksPerSecond) % 60),
          static_cast<int64_t>(m % per(TimeSpan::TicksPerSecond))};
}

// n digits of the fraction, truncated; with trimZeros the trailing zeros go.
void AppendFraction(std::string& out, int64_t fraction, int n, bool trimZeros) {
  // The fraction counts ticks and so has seven digits; each pass drops one. For n = 3, 1234567 is
  // divided four times and leaves 123.
  for (int k = n; k < 7; ++k) fraction /= 10;
  // Built apart from out, so that trimming cannot eat zeros written earlier. Padding to n restores
  // leading zeros: 500000 ticks with n = 2 becomes 5, then "05".
  std::string text;
  AppendPadded(text, fraction, n);
  if (trimZeros)
    while (!text.empty() && text.back() == '0') text.pop_back();
  out += text;
}

// One day, 2 hours, 3 minutes and 4.5 seconds gives "1.02:03:04.5000000" for 'c', "1:2:03:04.5"
// for 'g' and "1:02:03:04.5000000" for 'G'. The switch writes the days and hours, where the
// patterns differ, and the shared tail writes the rest.
std::string StandardDuration(char pattern, const DurationParts& p) {
  std::string out = p.negative ? "-" : "";
  switch (pattern) {
    case 'c':
    case 't':
    case 'T':
      if (p.days) out += std::to_string(p.days) + '.';
      AppendPadded(out, p.hours, 2);
      break;
    case 'g':
      if (p.days) out += std::to_string(p.days) + ':';
      out += std::to_string(p.hours);
      break;
    case 'G':
      out += std::to_string(p.days) + ':';
      AppendPadded(out, p.hours, 2);
      break;
    default:
      BadFormat();
  }
  out += ':';
  AppendPadded(out, p.minutes, 2);
  out += ':';
  AppendPadded(out, p.seconds, 2);
  // 'G' shows the fraction even when it is zero. The others skip it, which also keeps 'g' from
  // ending in a bare point once its zeros are trimmed.
  if (pattern == 'G' || p.fraction != 0) {
    out += '.';
    AppendFraction(out, p.fraction, 7, pattern == 'g');
  }
  return out;
}

// One custom specifier at `i`; returns the characters it used.
size_t AppendDurationToken(std::string& out, std::string_view format, size_t i,
                           const DurationParts& p) {
  const char c = format[i];
  const int n = RepeatCount(format, i);
  switch (c) {
    case 'd':
      // The run length is the minimum number of digits, so a count of days longer than the run is
      // still written whole.
      if (n > 8) BadFormat();
      AppendPadded(out, p.days, n);
      return n;
    case 'h':
    case 'm':
    case 's':
      // Unlike DateTime::ToString, which caps longer runs of these letters at two digits, a
      // duration pattern rejects them.
      if (n > 2) BadFormat();
      AppendPadded(out, c == 'h' ? p.hours : c == 'm' ? p.minutes : p.seconds, n);
      return n;
    case 'f':
    case 'F':
      if (n > 7) BadFormat();
      AppendFraction(out, p.fraction, n, c == 'F');
      return n;
    case '\'':
    case '"': {
      // Only the same quote character closes the literal, so the other kind may stand inside it.
      const size_t end = format.find(c, i + 1);
      if (end == std::string_view::npos) BadFormat();
      out.append(format.substr(i + 1, end - i - 1));
      // Counts both quote characters as well as the text between them.
      return end - i + 1;
    }
    case '\\':
      if (i + 1 >= format.size()) BadFormat();
      // In "mm\:ss" this copies the colon, which would be rejected if it stood unescaped.
      out += format[i + 1];
      return 2;
    case '%':
      // The next character alone is a specifier ("%d" is the days, not the standard "d").
      if (i + 1 >= format.size() || format[i + 1] == '%') BadFormat();
      // Uses up only the percent sign; the caller's next step reads the specifier after it.
      return 1;
    default:
      BadFormat();
  }
}

// Reads exactly count decimal digits and refuses signs and spaces. A range that runs past the end
// gives false, so callers may ask before they know the length. On false, value may hold a partial
// number.
bool Digits(std::string_view s, size_t pos, size_t count, int& value) {
  if (pos + count > s.size()) return false;
  value = 0;
  for (size_t i = 0; i < count; ++i) {
    char c = s[pos + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

}  // namespace

// Expands a one-letter pattern first, then walks the result by runs of equal letters. At 14:05,
// "h:mm tt" gives "2", ":", "05", " " and "PM", hence "2:05 PM".
std::string DateTime::ToString(std::string_view format) const {
  if (format.empty()) format = "G";
  if (format.size() == 1) format = ExpandStandard(format[0]);
  std::string out;
  const int64_t fraction = ticks_ % TimeSpan::TicksPerSecond;
  for (size_t i = 0; i < format.size();) {
    char c = format[i];
    // A run counts as one token by default. Branches that use a different number of characters
    // overwrite n before the step at the loop's end.
    int n = RepeatCount(format, i);
    switch (c) {
      case 'd':
        if (n <= 2)
          AppendPadded(out, day(), n);
        else if (n == 3)
          out.append(kDayNames[static_cast<int>(dayOfWeek())], 3);
        else
          out += kDayNames[static_cast<int>(dayOfWeek())];
        break;
      case 'M':
        if (n <= 2)
          AppendPadded(out, month(), n);
        else if (n == 3)
          out.append(kMonthNames[month() - 1], 3);
        else
          out += kMonthNames[month() - 1];
        break;
      case 'y':
        if (n <= 2)
          AppendPadded(out, year() % 100, n);
        else
          AppendPadded(out, year(), n);
        break;
      case 'h':
        // Hours 0 and 12 both show as 12 on the twelve-hour clock; 13 shows as 1.
        AppendPadded(out, hour() % 12 == 0 ? 12 : hour() % 12, std::min(n, 2));
        break;
      case 'H':
        AppendPadded(out, hour(), std::min(n, 2));
        break;
      case 'm':
        AppendPadded(out, minute(), std::min(n, 2));
        break;
      case 's':
        AppendPadded(out, second(), std::min(n, 2));
        break;
      case 't':
        if (n == 1)
          out += hour() < 12 ? 'A' : 'P';
        else
          out += hour() < 12 ? "AM" : "PM";
        break;
      case 'f':
      case 'F': {
        if (n > 7) BadFormat();
        std::string text;
        AppendFraction(text, fraction, n, c == 'F');
        // An optional fraction that trims to nothing takes its decimal point along: "ss.FFF" at
        // exactly 7 seconds gives "07", not "07.".
        if (c == 'F' && text.empty() && !out.empty() && out.back() == '.') out.pop_back();
        out += text;
        break;
      }
      case 'g':
        out += "A.D.";
        break;
      case 'z':
        AppendOffset(out, UtcOffset(), n);
        break;
      case 'K':
        // An unspecified reading writes nothing, so the text makes no claim about a zone.
        if (kind_ == DateTimeKind::Utc)
          out += 'Z';
        else if (kind_ == DateTimeKind::Local)
          AppendOffset(out, UtcOffset(), 3);
        n = 1;
        break;
      case '\'':
      case '"': {
        size_t end = format.find(c, i + 1);
        if (end == std::string_view::npos)
          throw std::invalid_argument("Cannot find a matching quote character.");
        out.append(format.substr(i + 1, end - i - 1));
        // Covers the text and both quotes, so the closing quote is not taken as the start of
        // another literal.
        n = static_cast<int>(end - i + 1);
        break;
      }
      case '\\':
        if (i + 1 >= format.size()) BadFormat();
        out += format[i + 1];
        n = 2;
        break;
      case '%':
        n = 1;
        break;
      default:
        // Unlike in duration patterns, a character without a meaning here stands for itself, such
        // as ':' or '/'.
        out += c;
        n = 1;
        break;
    }
    i += n;
  }
  return out;
}

std::string TimeSpan::ToString(std::string_view format) const {
  const DurationParts parts = PartsOf(*this);
  if (format.empty()) return StandardDuration('c', parts);
  // A single letter is a standard pattern here. "%d" has two characters and so reaches the custom
  // loop below.
  if (format.size() == 1) return StandardDuration(format[0], parts);
  std::string out;
  // Each token reports at least one character used or throws, so the loop ends.
  for (size_t i = 0; i < format.size();) i += AppendDurationToken(out, format, i, parts);
  return out;
}

// Copies literal text and swaps each item for the formatted value. An item is split at its first
// colon, then at a comma in the part before it. "{0,8:mm\:ss}" of 245 seconds formats "04:05" and
// pads it on the left with three spaces.
std::string FormatDuration(std::string_view composite, TimeSpan value) {
  constexpr int kMaxWidth = 1'000'000;
  std::string out;
  for (size_t i = 0; i < composite.size();) {
    const char c = composite[i];
    if (c == '}') {
      // A closing brace outside an item must be doubled.
      if (i + 1 >= composite.size() || composite[i + 1] != '}') BadFormat();
      out += '}';
      i += 2;
      continue;
    }
    if (c != '{') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 < composite.size() && composite[i + 1] == '{') {
      out += '{';
      i += 2;
      continue;
    }
    // The first closing brace ends the item, so a pattern cannot contain one, even quoted or
    // escaped.
    const size_t close = composite.find('}', i + 1);
    if (close == std::string_view::npos) BadFormat();
    std::string_view item = composite.substr(i + 1, close - i - 1);
    if (item.find('{') != std::string_view::npos) BadFormat();
    std::string_view pattern;
    // Split off before the comma search, so that colons and commas later in the pattern belong to
    // the pattern. Without a colon the pattern stays empty and ToString falls back to "c".
    if (const size_t colon = item.find(':'); colon != std::string_view::npos) {
      pattern = item.substr(colon + 1);
      item = item.substr(0, colon);
    }
    std::string_view width;
    const size_t comma = item.find(',');
    const bool aligned = comma != std::string_view::npos;
    if (aligned) {
      width = item.substr(comma + 1);
      item = item.substr(0, comma);
    }
    const auto trim = [](std::string_view s) {
      while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
      while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
      return s;
    };
    item = trim(item);
    // The index may be written with several zeros, as in "{00}", since these still name argument
    // 0.
    if (item.empty() || item.find_first_not_of('0') != std::string_view::npos) BadFormat();
    std::string text = value.ToString(pattern);
    if (!aligned) {
      out += text;
    } else {
      width = trim(width);
      const bool left = !width.empty() && width.front() == '-';
      if (left) width.remove_prefix(1);
      int w = 0;
      if (width.empty()) BadFormat();
      for (char d : width) {
        if (d < '0' || d > '9') BadFormat();
        w = w * 10 + (d - '0');
        // Tested after every digit, so w is below a million before each multiplication and cannot
        // overflow, however long the width text is.
        if (w >= kMaxWidth) BadFormat();
      }
      // Text already as wide as the field gets no padding and is not cut. The comparison keeps the
      // unsigned difference from wrapping.
      const size_t pad = static_cast<size_t>(w) > text.size() ? w - text.size() : 0;
      if (!left) out.append(pad, ' ');
      out += text;
      if (left) out.append(pad, ' ');
    }
    i = close + 1;
  }
  return out;
}

std::optional<DateTime> DateTime::ParseIso8601(std::string_view s) {
  int year, month, day, hour, minute, second;
  // The length test comes before the fixed positions are indexed, the last of which is 18. Only
  // the first Digits call precedes it, and that call checks its own bounds.
  if (!Digits(s, 0, 4, year) || s.size() < 19 || s[4] != '-' || !Digits(s, 5, 2, month) ||
      s[7] != '-' || !Digits(s, 8, 2, day) || s[10] != 'T' || !Digits(s, 11, 2, hour) ||
      s[13] != ':' || !Digits(s, 14, 2, minute) || s[16] != ':' || !Digits(s, 17, 2, second))
    return std::nullopt;
  size_t pos = 19;
  int64_t fraction = 0;
  if (pos < s.size() && s[pos] == '.') {
    int count = 0;
    ++pos;
    // Stops after seven digits. An eighth is then met where a zone mark is expected, and the text
    // is rejected.
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && count < 7) {
      fraction = fraction * 10 + (s[pos++] - '0');
      ++count;
    }
    if (count == 0) return std::nullopt;
    // Scales the fraction to ticks: ".5" reads as 5 with one digit, and six multiplications make
    // it 5,000,000.
    for (; count < 7; ++count) fraction *= 10;
  }
  DateTimeKind kind = DateTimeKind::Unspecified;
  int64_t offsetMinutes = 0;
  if (pos < s.size()) {
    char c = s[pos];
    if (c == 'Z' || c == 'z') {
      kind = DateTimeKind::Utc;
      ++pos;
    } else if (c == '+' || c == '-') {
      int hours, minutes = 0;
      if (!Digits(s, pos + 1, 2, hours)) return std::nullopt;
      pos += 3;
      if (pos < s.size() && s[pos] == ':') ++pos;
      if (pos < s.size()) {
        if (!Digits(s, pos, 2, minutes)) return std::nullopt;
        pos += 2;
      }
      if (hours > 14 || minutes > 59) return std::nullopt;
      // The sign covers hours and minutes together, so "-05:30" gives -330.
      offsetMinutes = (hours * 60 + minutes) * (c == '-' ? -1 : 1);
      kind = DateTimeKind::Local;
    } else {
      return std::nullopt;
    }
  }
  // Whatever is left after the zone mark makes the text invalid.
  if (pos != s.size()) return std::nullopt;
  int64_t ticks;
  // The constructor checks the calendar, so month 13 or a 30th of February throws, and the caller
  // gets an empty result instead.
  try {
    ticks = DateTime(year, month, day, hour, minute, second).ticks() + fraction;
  } catch (const std::out_of_range&) {
    return std::nullopt;
  }
  if (kind == DateTimeKind::Local) {
    // Local time is UTC plus the offset, so the offset is subtracted: 12:00 at "+05:30" is 06:30
    // UTC. ToLocalTime then turns that instant into a reading of the local zone, whose offset may
    // differ from the one in the text.
    int64_t utc = ticks - offsetMinutes * TimeSpan::TicksPerMinute;
    if (!IsValidTicks(utc)) return std::nullopt;
    return DateTime(utc, DateTimeKind::Utc).ToLocalTime();
  }
  return DateTime(ticks, kind);
}

}  // namespace engine
