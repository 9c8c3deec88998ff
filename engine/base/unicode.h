#pragma once

// Character tests by Unicode general category and named block, from ICU's character data.

#include <string_view>

namespace engine {

// The general categories, in the order the platform conventions number them.
enum class UnicodeCategory {
  UppercaseLetter,
  LowercaseLetter,
  TitlecaseLetter,
  ModifierLetter,
  OtherLetter,
  NonSpacingMark,
  SpacingCombiningMark,
  EnclosingMark,
  DecimalDigitNumber,
  LetterNumber,
  OtherNumber,
  SpaceSeparator,
  LineSeparator,
  ParagraphSeparator,
  Control,
  Format,
  Surrogate,
  PrivateUse,
  ConnectorPunctuation,
  DashPunctuation,
  OpenPunctuation,
  ClosePunctuation,
  InitialQuotePunctuation,
  FinalQuotePunctuation,
  OtherPunctuation,
  MathSymbol,
  CurrencySymbol,
  ModifierSymbol,
  OtherSymbol,
  OtherNotAssigned,
};

UnicodeCategory GetUnicodeCategory(char32_t c);
bool IsLetter(char32_t c);
bool IsDecimalDigit(char32_t c);
// The separators (space, line, paragraph), tab to carriage return, U+0085 and U+00A0.
bool IsWhiteSpace(char32_t c);
// Whether the character lies in the named block ("CJK Unified Ideographs", "Basic Latin", ...;
// letter case, spaces, hyphens and underscores are ignored). An unknown name holds nothing.
bool IsInBlock(char32_t c, std::string_view blockName);

}  // namespace engine
