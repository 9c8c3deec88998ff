/*
 * Implements sprite lookup and texture ownership for the asset types, and checks PNG and font
 * bytes by their headers without decoding them. A sprite or material may own its texture or just
 * point to one, while an atlas owns the texture its sprites share.
 */
#include "engine/assets/assets.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>

namespace engine {
namespace {
uint32_t BigEndian32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
}  // namespace

Sprite::Sprite(std::unique_ptr<Texture2D> texture, Rect rect)
    : ownTexture_(std::move(texture)), texture_(ownTexture_.get()), rect_(rect) {}

const std::string& Sprite::texturePath() const {
  // Static, so the returned reference stays valid when there is no texture.
  static const std::string none;
  return texture_ ? texture_->path() : none;
}

Sprite* Atlas::GetSprite(std::string_view name) const {
  for (auto& s : sprites_)
    if (s->name() == name) return s.get();
  return nullptr;
}

bool Atlas::AddSprite(std::string name, Rect rect, Vector4 border) {
  if (GetSprite(name)) return false;
  // The sprite only borrows the atlas texture, so it must not be used after the atlas is gone.
  // Each sprite has its own allocation, so pointers from GetSprite survive growth of the list.
  auto sprite = std::make_unique<Sprite>(texture_.get(), rect);
  sprite->SetName(std::move(name));
  sprite->SetBorder(border);
  sprites_.push_back(std::move(sprite));
  return true;
}

float Material::GetFloat(std::string_view name) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? 0.0f : it->second;
}

void Material::SetOwnTexture(std::unique_ptr<Texture2D> texture) {
  ownTexture_ = std::move(texture);
  mainTexture_ = ownTexture_.get();
}

bool ReadPngSize(std::string_view bytes, int& width, int& height, std::string& why) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Signature, then the IHDR chunk: length, type, 13 bytes of data, CRC.
  constexpr size_t kHeader = 8 + 4 + 4 + 13 + 4;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < 8 || std::memcmp(p, kSignature, 8) != 0) {
    why = "not a PNG image";
    return false;
  }
  if (bytes.size() < kHeader) {
    why = "the PNG image is truncated";
    return false;
  }
  if (BigEndian32(p + 8) != 13 || std::memcmp(p + 12, "IHDR", 4) != 0) {
    why = "the PNG image does not begin with its IHDR header";
    return false;
  }
  // The checksum covers the chunk type and its 13 data bytes, not the length, so it starts at byte
  // 12 and the stored value is at byte 29.
  const uint32_t crc = static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), p + 12, 4 + 13));
  if (crc != BigEndian32(p + 12 + 4 + 13)) {
    why = "the PNG header is damaged (CRC mismatch)";
    return false;
  }
  const uint32_t w = BigEndian32(p + 16), h = BigEndian32(p + 20);
  // The upper limit keeps both sizes within int. The outputs are written only after every check
  // has passed.
  if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) {
    why = "the PNG image has an impossible size";
    return false;
  }
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

bool IsFontFile(std::string_view bytes) {
  if (bytes.size() < 4) return false;
  const std::string_view tag = bytes.substr(0, 4);
  // The explicit length is needed because the first tag starts with a zero byte, where a plain C
  // string would end.
  return tag == std::string_view("\0\1\0\0", 4) || tag == "OTTO" || tag == "true" || tag == "ttcf";
}

}  // namespace engine
