#pragma once

#include <cstdint>
#include <unordered_map>

#include "engine/content/assets.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

// Decoded textures of one SDL renderer, one per Texture2D. A texture's pixels are decoded from
// its PNG bytes at its first draw and released once the content system has unloaded it.
class TextureCache {
 public:
  explicit TextureCache(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // Null for a texture that does not decode; that is one error line, once.
  SDL_Texture* Get(const Texture2D& texture);
  // Releases the textures whose assets are gone.
  void Sweep();
  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    Ref<const Texture2D> asset;
    SDL_Texture* texture = nullptr;
  };
  SDL_Renderer* renderer_;
  std::unordered_map<int64_t, Entry> entries_;
};

}  // namespace engine
