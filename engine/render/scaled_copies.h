#pragma once

// Rectangles of textures scaled and tinted once, for the software renderer, whose scaling
// and tinting blitter is several times slower than its plain copy. A copy is made when one
// rectangle is drawn at one size and tint in two frames in a row (so sizes in animation make
// none) and dropped after kUnusedFrames frames unused.

#include <SDL.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/render/occlusion.h"

namespace engine {

struct ScaledCopy {
  SDL_Texture* texture = nullptr;
  std::vector<RowSpans> rows;  // of each row of the copy, as it came out
};

class ScaledCopies {
 public:
  static constexpr uint64_t kUnusedFrames = 60;
  // At most this many pixels are held in copies.
  static constexpr int64_t kMaxPixels = 16 << 20;

  explicit ScaledCopies(SDL_Renderer* target) : target_(target) {}
  ~ScaledCopies();
  ScaledCopies(const ScaledCopies&) = delete;
  ScaledCopies& operator=(const ScaledCopies&) = delete;

  // A texture of `width` by `height` pixels showing `from` of `source` tinted by `tint`, or
  // null when there is none (yet). Counts as a use.
  const ScaledCopy* Find(SDL_Texture* source, const SDL_Rect& from, int width, int height,
                         SDL_Color tint);
  // The copy that Find would give now if it has been made already; not a use.
  const ScaledCopy* Made(SDL_Texture* source, const SDL_Rect& from, int width, int height,
                         SDL_Color tint) const;
  // Ages the copies; old ones go.
  void NextFrame();
  // Drops the copies of a source texture that is about to be destroyed.
  void Forget(SDL_Texture* source);
  size_t size() const { return copies_.size(); }

 private:
  struct Key {
    SDL_Texture* source;
    int x, y, w, h, width, height;
    uint32_t tint;
    bool operator==(const Key&) const = default;
  };
  struct Hash {
    size_t operator()(const Key& k) const;
  };
  struct Copy {
    ScaledCopy made;  // its texture null while only a candidate
    uint64_t lastFrame = 0;
  };
  static Key KeyOf(SDL_Texture* source, const SDL_Rect& from, int width, int height,
                   SDL_Color tint);
  bool Make(const Key& key, SDL_Color tint, ScaledCopy& made);
  void Drop(Copy& copy);

  SDL_Renderer* target_;
  std::unordered_map<Key, Copy, Hash> copies_;
  uint64_t frame_ = 1;
  int64_t pixels_ = 0;
};

}  // namespace engine
