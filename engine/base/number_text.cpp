/*
 * Converts numbers to and from text without consulting the process locale for the parsing. The
 * formatters first let the library produce decimal digits, then place the point, exponent and
 * group separators themselves. The parsers trim white space, check the syntax character by
 * character and write the result only on success, so a failed call leaves the caller's variable as
 * it was.
 */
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
    // "-2147483648" fits 32 bits this way, while its positive twin passes this loop and fails at
    // the negation below.
    if (__builtin_mul_overflow(result, T(10), &result) ||
        __builtin_sub_overflow(result, T(c - '0'), &result))
      return false;
  }
  if (!negative && __builtin_mul_overflow(result, T(-1), &result)) return false;
  value = result;
  return true;
}

}  // namespace

std::string FormatGeneral(double value, int precision) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // Also catches negative zero, which therefore loses its sign.
  if (value == 0) return "0";
  // The value rounded to `precision` significant digits, as d.ddddde[+-]x.
  char buf[64];
  // The exponent is read after rounding, so 999999.9 at precision 6 becomes 1.00000e+06 and is
  // written "1E+06".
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
    // 0.00012 has digits "12" and exponent -4, so three zeros follow the point.
    out += "0." + std::string(-exponent - 1, '0') + digits;
  } else if (static_cast<int>(digits.size()) <= exponent + 1) {
    // Restores the zeros trimmed above: 1500 has digits "15" and exponent 3, so two are added.
    out += digits + std::string(exponent + 1 - digits.size(), '0');
  } else {
    // The exponent tells how many digits precede the point: "12345" with exponent 3 gives
    // "1234.5".
    out += digits.substr(0, exponent + 1) + '.' + digits.substr(exponent + 1);
  }
  return out;
}

std::string FormatGrouped(double value, int decimals) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  decimals = std::max(decimals, 0);
  // Enough digits beyond the kept ones to tell a half from what lies either side of it.
  char buf[512];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                       std::chars_format::fixed, decimals + 20);
  // Reached when the requested decimals do not fit the buffer.
  if (ec != std::errc()) return FormatGeneral(value, 15);
  const std::string_view text(buf, static_cast<size_t>(end - buf));
  const size_t point = text.find('.');
  std::string digits(text.substr(0, point));
  digits += text.substr(point + 1, static_cast<size_t>(decimals));
  // The first dropped digit decides. 2.675 is stored slightly below that value, so its digits run
  // 2.67499... and two decimals give "2.67".
  if (text[point + 1 + static_cast<size_t>(decimals)] >= '5') {  // a half goes away from zero
    size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    // All nines carry into a new leading digit: 999.96 with 1 decimal goes from "9999" to "10000",
    // which is written "1,000.0".
    if (i == 0)
      digits.insert(digits.begin(), '1');
    else
      ++digits[i - 1];
  }
  // Counted after rounding, as the carry may have added an integer digit.
  const size_t integerDigits = digits.size() - static_cast<size_t>(decimals);
  std::string out = value < 0 ? "-" : "";
  for (size_t i = 0; i < integerDigits; ++i) {
    // A separator goes where the number of integer digits still to come is a multiple of three.
    if (i > 0 && (integerDigits - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  if (decimals > 0) out += '.' + digits.substr(integerDigits);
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
  // Refuses a lone sign or point, and also guarantees that clean is not empty when its first
  // character is read below.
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

  // from_chars accepts a leading minus but not a plus.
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
