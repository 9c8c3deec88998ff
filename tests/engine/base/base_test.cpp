/*
 * Checks the text helpers of the engine: Base64, GUIDs, UTF-8 and UTF-16, Unicode properties,
 * number text and URL escaping. Most tests walk a table of inputs and expected results and print
 * the failing input. The tests share no state and can run in any order. Where a helper can refuse
 * its input, the refusals are tested beside the accepted forms, so the tables mark the border
 * between the two.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <tuple>

#include "engine/base/base64.h"
#include "engine/base/guid.h"
#include "engine/base/number_text.h"
#include "engine/base/unicode.h"
#include "engine/base/utf.h"

namespace {
using namespace engine;

// Gives literal text as the byte vector that the encoder takes and the decoder returns. A view
// made from a C string ends at the first NUL, so bytes with zeros need a vector written out.
std::vector<uint8_t> B(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Base64, Rfc4648Vectors) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (auto [plain, encoded] : vectors) {
    EXPECT_EQ(Base64Encode(B(plain)), encoded);
    auto decoded = Base64Decode(encoded);
    ASSERT_TRUE(decoded) << encoded;
    EXPECT_EQ(*decoded, B(plain));
  }
  // The bits 11111011 11111111 split into the six-bit values 62, 63 and 60, which are '+', '/' and
  // '8'. This reaches the two symbols in which the URL-safe alphabet differs.
  EXPECT_EQ(Base64Encode(std::vector<uint8_t>{0xFB, 0xFF}), "+/8=");
}

TEST(Base64, RejectsMalformedText) {
  // Missing or surplus padding, data after padding, a foreign character and the URL-safe alphabet
  // are all refused rather than repaired.
  for (const char* bad : {"Zg", "Zg=", "Z===", "Zg==Zg==", "Zm9v!", "Zg=a", "QQ===", "-_8="})
    EXPECT_FALSE(Base64Decode(bad)) << bad;
  // White space is skipped by default; the false passed further down turns it into an error.
  auto spaced = Base64Decode(" Zm9v\r\nYmFy ");
  ASSERT_TRUE(spaced);
  EXPECT_EQ(*spaced, B("foobar"));
  EXPECT_FALSE(Base64Decode("Zm9v YmFy", false));
}

TEST(Guid, TextFormAndUniqueness) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    std::string text = Guid::NewGuid().ToString();
    ASSERT_EQ(text.size(), 36u);
    for (size_t k = 0; k < text.size(); ++k) {
      // Dashes at these places split the 32 digits into groups of 8, 4, 4, 4 and 12, which makes
      // 36 characters.
      if (k == 8 || k == 13 || k == 18 || k == 23)
        EXPECT_EQ(text[k], '-');
      else
        EXPECT_TRUE(std::isxdigit(text[k]) && !std::isupper(text[k])) << text;
    }
    seen.insert(text);
  }
  // A set drops duplicates, so any repeated GUID would leave fewer than 200.
  EXPECT_EQ(seen.size(), 200u);
  // Parsing takes capital digits, but the text written back is lower case.
  auto parsed = Guid::Parse("0123ABCD-4567-89ab-cdef-0123456789AB");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->ToString(), "0123abcd-4567-89ab-cdef-0123456789ab");
  // The length is right, but a digit stands where the first dash belongs.
  EXPECT_FALSE(Guid::Parse("0123abcd04567-89ab-cdef-0123456789ab"));
}

// E2 82 is one cut-off sequence and gives one mark, and the stray 80 gives one. C0 and AF give one
// each, and ED A0 80 gives three because A0 cannot follow ED: seven marks in all.
TEST(Utf, InvalidSequencesReadAsReplacementPerMaximalSubpart) {
  // Lead of a 3-byte form cut short, a stray continuation byte, an overlong form, a surrogate.
  EXPECT_EQ(
      ToValidUtf8("a\xE2\x82z\x80\xC0\xAF\xED\xA0\x80"),
      "a\xEF\xBF\xBDz\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(ToValidUtf8("ok \xE4\xB8\xAD \xF0\x9F\x98\x80"), "ok \xE4\xB8\xAD \xF0\x9F\x98\x80");
  // The replacement character is itself valid text, so finding one in a string does not prove that
  // the input was broken.
  EXPECT_TRUE(IsValidUtf8("\xEF\xBF\xBD"));
  // F5 would begin a code point above U+10FFFF.
  EXPECT_FALSE(IsValidUtf8("\xF5\x80\x80\x80"));
}

TEST(Utf, Utf16Views) {
  std::string text =
      "A\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";  // A, e acute, a CJK ideograph, an emoji
  std::u16string units = Utf8ToUtf16(text);
  // The emoji U+1F600 needs a surrogate pair: less 0x10000 it is 0xF600, whose upper ten bits 0x3D
  // and lower ten bits 0x200 give D83D and DE00. Ten bytes of UTF-8 thus become five units.
  EXPECT_EQ(units, (std::u16string{u'A', 0xE9, 0x4E2D, 0xD83D, 0xDE00}));
  EXPECT_EQ(Utf16Length(text), 5u);
  EXPECT_EQ(Utf16ToUtf8(units), text);
  // A high surrogate without its partner becomes one replacement mark, and the character after it
  // is kept.
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD800, u'x'}), "\xEF\xBF\xBDx");
}

TEST(Unicode, CategoriesWhiteSpaceAndBlocks) {
  EXPECT_EQ(GetUnicodeCategory(U'A'), UnicodeCategory::UppercaseLetter);
  EXPECT_EQ(GetUnicodeCategory(U'\u4E2D'), UnicodeCategory::OtherLetter);
  EXPECT_EQ(GetUnicodeCategory(U'\u0663'), UnicodeCategory::DecimalDigitNumber);
  EXPECT_EQ(GetUnicodeCategory(U'$'), UnicodeCategory::CurrencySymbol);
  EXPECT_EQ(GetUnicodeCategory(0x0378), UnicodeCategory::OtherNotAssigned);
  // Digits of other scripts count too, so a true result does not mean that the character lies
  // between '0' and '9'.
  EXPECT_TRUE(IsDecimalDigit(U'\u0663'));
  EXPECT_TRUE(IsLetter(U'\u00E9'));
  for (char32_t c : {U'\t', U'\v', U' ', U'\u0085', U'\u00A0', U'\u1680', U'\u2000', U'\u2028',
                     U'\u2029', U'\u202F', U'\u205F', U'\u3000'})
    EXPECT_TRUE(IsWhiteSpace(c)) << static_cast<uint32_t>(c);
  // The zero width space is a format character in Unicode, not white space.
  EXPECT_FALSE(IsWhiteSpace(U'\u200B'));
  EXPECT_TRUE(IsInBlock(U'\u4E00', "CJK Unified Ideographs"));
  // Block names match with or without their spaces. U+3400 lies in an extension block with its own
  // name, and an unknown name gives false instead of an error.
  EXPECT_TRUE(IsInBlock(U'\u9FFF', "CJKUnifiedIdeographs"));
  EXPECT_FALSE(IsInBlock(U'\u3400', "CJK Unified Ideographs"));
  EXPECT_TRUE(IsInBlock(U'z', "Basic Latin"));
  EXPECT_FALSE(IsInBlock(U'z', "No Such Block"));
}

TEST(NumberText, GeneralFormWithSevenDigits) {
  // Seven significant digits are kept, which also hides the error of 0.1f as a double. 1234567
  // still fits and stays plain, while 12345678 has eight digits and turns to an exponent. On the
  // small side 0.0001 stays plain and 0.00001 does not.
  const std::pair<double, const char*> cases[] = {
      {1.5, "1.5"},
      {3, "3"},
      {-0.25, "-0.25"},
      {0.1f, "0.1"},
      {16777216.0, "1.677722E+07"},
      {1e-5, "1E-05"},
      {0.0001, "0.0001"},
      {1234567, "1234567"},
      {12345678, "1.234568E+07"},
      {1e100, "1E+100"},
      {123.456789, "123.4568"},
      {0, "0"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
  };
  for (auto [value, text] : cases) EXPECT_EQ(FormatGeneral(value, 7), text) << value;
}

TEST(NumberText, GroupedFormWithFixedDecimals) {
  // Rounding goes by the exact binary value, not by the decimal text in the source: 9.995 is
  // stored slightly below the half and gives 9.99, whereas 0.125 is exact.
  const std::tuple<double, int, const char*> cases[] = {
      {1234.5, 2, "1,234.50"},
      {0.125, 2, "0.13"},  // an exact half goes away from zero
      {-0.125, 2, "-0.13"},
      {0.124999, 2, "0.12"},
      {2.675, 2, "2.67"},          // the double lies below the half
      {9999.999, 2, "10,000.00"},  // the carry runs through every digit
      {100, 0, "100"},
      {1e21, 2, "1,000,000,000,000,000,000,000.00"},
      {0, 2, "0.00"},
      {std::numeric_limits<double>::quiet_NaN(), 2, "NaN"},
      {125, 2, "125.00"},
      {-0.001, 2, "0.00"},  // no sign on what rounds to zero
      {-98765.432, 2, "-98,765.43"},
      {9.995, 2, "9.99"},
      {99.999, 2, "100.00"},
      {1e300 * 1e10, 2, "Infinity"},
  };
  for (auto [value, decimals, text] : cases)
    EXPECT_EQ(FormatFixedGrouped(value, decimals), text) << value;
}

TEST(NumberText, ParsesInvariantNumbers) {
  int32_t i;
  EXPECT_TRUE(TryParseInt32(" -42\t", i));
  EXPECT_EQ(i, -42);
  // Both ends of the range parse, and one step beyond is refused instead of wrapping round.
  EXPECT_TRUE(TryParseInt32("+2147483647", i));
  EXPECT_TRUE(TryParseInt32("-2147483648", i));
  EXPECT_EQ(i, INT32_MIN);
  for (const char* bad : {"", "-", "2147483648", "12a", "1 2", "1.0", "++1", "1,000"})
    EXPECT_FALSE(TryParseInt32(bad, i)) << bad;
  int64_t l;
  EXPECT_TRUE(TryParseInt64("-9223372036854775808", l));
  EXPECT_FALSE(TryParseInt64("9223372036854775808", l));

  // Unlike the integers above, floats may carry group commas. 1e-50 is too small for a float and
  // reads as zero, but 1e40 in the list below is too large and is refused.
  const std::pair<const char*, float> floats[] = {
      {" 1.5 ", 1.5f}, {"-2e3", -2000.0f}, {"1,234.5", 1234.5f}, {".5", 0.5f},
      {"5.", 5.0f},    {"+1E-2", 0.01f},   {"1e-50", 0.0f},
  };
  for (auto [text, value] : floats) {
    // No row expects -1, so a parse that reports success without storing a value is caught.
    float f = -1;
    EXPECT_TRUE(TryParseFloat(text, f)) << text;
    EXPECT_EQ(f, value) << text;
  }
  float f;
  for (const char* bad : {"", ".", "e5", "1e", ",1", "1e40", "abc", "1.2.3", "Infinity"})
    EXPECT_FALSE(TryParseFloat(bad, f)) << bad;
}

}  // namespace

#include "engine/base/url.h"

namespace {

TEST(Url, ComponentEscapingKeepsOnlyTheUnreservedBytes) {
  // A space becomes %20 and a real plus becomes %2B, so the two stay distinct for a reader that
  // takes '+' as a space.
  const std::pair<const char*, const char*> cases[] = {
      {"Galaxy S23+", "Galaxy%20S23%2B"}, {"A&B/C?", "A%26B%2FC%3F"},
      {"Caf\xC3\xA9", "Caf%C3%A9"},       {"\t", "%09"},
      {"a-b_c.d~e", "a-b_c.d~e"},         {"", ""},
  };
  for (auto [plain, escaped] : cases) EXPECT_EQ(engine::EscapeUrlComponent(plain), escaped);
  // Characters kept on request stay; a byte above ASCII is escaped whatever is asked.
  EXPECT_EQ(engine::EscapeUrlComponent("(a*b) c", "()*"), "(a*b)%20c");
  EXPECT_EQ(engine::EscapeUrlComponent("\xC3\xA9", "\xC3"), "%C3%A9");
}

}  // namespace

namespace {

TEST(NumberText, GroupedIntegersPutCommasBetweenThousands) {
  // The flag matters only for zero: 1250000 prints in full with it set. INT64_MIN has no positive
  // counterpart in 64 bits, so plain negation before printing the digits would overflow.
  const struct {
    int64_t value;
    bool emptyForZero;
    const char* text;
  } integers[] = {
      {0, false, "0"},
      {0, true, ""},
      {999, false, "999"},
      {1500, false, "1,500"},
      {1250000, true, "1,250,000"},
      {-1234567, false, "-1,234,567"},
      {INT64_MIN, false, "-9,223,372,036,854,775,808"},
  };
  for (const auto& c : integers) EXPECT_EQ(engine::FormatGrouped(c.value, c.emptyForZero), c.text);
}

}  // namespace
