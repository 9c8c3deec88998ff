/*
 * Checks HashAlgorithm, which gives MD5 digests in upper-case hex, against fixed digests and
 * against CodecUtil, whose lower-case result goes through Upper first. The two agree on ASCII
 * text; beyond it HashAlgorithm narrows each UTF-16 unit to one byte before hashing.
 */
#include <gtest/gtest.h>

#include "foundation/codec/codec_util.h"
#include "foundation/codec/hash_algorithm.h"

namespace {
using Tovrin::CodecUtil;
using Tovrin::HashAlgorithm;

std::string Upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

TEST(HashAlgorithm, MatchesTheRfcVectorsInUpperCase) {
  for (const char* text :
       {"", "a", "abc", "message digest", "abcdefghijklmnopqrstuvwxyz",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
        "12345678901234567890123456789012345678901234567890123456789012345678901234567890"})
    EXPECT_EQ(HashAlgorithm::Hash(text), Upper(CodecUtil::Md5(text))) << text;
  EXPECT_EQ(HashAlgorithm::Hash(""), "D41D8CD98F00B204E9800998ECF8427E");
  // The check accepts a lower-case digest although Hash writes upper case.
  EXPECT_TRUE(HashAlgorithm::CheckHashValue("", "d41d8cd98f00b204e9800998ecf8427e"));
  EXPECT_FALSE(HashAlgorithm::CheckHashValue("a", "d41d8cd98f00b204e9800998ecf8427e"));
}

TEST(HashAlgorithm, PaddingAroundTheBlockBoundary) {
  // 55 bytes pad into one block, 56 need a second, 64 fill a block and need a second.
  const std::pair<size_t, const char*> cases[] = {
      {55, "EF1772B6DFF9A122358552954AD0DF65"},
      {56, "3B0C8AC703F828B04C6C197006D17218"},
      {64, "014842D480B571495A4A0363793F7367"},
  };
  // With the marker byte and the 8-byte length, 55 bytes make 55 + 1 + 8 = 64, exactly one block.
  for (auto [length, digest] : cases) {
    std::string text(length, 'a');
    EXPECT_EQ(HashAlgorithm::Hash(text), digest) << length;
    EXPECT_EQ(HashAlgorithm::Hash(text), Upper(CodecUtil::Md5(text))) << length;
  }
}

TEST(HashAlgorithm, TextInputKeepsTheLowByteOfEachUnit) {
  HashAlgorithm h("\xC3\xA9");  // one unit, U+00E9: the byte 0xE9
  EXPECT_EQ(h.valueAsByte(), std::vector<uint8_t>{0xE9});
  // The text itself is kept whole; the narrowing affects just the bytes that are hashed.
  EXPECT_EQ(h.value(), "\xC3\xA9");
  // U+0169 and U+0069 share their low byte.
  EXPECT_EQ(HashAlgorithm::Hash("\xC5\xA9"), HashAlgorithm::Hash("i"));
  std::vector<uint8_t> bytes = {0x61, 0x62, 0x63};
  // These bytes spell "abc", so byte input skips the narrowing and gives the digest known for that
  // text.
  EXPECT_EQ(HashAlgorithm::Hash(bytes), "900150983CD24FB0D6963F7D28E17F72");
  // A shift of 33 counts as 1: the top bit moves round to the bottom and the lowest bit moves up,
  // which gives 3.
  EXPECT_EQ(HashAlgorithm::HashHelper::RotateLeft(0x80000001u, 33), 0x00000003u);
  EXPECT_EQ(HashAlgorithm::HashHelper::ReverseByte(0x11223344u), 0x44332211u);
}

}  // namespace
