/*
 * Converts bytes to Base64 text and back, three bytes to four characters. Encoding fills a string
 * sized in advance. Decoding runs a fast loop over plain groups of four and hands the rest, from
 * the first group holding anything else, to a slower loop that deals with spaces, padding and
 * errors.
 */
#include "engine/base/base64.h"

#include <array>

namespace engine {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Both markers lie above 63, the highest character value, so one comparison tells them from data.
// '=' has no entry of its own and reads as kInvalid.
constexpr uint8_t kSkip = 0xFE, kInvalid = 0xFF;

constexpr std::array<uint8_t, 256> MakeDecodeTable() {
  std::array<uint8_t, 256> t{};
  for (auto& v : t) v = kInvalid;
  for (int i = 0; i < 64; ++i)
    t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<uint8_t>(i);
  t[' '] = t['\t'] = t['\r'] = t['\n'] = kSkip;
  return t;
}
constexpr auto kDecode = MakeDecodeTable();

}  // namespace

std::string Base64Encode(std::span<const uint8_t> in) {
  // Starting with all '=' means the padding is already in place: 4 bytes give 8 characters, and
  // the tail below overwrites just the ones that carry data.
  std::string out((in.size() + 2) / 3 * 4, '=');
  size_t o = 0, i = 0;
  for (; i + 3 <= in.size(); i += 3) {
    uint32_t v = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
    out[o++] = kAlphabet[v >> 18];
    out[o++] = kAlphabet[v >> 12 & 63];
    out[o++] = kAlphabet[v >> 6 & 63];
    out[o++] = kAlphabet[v & 63];
  }
  // One or two bytes remain. The single byte 0x4D gives the values 19 and 16, so the result is
  // "TQ==".
  if (size_t rest = in.size() - i) {
    uint32_t v = uint32_t(in[i]) << 16 | (rest == 2 ? uint32_t(in[i + 1]) << 8 : 0);
    out[o++] = kAlphabet[v >> 18];
    out[o++] = kAlphabet[v >> 12 & 63];
    if (rest == 2) out[o] = kAlphabet[v >> 6 & 63];
  }
  return out;
}

std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text, bool allowSpace) {
  std::vector<uint8_t> out;
  size_t start = 0;
  // Whole quanta of plain alphabet characters, four at a time.
  out.resize(text.size() / 4 * 3);
  size_t o = 0;
  for (; start + 4 <= text.size(); start += 4) {
    uint8_t a = kDecode[static_cast<unsigned char>(text[start])];
    uint8_t b = kDecode[static_cast<unsigned char>(text[start + 1])];
    uint8_t c = kDecode[static_cast<unsigned char>(text[start + 2])];
    uint8_t d = kDecode[static_cast<unsigned char>(text[start + 3])];
    // Values up to 63 cannot combine to 64 or more, so this finds a marker in any of the four. The
    // whole group is then left to the loop below.
    if ((a | b | c | d) >= 64) break;
    uint32_t v = uint32_t(a) << 18 | uint32_t(b) << 12 | uint32_t(c) << 6 | d;
    out[o++] = static_cast<uint8_t>(v >> 16);
    out[o++] = static_cast<uint8_t>(v >> 8);
    out[o++] = static_cast<uint8_t>(v);
  }
  out.resize(o);
  text.remove_prefix(start);
  uint32_t acc = 0;
  int filled = 0, padding = 0;
  bool closed = false;  // padding ended the text
  for (char ch : text) {
    uint8_t v = kDecode[static_cast<unsigned char>(ch)];
    if (v == kSkip) {
      if (!allowSpace) return std::nullopt;
      continue;
    }
    if (closed) return std::nullopt;
    if (ch == '=') {
      // Padding only completes a quantum of two or three characters.
      if (filled < 2) return std::nullopt;
      ++padding;
      if (filled + padding == 4) {
        // Moves the bits up to where a full group would have them. For "TQ==" acc is 1232, and
        // shifted by 12 it is 0x4D0000, whose top byte is 0x4D.
        acc <<= 6 * padding;
        out.push_back(static_cast<uint8_t>(acc >> 16));
        if (padding == 1) out.push_back(static_cast<uint8_t>(acc >> 8));
        closed = true;
      }
      continue;
    }
    // '=' was dealt with above, so this refuses foreign characters and data after padding, as in
    // "TQ=A".
    if (v == kInvalid || padding > 0) return std::nullopt;
    acc = acc << 6 | v;
    if (++filled == 4) {
      out.push_back(static_cast<uint8_t>(acc >> 16));
      out.push_back(static_cast<uint8_t>(acc >> 8));
      out.push_back(static_cast<uint8_t>(acc));
      acc = 0;
      filled = 0;
    }
  }
  // A group left open, such as "TQ" or "TQ=", is an error; empty text gives an empty result.
  if (filled != 0 && !closed) return std::nullopt;
  return out;
}

}  // namespace engine
