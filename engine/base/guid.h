#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// A 128-bit identifier; its text is 32 lower-case hexadecimal digits in groups of 8-4-4-4-12.
class Guid {
 public:
  constexpr Guid() = default;
  explicit Guid(const std::array<uint8_t, 16>& bytes) : bytes_(bytes) {}

  // A random (version 4) identifier from the operating system's random source.
  static Guid NewGuid();
  // Reads the 36-character form, in either letter case.
  static std::optional<Guid> Parse(std::string_view text);

  std::string ToString() const;
  const std::array<uint8_t, 16>& bytes() const { return bytes_; }
  bool operator==(const Guid&) const = default;

 private:
  std::array<uint8_t, 16> bytes_{};
};

}  // namespace engine
