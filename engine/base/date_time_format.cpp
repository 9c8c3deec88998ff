// Invariant-culture text of DateTime: custom and standard patterns, and the ISO 8601 reader.

#include <cstdlib>
#include <stdexcept>

#include "engine/base/date_time.h"

namespace engine {
namespace {

constexpr const char* kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};

void AppendPadded(std::string& out, int64_t value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
  out += digits;
}

int RepeatCount(std::string_view format, size_t pos) {
  size_t end = pos;
  while (end < format.size() && format[end] == format[pos]) ++end;
  return static_cast<int>(end - pos);
}

void AppendOffset(std::string& out, TimeSpan offset, int tokenLength) {
  int64_t minutes = offset.ticks() / TimeSpan::TicksPerMinute;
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
      throw std::invalid_argument("Input string was not in a correct format.");
  }
}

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

std::string DateTime::ToString(std::string_view format) const {
  if (format.empty()) format = "G";
  if (format.size() == 1) format = ExpandStandard(format[0]);
  std::string out;
  const int64_t fraction = ticks_ % TimeSpan::TicksPerSecond;
  for (size_t i = 0; i < format.size();) {
    char c = format[i];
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
        if (n > 7) throw std::invalid_argument("Input string was not in a correct format.");
        int64_t digits = fraction;
        for (int k = n; k < 7; ++k) digits /= 10;
        std::string text;
        AppendPadded(text, digits, n);
        if (c == 'F') {
          while (!text.empty() && text.back() == '0') text.pop_back();
          if (text.empty() && !out.empty() && out.back() == '.') out.pop_back();
        }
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
        n = static_cast<int>(end - i + 1);
        break;
      }
      case '\\':
        if (i + 1 >= format.size())
          throw std::invalid_argument("Input string was not in a correct format.");
        out += format[i + 1];
        n = 2;
        break;
      case '%':
        n = 1;
        break;
      default:
        out += c;
        n = 1;
        break;
    }
    i += n;
  }
  return out;
}

std::optional<DateTime> DateTime::ParseIso8601(std::string_view s) {
  int year, month, day, hour, minute, second;
  if (!Digits(s, 0, 4, year) || s.size() < 19 || s[4] != '-' || !Digits(s, 5, 2, month) ||
      s[7] != '-' || !Digits(s, 8, 2, day) || s[10] != 'T' || !Digits(s, 11, 2, hour) ||
      s[13] != ':' || !Digits(s, 14, 2, minute) || s[16] != ':' || !Digits(s, 17, 2, second))
    return std::nullopt;
  size_t pos = 19;
  int64_t fraction = 0;
  if (pos < s.size() && s[pos] == '.') {
    int count = 0;
    ++pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && count < 7) {
      fraction = fraction * 10 + (s[pos++] - '0');
      ++count;
    }
    if (count == 0) return std::nullopt;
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
      offsetMinutes = (hours * 60 + minutes) * (c == '-' ? -1 : 1);
      kind = DateTimeKind::Local;
    } else {
      return std::nullopt;
    }
  }
  if (pos != s.size()) return std::nullopt;
  int64_t ticks;
  try {
    ticks = DateTime(year, month, day, hour, minute, second).ticks() + fraction;
  } catch (const std::out_of_range&) {
    return std::nullopt;
  }
  if (kind == DateTimeKind::Local) {
    int64_t utc = ticks - offsetMinutes * TimeSpan::TicksPerMinute;
    if (!IsValidTicks(utc)) return std::nullopt;
    return DateTime(utc, DateTimeKind::Utc).ToLocalTime();
  }
  return DateTime(ticks, kind);
}

}  // namespace engine
