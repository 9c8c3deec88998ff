/*
 * Computes MD5 digests of text or bytes held in an object. Each setter replaces the stored input
 * and at once recomputes the digest, so the two stay in step. The computation pads the input to
 * whole 64-byte blocks, loads each block into the word array x and mixes it into four running
 * words. The static functions work through one shared instance, and each call overwrites its input
 * and digest.
 */
#include "foundation/codec/hash_algorithm.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "engine/base/text.h"
#include "engine/base/utf.h"

namespace Tovrin {

// One constant for each of the 64 steps, picked by step number, so the order matters as much as
// the values.
const std::array<uint32_t, 64> HashAlgorithm::T = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

std::string HashAlgorithm::Digest::ToString() const {
  // Room for four groups of eight digits and the closing zero. The reversal prints the low byte of
  // each word first: 0x67452301 comes out as "01234567". The zero padding keeps the length at 32.
  char out[33];
  std::snprintf(out, sizeof out, "%08X%08X%08X%08X", HashHelper::ReverseByte(a),
                HashHelper::ReverseByte(b), HashHelper::ReverseByte(c), HashHelper::ReverseByte(d));
  return out;
}

// The empty input has a digest too, so hashValue is valid before any setter is called.
HashAlgorithm::HashAlgorithm() { CalculateMD5Value(); }
HashAlgorithm::HashAlgorithm(std::string_view text) { SetValue(text); }
HashAlgorithm::HashAlgorithm(std::span<const uint8_t> bytes) { SetValueAsByte(bytes); }

// Bytes from 0x80 up become two bytes of UTF-8. Text whose units were cut by SetValue does not
// come back: U+20AC was stored as 0xAC and returns as U+00AC.
std::string HashAlgorithm::value() const {
  std::string out;
  for (uint8_t b : m_byteInput) engine::AppendUtf8(out, b);
  return out;
}

// U+00E9 is hashed as the single byte 0xE9, not as its two UTF-8 bytes. For text beyond ASCII the
// digest therefore generally differs from CodecUtil::Md5, which hashes the UTF-8 bytes; for ASCII
// they differ in letter case only.
void HashAlgorithm::SetValue(std::string_view text) {
  std::u16string units = engine::Utf8ToUtf16(text);
  m_byteInput.assign(units.size(), 0);
  std::transform(units.begin(), units.end(), m_byteInput.begin(),
                 [](char16_t u) { return static_cast<uint8_t>(u & 0xFF); });
  CalculateMD5Value();
}

void HashAlgorithm::SetValueAsByte(std::span<const uint8_t> bytes) {
  m_byteInput.assign(bytes.begin(), bytes.end());
  CalculateMD5Value();
}

HashAlgorithm& HashAlgorithm::instance() {
  static HashAlgorithm _instance;
  return _instance;
}

std::string HashAlgorithm::Hash(std::string_view text) {
  instance().SetValue(text);
  return instance().hashValue();
}

std::string HashAlgorithm::Hash(std::span<const uint8_t> bytes) {
  instance().SetValueAsByte(bytes);
  return instance().hashValue();
}

bool HashAlgorithm::CheckHashValue(std::string_view text, std::string_view hash) {
  return engine::EqualsIgnoreCase(Hash(text), hash);
}

bool HashAlgorithm::CheckHashValue(std::span<const uint8_t> bytes, std::string_view hash) {
  return engine::EqualsIgnoreCase(Hash(bytes), hash);
}

std::vector<uint8_t> HashAlgorithm::CreatePaddedBuffer() const {
  const uint64_t length = m_byteInput.size();
  // Pads to 448 bits modulo 512, which leaves 64 bits for the length. For 3 bytes: 448 - 24 = 424
  // bits, or 53 bytes, and 3 + 53 + 8 = 64.
  uint64_t padBits = (448 - (8 * length) % 512 + 512) % 512;
  // The marker byte needs room even when the length already fits: 56 bytes give 0 here, so a full
  // 64 bytes are added and the buffer becomes 128 bytes.
  if (padBits == 0) padBits = 512;
  std::vector<uint8_t> buffer(length + padBits / 8 + 8, 0);
  std::copy(m_byteInput.begin(), m_byteInput.end(), buffer.begin());
  buffer[length] = 0x80;
  uint64_t bits = 8 * length;
  // The input length in bits, low byte first: 3 bytes are 24 bits, stored as 0x18 and seven zeros.
  for (int i = 0; i < 8; ++i) buffer[buffer.size() - 8 + i] = static_cast<uint8_t>(bits >> (8 * i));
  return buffer;
}

// Builds 16 words with the low byte first, whatever the byte order of the machine: 61 62 63 80
// becomes 0x80636261. PerformTransformation reads x, so this must run before it for each block.
void HashAlgorithm::CopyBlock(const std::vector<uint8_t>& buffer, size_t block) {
  const uint8_t* p = buffer.data() + block * 64;
  for (size_t i = 0; i < 16; ++i)
    x[i] = uint32_t(p[4 * i]) | uint32_t(p[4 * i + 1]) << 8 | uint32_t(p[4 * i + 2]) << 16 |
           uint32_t(p[4 * i + 3]) << 24;
}

void HashAlgorithm::TransF(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t xk, int s,
                           uint32_t t) {
  // Each bit of b chooses between c (1) and d (0). The sums wrap modulo 2^32, as the algorithm
  // requires; the other three functions differ only in how they mix b, c and d.
  a = b + HashHelper::RotateLeft(a + ((b & c) | (~b & d)) + xk + t, s);
}
void HashAlgorithm::TransG(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t xk, int s,
                           uint32_t t) {
  // Here d does the choosing, between b (1) and c (0).
  a = b + HashHelper::RotateLeft(a + ((b & d) | (c & ~d)) + xk + t, s);
}
void HashAlgorithm::TransH(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t xk, int s,
                           uint32_t t) {
  a = b + HashHelper::RotateLeft(a + (b ^ c ^ d) + xk + t, s);
}
void HashAlgorithm::TransI(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t xk, int s,
                           uint32_t t) {
  a = b + HashHelper::RotateLeft(a + (c ^ (b | ~d)) + xk + t, s);
}

// The arguments carry the running digest in and out, and the rounds work on copies so that the old
// values remain for the final addition.
void HashAlgorithm::PerformTransformation(uint32_t& A, uint32_t& B, uint32_t& C,
                                          uint32_t& D) const {
  uint32_t a = A, b = B, c = C, d = D;
  // Round 1: message words in order, rotations 7, 12, 17, 22.
  for (int i = 0; i < 16; i += 4) {
    // The four variables change roles from step to step, so each new value feeds the next one.
    // After four steps the roles are back where they started, hence the stride of 4.
    TransF(a, b, c, d, x[i], 7, T[i]);
    TransF(d, a, b, c, x[i + 1], 12, T[i + 1]);
    TransF(c, d, a, b, x[i + 2], 17, T[i + 2]);
    TransF(b, c, d, a, x[i + 3], 22, T[i + 3]);
  }
  // Round 2: word (1 + 5i) mod 16, rotations 5, 9, 14, 20.
  for (int i = 16; i < 32; i += 4) {
    // Using i from 16 instead of 0 gives the same words, since 5 * 16 is a multiple of 16: i = 16
    // gives word 1, i = 17 gives word 6.
    TransG(a, b, c, d, x[(5 * i + 1) % 16], 5, T[i]);
    TransG(d, a, b, c, x[(5 * (i + 1) + 1) % 16], 9, T[i + 1]);
    TransG(c, d, a, b, x[(5 * (i + 2) + 1) % 16], 14, T[i + 2]);
    TransG(b, c, d, a, x[(5 * (i + 3) + 1) % 16], 20, T[i + 3]);
  }
  // Round 3: word (5 + 3i) mod 16, rotations 4, 11, 16, 23.
  for (int i = 32; i < 48; i += 4) {
    TransH(a, b, c, d, x[(3 * i + 5) % 16], 4, T[i]);
    TransH(d, a, b, c, x[(3 * (i + 1) + 5) % 16], 11, T[i + 1]);
    TransH(c, d, a, b, x[(3 * (i + 2) + 5) % 16], 16, T[i + 2]);
    TransH(b, c, d, a, x[(3 * (i + 3) + 5) % 16], 23, T[i + 3]);
  }
  // Round 4: word 7i mod 16, rotations 6, 10, 15, 21.
  for (int i = 48; i < 64; i += 4) {
    TransI(a, b, c, d, x[(7 * i) % 16], 6, T[i]);
    TransI(d, a, b, c, x[(7 * (i + 1)) % 16], 10, T[i + 1]);
    TransI(c, d, a, b, x[(7 * (i + 2)) % 16], 15, T[i + 2]);
    TransI(b, c, d, a, x[(7 * (i + 3)) % 16], 21, T[i + 3]);
  }
  // Adding to the old words chains the blocks, so each block's result depends on all blocks before
  // it.
  A += a;
  B += b;
  C += c;
  D += d;
}

void HashAlgorithm::CalculateMD5Value() {
  std::vector<uint8_t> buffer = CreatePaddedBuffer();
  // Starts from the initial constants every time, so nothing of an earlier input carries over. The
  // padded buffer has at least one block, and the blocks must go in order.
  Digest digest;
  for (size_t block = 0; block < buffer.size() / 64; ++block) {
    CopyBlock(buffer, block);
    PerformTransformation(digest.a, digest.b, digest.c, digest.d);
  }
  dgFingerPrint = digest;
}

}  // namespace Tovrin
