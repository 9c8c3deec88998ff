#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "engine/assets/assets.h"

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
  bool Owns(SDL_Texture* texture) const { return opaque_.contains(texture); }
  // Whether a texture that Get gave has no translucent pixel.
  bool IsOpaque(SDL_Texture* texture) const {
    auto it = opaque_.find(texture);
    return it != opaque_.end() && it->second;
  }
  // Releases the textures whose assets are gone, telling `releasing` of each first.
  void Sweep(const std::function<void(SDL_Texture*)>& releasing);
  size_t size() const { return entries_.size(); }

 private:
  SDL_Texture* Decode(SDL_RWops* rw, const std::string& path);
  struct Entry {
    Ref<const Texture2D> asset;
    SDL_Texture* texture = nullptr;
  };
  SDL_Renderer* renderer_;
  std::unordered_map<int64_t, Entry> entries_;
  std::unordered_map<SDL_Texture*, bool> opaque_;  // every texture made, opaque or not
};

}  // namespace engine
