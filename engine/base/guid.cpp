/*
 * Turns 16 bytes into the dashed text form and back. Parse and ToString both place the dashes by
 * IsDash, so what one writes the other reads.
 */
#include "engine/base/guid.h"

#include <random>

#include "engine/base/text.h"

namespace engine {
namespace {
constexpr char kHex[] = "0123456789abcdef";
constexpr bool IsDash(size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }
}  // namespace

Guid Guid::NewGuid() {
  thread_local std::random_device source;
  std::array<uint8_t, 16> bytes;
  for (size_t i = 0; i < bytes.size(); i += 4) {
    uint32_t word = source();
    for (size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<uint8_t>(word >> (8 * k));
  }
  // Byte 6 keeps its low four bits under the digit 4, and byte 8 gets the top bits 10: 0xFF
  // becomes 0x4F and 0xBF.
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
  return Guid(bytes);
}

std::optional<Guid> Guid::Parse(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  std::array<uint8_t, 16> bytes{};
  size_t b = 0;
  for (size_t i = 0; i < text.size();) {
    if (IsDash(i)) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    // The groups have even lengths, so a pair never straddles a dash and i + 1 stays below 36.
    int hi = HexDigitValue(text[i]), lo = HexDigitValue(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[b++] = static_cast<uint8_t>(hi << 4 | lo);
    i += 2;
  }
  return Guid(bytes);
}

std::string Guid::ToString() const {
  std::string out;
  out.reserve(36);
  for (size_t b = 0; b < bytes_.size(); ++b) {
    if (IsDash(out.size())) out += '-';
    out += kHex[bytes_[b] >> 4];
    out += kHex[bytes_[b] & 0xF];
  }
  return out;
}

}  // namespace engine
