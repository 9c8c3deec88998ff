#include "engine/render/texture_cache.h"

#include <SDL.h>
#include <SDL_image.h>

#include "engine/core/log.h"

namespace engine {

TextureCache::~TextureCache() {
  for (auto& [id, entry] : entries_)
    if (entry.texture) SDL_DestroyTexture(entry.texture);
}

SDL_Texture* TextureCache::Get(const Texture2D& texture) {
  const int64_t id = texture.GetInstanceID();
  if (auto it = entries_.find(id); it != entries_.end()) return it->second.texture;
  const std::string& bytes = texture.encoded();
  SDL_Texture* decoded = nullptr;
  if (bytes.empty()) {
    Log::Error("Texture " + texture.path() + " has no image data to draw");
  } else if (SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()))) {
    decoded = IMG_LoadTexture_RW(renderer_, rw, 1);
    if (!decoded) Log::Error("Texture " + texture.path() + " does not decode: " + IMG_GetError());
  }
  if (decoded) SDL_SetTextureBlendMode(decoded, SDL_BLENDMODE_BLEND);
  entries_[id] = {Ref<const Texture2D>(&texture), decoded};
  return decoded;
}

void TextureCache::Sweep() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.asset) {
      ++it;
      continue;
    }
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    it = entries_.erase(it);
  }
}

}  // namespace engine
