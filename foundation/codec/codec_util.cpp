/*
 * Turns byte spans and text into zlib streams, digests and Base64, and back again. The text
 * overloads view their input as bytes or first undo the JSON string form, then share the byte
 * versions, so that compression happens in one function and inflation in one template. Failures of
 * zlib are logged and come back as an empty result, while a failed digest or bad Base64 throws.
 * The only shared state is the limit on inflated size.
 */
#include "foundation/codec/codec_util.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <atomic>
#include <stdexcept>

#include "engine/base/base64.h"
#include "engine/base/utf.h"
#include "engine/core/log.h"
#include "engine/serial/serializer.h"

namespace Tovrin {
namespace {

// Atomic so that the limit can be changed while other threads inflate. The start value is 16 *
// 1048576 = 16777216 bytes.
std::atomic<size_t> gMaxDecompressedSize{16u << 20};

std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The buffer has room for the longest digest and length gives the part in use: 16 bytes for MD5,
// 20 for SHA-1, 32 for SHA-256, each giving two digits. Empty text is valid input and has a
// digest.
std::string Digest(const EVP_MD* md, std::string_view text) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), out, &length, md, nullptr) != 1)
    throw std::runtime_error("The digest engine failed");
  return CodecUtil::ToHashString({out, length});
}

// zlib sets msg for some failures only; the general text for the code stands in otherwise.
std::string ZlibError(const z_stream& stream, int code) {
  if (stream.msg) return stream.msg;
  return zError(code);
}

}  // namespace

std::optional<Bytes> CodecUtil::Compress(std::span<const uint8_t> bytes) {
  z_stream stream{};
  int code = deflateInit(&stream, Z_DEFAULT_COMPRESSION);
  if (code != Z_OK) {
    engine::Log::Error("Error compressing bytes : " + ZlibError(stream, code));
    return std::nullopt;
  }
  // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH can reach the
  // end of the stream without a loop that grows the buffer.
  Bytes out(deflateBound(&stream, bytes.size()));
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  code = deflate(&stream, Z_FINISH);
  // The outcome is kept as text so that deflateEnd runs on success and failure alike. Anything but
  // Z_STREAM_END means that the output is incomplete.
  std::string error = code == Z_STREAM_END ? "" : ZlibError(stream, code);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (!error.empty()) {
    engine::Log::Error("Error compressing bytes : " + error);
    return std::nullopt;
  }
  return out;
}

std::optional<Bytes> CodecUtil::Compress(std::string_view text) { return Compress(AsBytes(text)); }

std::optional<std::string> CodecUtil::CompressAsString(std::span<const uint8_t> bytes) {
  auto compressed = Compress(bytes);
  if (!compressed) return std::nullopt;
  return engine::serial::Serializer().ToText(*compressed);
}

std::optional<std::string> CodecUtil::CompressAsString(std::string_view text) {
  return CompressAsString(AsBytes(text));
}

