/*
 * Translates ICU's general category of a code point into the engine's own enum and builds the
 * letter, digit and white space tests on that answer. The block test goes to ICU's block property
 * instead. Nothing is kept between calls.
 */
#include "engine/base/unicode.h"

#include <unicode/uchar.h>

#include <string>

namespace engine {

// The mapping is spelled out because the two enums are numbered differently: ICU starts with the
// unassigned category and puts enclosing marks before spacing ones, so a plain cast would give
// wrong answers.
UnicodeCategory GetUnicodeCategory(char32_t c) {
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_UPPERCASE_LETTER:
      return UnicodeCategory::UppercaseLetter;
    case U_LOWERCASE_LETTER:
      return UnicodeCategory::LowercaseLetter;
    case U_TITLECASE_LETTER:
      return UnicodeCategory::TitlecaseLetter;
    case U_MODIFIER_LETTER:
      return UnicodeCategory::ModifierLetter;
    case U_OTHER_LETTER:
      return UnicodeCategory::OtherLetter;
    case U_NON_SPACING_MARK:
      return UnicodeCategory::NonSpacingMark;
    case U_COMBINING_SPACING_MARK:
      return UnicodeCategory::SpacingCombiningMark;
    case U_ENCLOSING_MARK:
      return UnicodeCategory::EnclosingMark;
    case U_DECIMAL_DIGIT_NUMBER:
      return UnicodeCategory::DecimalDigitNumber;
    case U_LETTER_NUMBER:
      return UnicodeCategory::LetterNumber;
    case U_OTHER_NUMBER:
      return UnicodeCategory::OtherNumber;
    case U_SPACE_SEPARATOR:
      return UnicodeCategory::SpaceSeparator;
    case U_LINE_SEPARATOR:
      return UnicodeCategory::LineSeparator;
    case U_PARAGRAPH_SEPARATOR:
      return UnicodeCategory::ParagraphSeparator;
    case U_CONTROL_CHAR:
      return UnicodeCategory::Control;
    case U_FORMAT_CHAR:
      return UnicodeCategory::Format;
    case U_SURROGATE:
      return UnicodeCategory::Surrogate;
    case U_PRIVATE_USE_CHAR:
      return UnicodeCategory::PrivateUse;
    case U_CONNECTOR_PUNCTUATION:
      return UnicodeCategory::ConnectorPunctuation;
    case U_DASH_PUNCTUATION:
      return UnicodeCategory::DashPunctuation;
    case U_START_PUNCTUATION:
      return UnicodeCategory::OpenPunctuation;
    case U_END_PUNCTUATION:
      return UnicodeCategory::ClosePunctuation;
    case U_INITIAL_PUNCTUATION:
      return UnicodeCategory::InitialQuotePunctuation;
    case U_FINAL_PUNCTUATION:
      return UnicodeCategory::FinalQuotePunctuation;
    case U_OTHER_PUNCTUATION:
      return UnicodeCategory::OtherPunctuation;
    case U_MATH_SYMBOL:
      return UnicodeCategory::MathSymbol;
    case U_CURRENCY_SYMBOL:
      return UnicodeCategory::CurrencySymbol;
    case U_MODIFIER_SYMBOL:
      return UnicodeCategory::ModifierSymbol;
    case U_OTHER_SYMBOL:
      return UnicodeCategory::OtherSymbol;
    // ICU's category for unassigned code points has no case above and ends here.
    default:
      return UnicodeCategory::OtherNotAssigned;
  }
}

// Rests on the enum's order: the five letter categories come first, as 0 to 4. 'a' is 1 and
// passes, while '5' is 8 and a combining mark 5 to 7. A value inserted before OtherLetter would
// change the result.
bool IsLetter(char32_t c) { return GetUnicodeCategory(c) <= UnicodeCategory::OtherLetter; }

bool IsDecimalDigit(char32_t c) {
  return GetUnicodeCategory(c) == UnicodeCategory::DecimalDigitNumber;
}

bool IsWhiteSpace(char32_t c) {
  // Tab to carriage return and U+0085 have the category Control, so the separator test below would
  // miss them.
  if ((c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0) return true;
  UnicodeCategory k = GetUnicodeCategory(c);
  return k == UnicodeCategory::SpaceSeparator || k == UnicodeCategory::LineSeparator ||
         k == UnicodeCategory::ParagraphSeparator;
}

bool IsInBlock(char32_t c, std::string_view blockName) {
  // ICU takes a null-terminated name, which a string_view does not promise.
  std::string name(blockName);
  int32_t block = u_getPropertyValueEnum(UCHAR_BLOCK, name.c_str());
  // ICU also knows a name for "no block", and code points outside the named blocks report it;
  // without this test that name would match them.
  if (block == UCHAR_INVALID_CODE || block == UBLOCK_NO_BLOCK) return false;
  return ublock_getCode(static_cast<UChar32>(c)) == block;
}

}  // namespace engine
