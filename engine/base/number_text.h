#pragma once

// Number text in the invariant culture: "." as the decimal point, "," between digit groups,
// "-" for negative values.

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// The general form with at most `precision` significant digits: trailing zeros and a bare
// decimal point dropped; the exponent form (mantissa, "E", a sign, at least two digits) when
// the decimal exponent is at least `precision` or below -4. NaN and the infinities are "NaN",
// "Infinity" and "-Infinity".
std::string FormatGeneral(double value, int precision);

// The integer with "," between groups of three digits ("#,#0": 1500 -> "1,500"); with
// emptyForZero, 0 gives "" ("#,#").
std::string FormatGrouped(int64_t value, bool emptyForZero = false);
// Fixed point with `decimals` digits after the point and grouped integer digits ("N2":
// 1234.5 -> "1,234.50"). NaN and the infinities as in FormatGeneral.
std::string FormatFixedGrouped(double value, int decimals);

// An optional sign and decimal digits, with white space (tab to carriage return, space)
// before and after. False for anything else and for a value out of range.
bool TryParseInt32(std::string_view text, int32_t& value);
bool TryParseInt64(std::string_view text, int64_t& value);
// As the integers, plus a fraction, an exponent ("e" or "E", optional sign) and "," between
// the digits of the integer part. A value beyond the float range does not parse.
bool TryParseFloat(std::string_view text, float& value);

}  // namespace engine
