#pragma once

// UTF-8 and UTF-16 views of text. Text is held as UTF-8 in std::string; an invalid sequence
// reads as U+FFFD, one replacement for each maximal invalid subpart.

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The code point at pos, advancing pos past it (past the invalid subpart for U+FFFD).
// pos must be below text.size().
char32_t DecodeUtf8(std::string_view text, size_t& pos);
void AppendUtf8(std::string& out, char32_t codePoint);

bool IsValidUtf8(std::string_view text);
// The text with every invalid sequence replaced by U+FFFD; valid text comes back unchanged.
std::string ToValidUtf8(std::string_view bytes);

std::u16string Utf8ToUtf16(std::string_view text);
// Lone surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// The number of UTF-16 code units of the text: characters beyond U+FFFF count two.
size_t Utf16Length(std::string_view text);

}  // namespace engine
