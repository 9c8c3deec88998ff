#pragma once

// MD5 (RFC 1321) written out in full: padding, block transform and round functions, with an
// upper-case hexadecimal digest. Main thread only: the shared instance takes no lock.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Tovrin {

class HashAlgorithm {
 public:
  enum class MD5InitializerConstant : uint32_t {
    A = 0x67452301,
    B = 0xEFCDAB89,
    C = 0x98BADCFE,
    D = 0x10325476,
  };

  struct Digest {
    uint32_t a = static_cast<uint32_t>(MD5InitializerConstant::A);
    uint32_t b = static_cast<uint32_t>(MD5InitializerConstant::B);
    uint32_t c = static_cast<uint32_t>(MD5InitializerConstant::C);
    uint32_t d = static_cast<uint32_t>(MD5InitializerConstant::D);
    // The four words, each with its bytes reversed, as 32 upper-case hexadecimal digits.
    std::string ToString() const;
  };

  struct HashHelper {
    static uint32_t RotateLeft(uint32_t word, int count) {
      count &= 31;
      return count == 0 ? word : (word << count) | (word >> (32 - count));
    }
    static uint32_t ReverseByte(uint32_t word) {
      return (word & 0xFF) << 24 | (word & 0xFF00) << 8 | (word >> 8 & 0xFF00) | word >> 24;
    }
  };

  // T[i] = floor(2^32 * |sin(i + 1)|).
  static const std::array<uint32_t, 64> T;

  HashAlgorithm();
  explicit HashAlgorithm(std::string_view text);
  explicit HashAlgorithm(std::span<const uint8_t> bytes);

  // The input as characters with codes 0 to 255; setting takes each UTF-16 unit of the text
  // cut to its low 8 bits and computes the digest.
  std::string value() const;
  void SetValue(std::string_view text);
  std::vector<uint8_t> valueAsByte() const { return m_byteInput; }
  void SetValueAsByte(std::span<const uint8_t> bytes);
  std::string hashValue() const { return dgFingerPrint.ToString(); }

  static HashAlgorithm& instance();
  static std::string Hash(std::string_view text);
  static std::string Hash(std::span<const uint8_t> bytes);
  // The digest compared without regard to letter case.
  static bool CheckHashValue(std::string_view text, std::string_view hash);
  static bool CheckHashValue(std::span<const uint8_t> bytes, std::string_view hash);

 private:
  void CalculateMD5Value();
  std::vector<uint8_t> CreatePaddedBuffer() const;
  void CopyBlock(const std::vector<uint8_t>& buffer, size_t block);
  void PerformTransformation(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d) const;
  static void TransF(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s,
                     uint32_t t);
  static void TransG(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s,
                     uint32_t t);
  static void TransH(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s,
                     uint32_t t);
  static void TransI(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s,
                     uint32_t t);

  std::array<uint32_t, 16> x{};
  Digest dgFingerPrint;
  std::vector<uint8_t> m_byteInput;
};

}  // namespace Tovrin
