#pragma once

// Byte-level codecs under the wire string form: zlib streams, Base64, and the MD5, SHA-1 and
// SHA-256 digests as lower-case hexadecimal.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Tovrin {

using Bytes = std::vector<uint8_t>;

struct CodecUtil {
  // One zlib stream (RFC 1950) at level 6. Nothing on failure, which is logged.
  static std::optional<Bytes> Compress(std::span<const uint8_t> bytes);
  static std::optional<Bytes> Compress(std::string_view text);
  // The compressed bytes as a JSON string of their Base64, quotation marks included.
  static std::optional<std::string> CompressAsString(std::span<const uint8_t> bytes);
  static std::optional<std::string> CompressAsString(std::string_view text);

  // The content of one zlib stream; bytes after its end are not read. Nothing, with a log
  // line, for a stream that is damaged, truncated, fails its checksum or inflates beyond
  // maxDecompressedSize.
  static std::optional<Bytes> Decompress(std::span<const uint8_t> bytes);
  // The text read as a JSON string of Base64, then inflated; nothing for the JSON literal
  // null. Text that is no such string throws engine::serial::ReadError.
  static std::optional<Bytes> Decompress(std::string_view text);
  // Decompress, then UTF-8 with each invalid sequence read as U+FFFD.
  static std::optional<std::string> DecompressAsString(std::span<const uint8_t> bytes);
  static std::optional<std::string> DecompressAsString(std::string_view text);

  // The bound on inflated output, so that a small hostile stream cannot exhaust memory.
  // 16 MiB unless set.
  static size_t maxDecompressedSize();
  static void SetMaxDecompressedSize(size_t bytes);

  static std::string Md5(std::string_view text);
  static std::string Sha1(std::string_view text);
  static std::string Sha256(std::string_view text);
  static std::string ToHashString(std::span<const uint8_t> bytes);

  static std::string Base64Encode(std::string_view text);
  // Throws std::invalid_argument for text that is not Base64.
  static std::string Base64Decode(std::string_view text);
};

}  // namespace Tovrin
