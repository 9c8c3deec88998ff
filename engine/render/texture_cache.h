#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "engine/assets/assets.h"
#include "engine/render/occlusion.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_RWops;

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
  // Whether a texture is one that Get gave.
  bool Owns(SDL_Texture* texture) const { return alpha_.contains(texture); }
  // Whether a texture that Get gave has no translucent pixel.
  bool IsOpaque(SDL_Texture* texture) const {
    const TextureAlpha* alpha = AlphaOf(texture);
    return alpha && alpha->alpha.empty();
  }
  // The alpha of a texture that Get gave, else null.
  const TextureAlpha* AlphaOf(SDL_Texture* texture) const {
    auto it = alpha_.find(texture);
    return it == alpha_.end() ? nullptr : &it->second;
  }
  // Releases the textures whose assets are gone, telling `releasing` of each first.
  void Sweep(const std::function<void(SDL_Texture*)>& releasing);
  size_t size() const { return entries_.size(); }
  // Counts the textures made and released, so that a texture made where another was is seen.
  uint64_t changes() const { return changes_; }

 private:
  SDL_Texture* Decode(SDL_RWops* rw, const std::string& path);
  struct Entry {
    Ref<const Texture2D> asset;
    SDL_Texture* texture = nullptr;
  };
  SDL_Renderer* renderer_;
  std::unordered_map<int64_t, Entry> entries_;
  std::unordered_map<SDL_Texture*, TextureAlpha> alpha_;  // of every texture made
  uint64_t changes_ = 0;
};

}  // namespace engine
