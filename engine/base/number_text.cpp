#include "engine/base/number_text.h"

#include "engine/base/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace engine {
namespace {

template <class T>
bool ParseInteger(std::string_view text, T& value) {
  std::string_view s = TrimSpace(text);
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return false;
  // Accumulate toward the negative side, which holds one more value than the positive side.
  T result = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    if (__builtin_mul_overflow(result, T(10), &result) ||
        __builtin_sub_overflow(result, T(c - '0'), &result))
      return false;
  }
  if (!negative && __builtin_mul_overflow(result, T(-1), &result)) return false;
  value = result;
  return true;
}

}  // namespace

namespace {
// Puts "," between groups of three in the leading digits of text (after an optional sign).
std::string GroupDigits(std::string text) {
  const size_t start = (!text.empty() && text[0] == '-') ? 1 : 0;
  size_t end = text.find('.');
  if (end == std::string::npos) end = text.size();
  for (size_t at = end; at > start + 3; at -= 3) text.insert(at - 3, 1, ',');
  return text;
}
}  // namespace

std::string FormatGrouped(int64_t value, bool emptyForZero) {
  if (value == 0 && emptyForZero) return {};
  return GroupDigits(std::to_string(value));
}

std::string FormatFixedGrouped(double value, int decimals) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  decimals = std::clamp(decimals, 0, 15);
  // Digits well past the last one kept, so that a half rounds away from zero as the invariant
  // culture does, not to even as printf does.
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals + 20, std::fabs(value));
  std::string digits = buffer;
  const size_t point = digits.find('.');
  bool up = digits[point + 1 + decimals] >= '5';
  digits.resize(decimals ? point + 1 + decimals : point);
  for (size_t i = digits.size(); up && i-- > 0;) {
    if (digits[i] == '.') continue;
    if (digits[i] != '9') {
      ++digits[i];
      up = false;
    } else {
      digits[i] = '0';
    }
  }
  if (up) digits.insert(0, 1, '1');
  // A value that rounds to zero shows no sign.
  if (value < 0 && digits.find_first_not_of("0.") != std::string::npos) digits.insert(0, 1, '-');
  return GroupDigits(std::move(digits));
}

std::string FormatGeneral(double value, int precision) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0) return "0";
  // The value rounded to `precision` significant digits, as d.ddddde[+-]x.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", precision - 1, value);
  std::string_view text(buf);
  size_t e = text.find('e');
  int exponent = std::atoi(buf + e + 1);
  bool negative = text[0] == '-';
  std::string digits;
  for (char c : text.substr(0, e))
    if (c >= '0' && c <= '9') digits += c;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = negative ? "-" : "";
  if (exponent >= precision || exponent < -4) {
    out += digits[0];
    if (digits.size() > 1) out += '.' + digits.substr(1);
    out += 'E';
    out += exponent < 0 ? '-' : '+';
    int magnitude = std::abs(exponent);
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
  } else if (exponent < 0) {
    out += "0." + std::string(-exponent - 1, '0') + digits;
  } else if (static_cast<int>(digits.size()) <= exponent + 1) {
    out += digits + std::string(exponent + 1 - digits.size(), '0');
  } else {
    out += digits.substr(0, exponent + 1) + '.' + digits.substr(exponent + 1);
  }
  return out;
}

bool TryParseInt32(std::string_view text, int32_t& value) { return ParseInteger(text, value); }
bool TryParseInt64(std::string_view text, int64_t& value) { return ParseInteger(text, value); }

bool TryParseFloat(std::string_view text, float& value) {
  std::string_view s = TrimSpace(text);
  std::string clean;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) clean += s[i++];
  bool digits = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') {
      clean += s[i];
      digits = true;
    } else if (s[i] == ',' && digits) {
      continue;
    } else {
      break;
    }
  }
  if (i < s.size() && s[i] == '.') {
    clean += s[i++];
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      clean += s[i];
      digits = true;
    }
  }
  if (!digits) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    clean += s[i++];
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) clean += s[i++];
    bool exponentDigits = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      clean += s[i];
      exponentDigits = true;
    }
    if (!exponentDigits) return false;
  }
  if (i != s.size()) return false;

  const char* first = clean.data() + (clean[0] == '+' ? 1 : 0);
  const char* last = clean.data() + clean.size();
  float result = 0;
  auto [end, error] = std::from_chars(first, last, result);
  if (error == std::errc::result_out_of_range) {
    // Too small rounds to zero; too large does not parse.
    double wide = 0;
    std::from_chars(first, last, wide);
    if (std::isinf(wide) || std::fabs(wide) >= 1) return false;
    value = std::signbit(wide) ? -0.0f : 0.0f;
    return true;
  }
  if (error != std::errc() || end != last) return false;
  value = result;
  return true;
}

}  // namespace engine
