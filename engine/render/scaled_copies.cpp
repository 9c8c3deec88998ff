/*
 * Keeps pre-rendered copies of texture rectangles in a map keyed by source, rectangle, size and
 * tint. Find records each request under the current frame and has Make render a copy once the same
 * key was also asked for in the frame before. NextFrame has to be called once per frame for that
 * test to work, and Forget before a source is destroyed. pixels_ follows what Make adds and Drop
 * takes away.
 */
#include "engine/render/scaled_copies.h"

#include <functional>

namespace engine {

ScaledCopies::~ScaledCopies() {
  for (auto& [key, copy] : copies_) Drop(copy);
}

size_t ScaledCopies::Hash::operator()(const Key& k) const {
  size_t h = std::hash<const void*>()(k.source);
  for (int64_t v : {int64_t{k.x}, int64_t{k.y}, int64_t{k.w}, int64_t{k.h}, int64_t{k.width},
                    int64_t{k.height}, int64_t{k.tint}})
    h = h * 1000003u ^ std::hash<int64_t>()(v);
  return h;
}

SDL_Texture* ScaledCopies::Find(SDL_Texture* source, const SDL_Rect& from, int width, int height,
                                SDL_Color tint) {
  if (width <= 0 || height <= 0) return nullptr;
  const uint32_t packed =
      (uint32_t{tint.r} << 24) | (uint32_t{tint.g} << 16) | (uint32_t{tint.b} << 8) | tint.a;
  const Key key{source, from.x, from.y, from.w, from.h, width, height, packed};
  Copy& copy = copies_[key];
  // The frame of the previous request, 0 for a new entry, is read before it is overwritten. A copy
  // that could not be made leaves a null texture, and a request in the next frame tries again.
  const uint64_t last = copy.lastFrame;
  copy.lastFrame = frame_;
  if (!copy.texture && last + 1 == frame_) copy.texture = Make(key, tint);
  return copy.texture;
}

SDL_Texture* ScaledCopies::Make(const Key& key, SDL_Color tint) {
  const int64_t pixels = int64_t{key.width} * key.height;
  // One copy of 4096 by 4096 pixels uses up the whole limit.
  if (pixels_ + pixels > kMaxPixels) return nullptr;
  SDL_Texture* made = SDL_CreateTexture(target_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                        key.width, key.height);
  if (!made) return nullptr;
  SDL_Texture* previous = SDL_GetRenderTarget(target_);
  const SDL_Rect from{key.x, key.y, key.w, key.h};
  // The tinted pixels go in as they are; blending happens when the copy is drawn.
  if (SDL_SetRenderTarget(target_, made) != 0) {
    SDL_DestroyTexture(made);
    return nullptr;
  }
  SDL_SetRenderDrawColor(target_, 0, 0, 0, 0);
  SDL_RenderClear(target_);
  SDL_SetTextureBlendMode(key.source, SDL_BLENDMODE_NONE);
  SDL_SetTextureColorMod(key.source, tint.r, tint.g, tint.b);
  SDL_SetTextureAlphaMod(key.source, tint.a);
  SDL_RenderCopy(target_, key.source, &from, nullptr);
  // Without this the rest of the frame would be drawn into the copy.
  SDL_SetRenderTarget(target_, previous);
  pixels_ += pixels;
  return made;
}

// Leaves the map entry for the caller to erase.
void ScaledCopies::Drop(Copy& copy) {
  if (!copy.texture) return;
  int w = 0, h = 0;
  SDL_QueryTexture(copy.texture, nullptr, nullptr, &w, &h);
  pixels_ -= int64_t{w} * h;
  SDL_DestroyTexture(copy.texture);
  copy.texture = nullptr;
}

void ScaledCopies::NextFrame() {
  ++frame_;
  if (frame_ % kUnusedFrames != 0) return;
  for (auto it = copies_.begin(); it != copies_.end();) {
    // The sweep runs on every 60th frame, so at frame 120 a copy last used in 60 stays and one
    // from 59 goes.
    if (it->second.lastFrame + kUnusedFrames >= frame_) {
      ++it;
      continue;
    }
    Drop(it->second);
    it = copies_.erase(it);
  }
}

void ScaledCopies::Forget(SDL_Texture* source) {
  for (auto it = copies_.begin(); it != copies_.end();) {
    if (it->first.source != source) {
      ++it;
      continue;
    }
    Drop(it->second);
    it = copies_.erase(it);
  }
}

}  // namespace engine
