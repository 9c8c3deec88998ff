#pragma once

// Standard Base64 (the "+" and "/" alphabet, "=" padding, no line breaks).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

std::string Base64Encode(std::span<const uint8_t> bytes);
// Nothing when the text is not Base64. Spaces, tabs and line breaks between the characters are
// passed over unless `allowSpace` is false; the padding is required.
std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text, bool allowSpace = true);

}  // namespace engine
