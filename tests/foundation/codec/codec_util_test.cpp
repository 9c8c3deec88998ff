/*
 * Checks CodecUtil's digests, base64 and zlib compression against published values and round
 * trips. Compressed data comes in two forms: raw bytes, and a quoted text that equals the
 * serializer's form of those bytes. They fail in different ways, as malformed text throws while a
 * bad stream of bytes logs an error and gives an empty result. The limit on decompressed size is
 * shared by all callers, so the test that changes it sets it back.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/serial/serializer.h"
#include "foundation/codec/codec_util.h"

namespace {
using Tovrin::Bytes;
using Tovrin::CodecUtil;

TEST(CodecUtil, PublishedDigestVectors) {
  // RFC 1321 appendix A.5.
  const std::pair<const char*, const char*> md5[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // Digests are compared as lower-case hex strings.
  for (auto [text, digest] : md5) EXPECT_EQ(CodecUtil::Md5(text), digest) << text;
  // FIPS 180 examples.
  const char* two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  EXPECT_EQ(CodecUtil::Sha1(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(CodecUtil::Sha1("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // The message has 56 bytes. The padding needs at least nine more, which no longer fits in a
  // block of 64, so this covers the case of a second block.
  EXPECT_EQ(CodecUtil::Sha1(two), "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  // A million bytes are exactly 15625 blocks of 64, so the padding gets a block to itself.
  EXPECT_EQ(CodecUtil::Sha1(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
  EXPECT_EQ(CodecUtil::Sha256(""),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(CodecUtil::Sha256("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(CodecUtil::Sha256(two),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  // Each byte gives two digits and leading zeros stay: 0x0f becomes "0f".
  EXPECT_EQ(CodecUtil::ToHashString(Bytes{0x00, 0x0f, 0xa0, 0xff}), "000fa0ff");
}

TEST(CodecUtil, Base64OfText) {
  // Lengths 0 to 6 go twice through the three endings: two padding signs, one and none.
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
    EXPECT_EQ(CodecUtil::Base64Encode(plain), encoded);
    EXPECT_EQ(CodecUtil::Base64Decode(encoded), plain);
  }
  // Bytes above 0x7F have to count as unsigned: E4 B8 AD splits into the six-bit values 57, 11, 34
  // and 45, which are 5, L, i and t.
  EXPECT_EQ(CodecUtil::Base64Encode("\xE4\xB8\xAD"), "5Lit");
  // A character outside the alphabet is an error and is not skipped.
  EXPECT_THROW(CodecUtil::Base64Decode("Zm9v!"), std::invalid_argument);
}

TEST(CodecUtil, CompressGivesZlibStreamsThatRoundTrip) {
  auto empty = CodecUtil::Compress(Bytes{});
  // Fatal, because the optional is dereferenced below.
  ASSERT_TRUE(empty);
  // Header 78 9C, an empty final block, Adler-32 of nothing (1).
  EXPECT_EQ(*empty, (Bytes{0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
  auto none = CodecUtil::Decompress(*empty);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  // Split after \xBC because c is a hex digit and would otherwise become part of the escape.
  std::string text =
      "k\xC3\xBC"
      "chen " +
      std::string(3000, 'x');
  auto packed = CodecUtil::Compress(text);
  ASSERT_TRUE(packed);
  // The text has 3008 bytes, nearly all of them the same letter, so a stream this short shows that
  // it was really compressed.
  EXPECT_LT(packed->size(), 100u);
  EXPECT_EQ(CodecUtil::DecompressAsString(*packed), text);
  // Bytes after the end of the stream are not read.
  Bytes trailing = *packed;
  trailing.insert(trailing.end(), {1, 2, 3});
  EXPECT_EQ(CodecUtil::DecompressAsString(trailing), text);

  std::string wire = *CodecUtil::CompressAsString(text);
  EXPECT_EQ(wire.front(), '"');
  EXPECT_EQ(wire.back(), '"');
  EXPECT_EQ(wire, engine::serial::Serializer().ToText(*packed));
  EXPECT_EQ(CodecUtil::DecompressAsString(std::string_view(wire)), text);
  // The text "null" is valid and means no data, so it gives an empty result and does not throw.
  EXPECT_FALSE(CodecUtil::Decompress(std::string_view("null")));
  // The same content without its quotes is not a valid text and throws, unlike a bad stream in the
  // bytes form.
  EXPECT_THROW(CodecUtil::Decompress(std::string_view(wire.substr(1, wire.size() - 2))),
               engine::serial::ReadError);
  EXPECT_THROW(CodecUtil::Decompress(std::string_view("\"not base64!\"")),
               engine::serial::ReadError);
}

TEST(CodecUtil, BadStreamsLogAndGiveNothing) {
  Bytes good = *CodecUtil::Compress(std::string_view("hello hello hello"));
  // Lacks the last byte of the checksum, though the compressed data itself is complete.
  Bytes cut(good.begin(), good.end() - 1);
  Bytes badTrailer = good;
  // Spoils the checksum alone, so the data unpacks but must still be refused.
  badTrailer.back() ^= 0xFF;
  // Drops the two header bytes, which leaves bare deflate data.
  Bytes noHeader(good.begin() + 2, good.end());
  for (const Bytes& bad : {Bytes{}, cut, badTrailer, noHeader, Bytes{0x78}}) {
    // A new capture for each stream, so that the count of one applies to it alone.
    engine::LogCapture log;
    EXPECT_FALSE(CodecUtil::Decompress(bad));
    EXPECT_EQ(log.Count("Error decompressing bytes : "), 1u);
  }
}

TEST(CodecUtil, InflatedSizeIsCapped) {
  ASSERT_EQ(CodecUtil::maxDecompressedSize(), 16u << 20);
  // One MiB over the limit of 16. The packed size is far below it, so the limit must be applied to
  // what comes out.
  Bytes bomb = *CodecUtil::Compress(std::string(17u << 20, '\0'));
  EXPECT_LT(bomb.size(), 40000u);
  {
    engine::LogCapture log;
    EXPECT_FALSE(CodecUtil::Decompress(bomb));
    EXPECT_TRUE(log.Contains("Error decompressing bytes : ")) << "as every failed decompression";
  }
  // A small limit lets the edge be tested exactly: ten bytes pass and eleven do not.
  CodecUtil::SetMaxDecompressedSize(10);
  Bytes ten = *CodecUtil::Compress(std::string_view("0123456789"));
  EXPECT_EQ(CodecUtil::Decompress(ten)->size(), 10u);  // exactly at the limit
  Bytes eleven = *CodecUtil::Compress(std::string_view("0123456789A"));
  {
    engine::LogCapture log;
    EXPECT_FALSE(CodecUtil::Decompress(eleven));
  }
  // The limit outlives this test; left at 10, it would make the longer round trips in other tests
  // fail.
  CodecUtil::SetMaxDecompressedSize(16u << 20);
}

TEST(CodecUtil, DecodedTextReplacesInvalidUtf8) {
  // FF never occurs in valid UTF-8. It becomes U+FFFD, the bytes EF BF BD, while the letters
  // around it stay; the b stands in its own literal so that the escape does not take it in.
  Bytes packed =
      *CodecUtil::Compress(std::string_view("a\xFF"
                                            "b"));
  EXPECT_EQ(CodecUtil::DecompressAsString(packed),
            "a\xEF\xBF\xBD"
            "b");
}

}  // namespace
