/*
 * Looks up enumeration members in a table of entries, from value to name and from text to value,
 * with decimal numbers standing in for values that have no name.
 */
#include "foundation/util/enum_util.h"

#include <charconv>

#include "engine/base/text.h"

namespace Tovrin::detail {

std::string EnumName(std::span<const engine::EnumEntry> names, int64_t value) {
  for (const auto& e : names)
    if (e.value == value) return std::string(e.name);
  return std::to_string(value);
}

std::optional<int64_t> EnumValue(std::span<const engine::EnumEntry> names, std::string_view text) {
  text = engine::TrimSpace(text);
  if (text.empty()) return std::nullopt;
  // The first character decides: a text that starts with a sign or digit is read as a number and
  // not looked up among the names.
  if (text[0] == '-' || text[0] == '+' || (text[0] >= '0' && text[0] <= '9')) {
    int64_t value;
    // std::from_chars accepts a minus sign but no plus, so a leading plus is skipped.
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    // The whole text must be used up, so "12a" gives no value, and neither does a number beyond 64
    // bits.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
  }
  for (const auto& e : names)
    if (e.name == text) return e.value;
  return std::nullopt;
}

}  // namespace Tovrin::detail