namespace {

// Inflates one zlib stream into a byte vector or a string; false, logged, on failure.
template <class Buffer>
bool Inflate(std::span<const uint8_t> bytes, Buffer& out) {
  // Read once, so a change made during the call does not affect it. Relaxed order is enough, since
  // no other data depends on the limit.
  const size_t limit = gMaxDecompressedSize.load(std::memory_order_relaxed);
  z_stream stream{};
  int code = inflateInit(&stream);
  std::string error;
  if (code != Z_OK) {
    error = ZlibError(stream, code);
  } else {
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    // The first guess is four times the input, at least 8192 and at most the limit: 1000 bytes get
    // room for 8192, 10000 bytes for 40000.
    out.resize(std::min(limit, std::max<size_t>(8192, bytes.size() * 4)));
    // Asked for again on each pass, because resize may move the storage.
    auto data = [&] { return reinterpret_cast<Bytef*>(out.data()); };
    while (true) {
      if (stream.total_out == out.size()) {
        if (out.size() >= limit) {
          // Room is full: one more byte means the stream is over the limit.
          unsigned char probe;
          stream.next_out = &probe;
          stream.avail_out = 1;
          code = inflate(&stream, Z_NO_FLUSH);
          // The stream ended without using the probe byte, so the content fits exactly. With a
          // limit of 8192, content of 8192 bytes passes and 8193 bytes fail.
          if (code == Z_STREAM_END && stream.avail_out == 1) break;
          error = code == Z_OK || code == Z_STREAM_END
                      ? "inflated size exceeds the limit of " + std::to_string(limit) + " bytes"
                      : ZlibError(stream, code);
          break;
        }
        out.resize(std::min(limit, out.size() * 2));
      }
      stream.next_out = data() + stream.total_out;
      stream.avail_out = static_cast<uInt>(out.size() - stream.total_out);
      code = inflate(&stream, Z_NO_FLUSH);
      if (code == Z_STREAM_END) break;
      // There is room for output here, so no progress with no input left means that the stream was
      // cut off. A truncated stream may first give Z_OK for what it holds and arrive here on the
      // next pass.
      if (code == Z_BUF_ERROR && stream.avail_in == 0) {
        error = "unexpected end of stream";
        break;
      }
      // Z_NEED_DICT ends here as well, so streams that need a preset dictionary are refused.
      if (code != Z_OK && code != Z_BUF_ERROR) {
        error = ZlibError(stream, code);
        break;
      }
    }
    // Cuts the spare room off. After an error the buffer may hold partial output, which the
    // callers drop.
    out.resize(stream.total_out);
    inflateEnd(&stream);
  }
  if (!error.empty()) {
    engine::Log::Error("Error decompressing bytes : " + error);
    return false;
  }
  return true;
}

}  // namespace

std::optional<Bytes> CodecUtil::Decompress(std::span<const uint8_t> bytes) {
  Bytes out;
  if (!Inflate(bytes, out)) return std::nullopt;
  return out;
}

std::optional<Bytes> CodecUtil::Decompress(std::string_view text) {
  auto bytes = engine::serial::Serializer::BytesFromText(text);
  if (!bytes) return std::nullopt;
  return Decompress(*bytes);
}

std::optional<std::string> CodecUtil::DecompressAsString(std::span<const uint8_t> bytes) {
  std::string text;
  if (!Inflate(bytes, text)) return std::nullopt;
  // The size limit applies before this step. The result can be longer, as U+FFFD takes three bytes
  // in UTF-8 and may replace a single one.
  if (!engine::IsValidUtf8(text)) text = engine::ToValidUtf8(text);
  return text;
}

std::optional<std::string> CodecUtil::DecompressAsString(std::string_view text) {
  auto bytes = engine::serial::Serializer::BytesFromText(text);
  if (!bytes) return std::nullopt;
  return DecompressAsString(*bytes);
}

size_t CodecUtil::maxDecompressedSize() { return gMaxDecompressedSize.load(); }
void CodecUtil::SetMaxDecompressedSize(size_t bytes) { gMaxDecompressedSize.store(bytes); }

std::string CodecUtil::Md5(std::string_view text) { return Digest(EVP_md5(), text); }
std::string CodecUtil::Sha1(std::string_view text) { return Digest(EVP_sha1(), text); }
std::string CodecUtil::Sha256(std::string_view text) { return Digest(EVP_sha256(), text); }

std::string CodecUtil::ToHashString(std::span<const uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    // The high half comes first: 0xAF gives "af".
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
  return out;
}

std::string CodecUtil::Base64Encode(std::string_view text) {
  return engine::Base64Encode(AsBytes(text));
}

std::string CodecUtil::Base64Decode(std::string_view text) {
  auto bytes = engine::Base64Decode(text);
  if (!bytes)
    throw std::invalid_argument(
        "The input is not a valid Base-64 string as it contains a non-base 64 character, more than "
        "two padding characters, or an illegal character among the padding characters.");
  // The result is text, not raw bytes: decoded bytes that are not valid UTF-8 are replaced, so
  // binary data does not survive a round trip through this pair.
  return engine::ToValidUtf8(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

}  // namespace Tovrin
