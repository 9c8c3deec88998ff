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

// Fixed-point with "," between groups of three integer digits and exactly `decimals` decimals,
// a half rounded away from zero: 1234.5 with 2 gives "1,234.50".
std::string FormatGrouped(double value, int decimals);

// An optional sign and decimal digits, with white space (tab to carriage return, space)
// before and after. False for anything else and for a value out of range.
bool TryParseInt32(std::string_view text, int32_t& value);
bool TryParseInt64(std::string_view text, int64_t& value);
// As the integers, plus a fraction, an exponent ("e" or "E", optional sign) and "," between
// the digits of the integer part. A value beyond the float range does not parse.
bool TryParseFloat(std::string_view text, float& value);

}  // namespace engine
