#pragma once

// Matching texts against enumeration member names, as given by engine::EnumNames<T>. The name
// of a value that is no declared member is its decimal number.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/reflection.h"

namespace Tovrin {

namespace detail {
std::string EnumName(std::span<const engine::EnumEntry> names, int64_t value);
// The member named exactly (white space around ignored), or a decimal number.
std::optional<int64_t> EnumValue(std::span<const engine::EnumEntry> names, std::string_view text);
}  // namespace detail

struct EnumUtil {
  template <class T>
  static std::string NameOf(T value) {
    return detail::EnumName(engine::EnumNames<T>::Get(), static_cast<int64_t>(value));
  }
  // Throws std::invalid_argument for a text that names no member, or none.
  template <class T>
  static T ToEnum(std::optional<std::string_view> enumString) {
    if (!enumString) throw std::invalid_argument("Value cannot be null.");
    auto value = detail::EnumValue(engine::EnumNames<T>::Get(), *enumString);
    if (!value)
      throw std::invalid_argument("Requested value '" + std::string(*enumString) +
                                  "' was not found.");
    return static_cast<T>(*value);
  }
  template <class T>
  static bool EqualsEnum(std::optional<std::string_view> enumString,
                         std::initializer_list<T> checkEnums) {
    return EqualsEnum(enumString, std::span<const T>(checkEnums.begin(), checkEnums.size()));
  }
  template <class T>
  static bool EqualsEnum(std::optional<std::string_view> enumString,
                         std::span<const T> checkEnums) {
    if (!enumString) return false;
    for (T e : checkEnums)
      if (NameOf(e) == *enumString) return true;
    return false;
  }
  template <class T>
  static bool NotEqualsEnum(std::optional<std::string_view> enumString,
                            std::initializer_list<T> checkEnums) {
    return !EqualsEnum(enumString, checkEnums);
  }
  template <class T>
  static bool NotEqualsEnum(std::optional<std::string_view> enumString,
                            std::span<const T> checkEnums) {
    return !EqualsEnum(enumString, checkEnums);
  }
  template <class T>
  static bool EqualsString(T checkEnum, std::optional<std::string_view> checkString) {
    return checkString && NameOf(checkEnum) == *checkString;
  }
};

}  // namespace Tovrin
