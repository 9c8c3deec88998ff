/*
 * Makes and keeps textures that hold one rectangle of a source texture already scaled and tinted.
 * Find notes each request in the map under its source, rectangle, size and tint, and calls Make
 * when the same key was last asked for in the frame before; Made only looks. NextFrame must run
 * once a frame, since its counter tells consecutive frames apart and ages the entries. Forget has
 * to run before a source is destroyed.
 */
#include "engine/render/scaled_copies.h"

#include <functional>
#include <vector>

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

ScaledCopies::Key ScaledCopies::KeyOf(SDL_Texture* source, const SDL_Rect& from, int width,
                                      int height, SDL_Color tint) {
  // One byte for each channel, red on top: red 255, green 128, blue 0 and alpha 255 pack to
  // 0xFF8000FF.
  const uint32_t packed =
      (uint32_t{tint.r} << 24) | (uint32_t{tint.g} << 16) | (uint32_t{tint.b} << 8) | tint.a;
  return {source, from.x, from.y, from.w, from.h, width, height, packed};
}

const ScaledCopy* ScaledCopies::Find(SDL_Texture* source, const SDL_Rect& from, int width,
                                     int height, SDL_Color tint) {
  if (width <= 0 || height <= 0) return nullptr;
  const Key key = KeyOf(source, from, width, height, tint);
  Copy& copy = copies_[key];
  const uint64_t last = copy.lastFrame;
  copy.lastFrame = frame_;
  // Asked for in frames 7 and 8, a copy is made in 8; asked for in 7 and 9, or twice in 9, it is
  // not. When Make fails the texture stays null, and a request in the next frame tries again.
  if (!copy.made.texture && last + 1 == frame_) Make(key, tint, copy.made);
  return copy.made.texture ? &copy.made : nullptr;
}

const ScaledCopy* ScaledCopies::Made(SDL_Texture* source, const SDL_Rect& from, int width,
                                     int height, SDL_Color tint) const {
  auto it = copies_.find(KeyOf(source, from, width, height, tint));
  return it != copies_.end() && it->second.made.texture ? &it->second.made : nullptr;
}

bool ScaledCopies::Make(const Key& key, SDL_Color tint, ScaledCopy& made) {
  const int64_t pixels = int64_t{key.width} * key.height;
  if (pixels_ + pixels > kMaxPixels) return false;
  SDL_Texture* texture = SDL_CreateTexture(target_, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_TARGET, key.width, key.height);
  if (!texture) return false;
  SDL_Texture* previous = SDL_GetRenderTarget(target_);
  const SDL_Rect from{key.x, key.y, key.w, key.h};
  // The tinted pixels go in as they are; blending happens when the copy is drawn.
  if (SDL_SetRenderTarget(target_, texture) != 0) {
    SDL_DestroyTexture(texture);
    return false;
  }
  SDL_SetRenderDrawColor(target_, 0, 0, 0, 0);
  SDL_RenderClear(target_);
  SDL_SetTextureBlendMode(key.source, SDL_BLENDMODE_NONE);
  SDL_SetTextureColorMod(key.source, tint.r, tint.g, tint.b);
  SDL_SetTextureAlphaMod(key.source, tint.a);
  SDL_RenderCopy(target_, key.source, &from, nullptr);
  // Which of its pixels are opaque, as the scaling made them.
  std::vector<uint32_t> argb(static_cast<size_t>(pixels));
  // Reads from the current target, so this must come before the previous target is set back.
  const bool read = SDL_RenderReadPixels(target_, nullptr, SDL_PIXELFORMAT_ARGB8888, argb.data(),
                                         key.width * 4) == 0;
  SDL_SetRenderTarget(target_, previous);
  if (!read) {
    SDL_DestroyTexture(texture);
    return false;
  }
  std::vector<uint8_t> alpha(static_cast<size_t>(key.width));
  made.rows.resize(static_cast<size_t>(key.height));
  for (int y = 0; y < key.height; ++y) {
    for (int x = 0; x < key.width; ++x)
      alpha[static_cast<size_t>(x)] =
          static_cast<uint8_t>(argb[static_cast<size_t>(y) * key.width + x] >> 24);
    made.rows[static_cast<size_t>(y)] = SpansOfRow(alpha.data(), key.width);
  }
  // Set last, since a texture that is not null marks the copy as made for Find and Made.
  made.texture = texture;
  pixels_ += pixels;
  return true;
}

void ScaledCopies::Drop(Copy& copy) {
  if (!copy.made.texture) return;
  int w = 0, h = 0;
  SDL_QueryTexture(copy.made.texture, nullptr, nullptr, &w, &h);
  pixels_ -= int64_t{w} * h;
  SDL_DestroyTexture(copy.made.texture);
  copy.made = {};
}

void ScaledCopies::NextFrame() {
  ++frame_;
  if (frame_ % kUnusedFrames != 0) return;
  for (auto it = copies_.begin(); it != copies_.end();) {
    // A sweep in frame 120 keeps what was last used in frame 60 (60 + 60 >= 120) and drops what
    // was last used in 59.
    if (it->second.lastFrame + kUnusedFrames >= frame_) {
      ++it;
      continue;
    }
    Drop(it->second);
    it = copies_.erase(it);
  }
}

// A later texture may get the same address, and entries left here would then match it with the old
// pixels.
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
