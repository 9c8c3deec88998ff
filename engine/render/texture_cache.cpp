/*
 * Turns the encoded bytes of a Texture2D into an SDL texture once and keeps it by the asset's
 * instance id. Get returns the stored entry or goes through Decode, which also records the alpha
 * under the new texture's pointer. Sweep frees the entries whose asset reference has become empty.
 * The renderer must outlive the cache, as destroying it frees its textures too.
 */
#include "engine/render/texture_cache.h"

#include <SDL.h>
#include <SDL_image.h>

#include <utility>

#include "engine/core/log.h"

namespace engine {

TextureCache::~TextureCache() {
  for (auto& [id, entry] : entries_)
    if (entry.texture) SDL_DestroyTexture(entry.texture);
}

SDL_Texture* TextureCache::Decode(SDL_RWops* rw, const std::string& path) {
  SDL_Surface* image = IMG_Load_RW(rw, 1);
  if (!image) {
    Log::Error("Texture " + path + " does not decode: " + IMG_GetError());
    return nullptr;
  }
  // In the output's own format the software renderer copies without converting.
  SDL_Surface* pixels = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(image);
  if (!pixels) {
    Log::Error("Texture " + path + " does not decode: " + SDL_GetError());
    return nullptr;
  }
  // The alpha is kept for the textures that have translucent pixels: it tells which parts of
  // them cover what lies below.
  TextureAlpha alpha{pixels->w, pixels->h, {}};
  alpha.alpha.resize(static_cast<size_t>(pixels->w) * static_cast<size_t>(pixels->h));
  bool opaque = true;
  for (int y = 0; y < pixels->h; ++y) {
    // Rows are found by the pitch in bytes, since SDL may pad a row beyond its width times 4.
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(pixels->pixels) +
                                                      y * pixels->pitch);
    uint8_t* out = &alpha.alpha[static_cast<size_t>(y) * static_cast<size_t>(pixels->w)];
    for (int x = 0; x < pixels->w; ++x) {
      out[x] = static_cast<uint8_t>(row[x] >> 24);
      opaque = opaque && out[x] == 0xFF;
    }
  }
  // The size stays and the bytes go: an empty array is what IsOpaque takes to mean fully opaque.
  if (opaque) alpha.alpha = {};
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, pixels);
  SDL_FreeSurface(pixels);
  if (!texture) {
    Log::Error("Texture " + path + " does not upload: " + SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  alpha_[texture] = std::move(alpha);
  ++changes_;
  return texture;
}

SDL_Texture* TextureCache::Get(const Texture2D& texture) {
  const int64_t id = texture.GetInstanceID();
  if (auto it = entries_.find(id); it != entries_.end()) return it->second.texture;
  const std::string& bytes = texture.encoded();
  SDL_Texture* decoded = nullptr;
  if (bytes.empty()) {
    Log::Error("Texture " + texture.path() + " has no image data to draw");
  } else if (SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()))) {
    decoded = Decode(rw, texture.path());
  }
  // A failed decode is stored as null too, so later calls return at the lookup above without
  // decoding or logging again.
  entries_[id] = {Ref<const Texture2D>(&texture), decoded};
  return decoded;
}

void TextureCache::Sweep(const std::function<void(SDL_Texture*)>& releasing) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.asset) {
      ++it;
      continue;
    }
    if (it->second.texture) {
      // The callback comes first, while the pointer is still valid, so that whatever is keyed by
      // it can be dropped before SDL reuses the address.
      releasing(it->second.texture);
      alpha_.erase(it->second.texture);
      SDL_DestroyTexture(it->second.texture);
      ++changes_;
    }
    it = entries_.erase(it);
  }
}

}  // namespace engine
