#pragma once

// Which pixels of a frame's draws would show, for the software renderer: walked from the last
// draw of the frame to the first, a draw shows only where it may change a pixel that the
// opaque pixels of the draws after it do not cover. What a draw may change is over-estimated
// and what it covers under-estimated: a scaled copy may take a destination pixel from one
// source pixel beyond the span that pixel maps to, so there a pixel covers only when every
// source pixel it could come from is opaque. A copy at its own size maps pixel to pixel.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

struct SDL_Texture;

namespace engine {

// A texture's alpha as decoded, rows from the top; empty when every pixel is opaque.
struct TextureAlpha {
  int width = 0, height = 0;
  std::vector<uint8_t> alpha;
};

// Columns of one row of a draw, from its rectangle's left edge: those it may change and those
// it writes opaque (none when begin >= end).
struct RowSpans {
  int seenBegin = 0, seenEnd = 0;
  int opaqueBegin = 0, opaqueEnd = 0;
};

// Of one row of alpha values at their own size: the hull of the pixels that are not
// transparent, and the longest run of opaque ones.
RowSpans SpansOfRow(const uint8_t* alpha, int width);

// Output pixels, from the top left.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// Where one draw may change output pixels, and where it writes them opaque.
struct Footprint {
  PixelRect at;  // every pixel it may change lies in here
  // One entry per row of `at`; null when it may change every pixel of `at` and, when
  // `opaque`, writes each of them opaque.
  const std::vector<RowSpans>* rows = nullptr;
  bool opaque = false;
};

// A rectangle that one draw at its own size goes out in, and whether every pixel of it is
// opaque, so that writing it without blending comes out the same.
struct Piece {
  PixelRect at;
  bool opaque = false;
};

class Occlusion {
 public:
  // Row shapes unused for this many walks are dropped.
  static constexpr uint64_t kUnusedWalks = 60;
  // Copies larger than this on either side get no row shapes: they count as changing every
  // pixel of their rectangle and covering none.
  static constexpr int kMaxShapeSide = 8192;

  // Starts a walk over an output of that size, with nothing covered yet.
  void Begin(int width, int height);
  // The bounds of the output pixels that the draw may change and nothing covers yet; none
  // when nothing of it would show.
  std::optional<PixelRect> Uncovered(const Footprint& draw) const;
  // Appends to `out` the pieces of a draw at its own size (each output pixel from one source
  // pixel) that hold every pixel of it that may show: its uncovered columns in bands of rows,
  // each band's opaque middle apart from its blended edges, cut as the software renderer
  // copies them cheapest. Then marks what it writes opaque as covered, as Cover does;
  // `asDrawn`: whether its opaque pixels come out opaque (a draw faded as it goes writes none).
  // The number of pieces appended; 0 when nothing of it would show.
  size_t Place(const Footprint& draw, bool asDrawn, std::vector<Piece>& out);
  // Marks the pixels that the draw writes opaque as covered.
  void Cover(const Footprint& draw);

  // The rows of a copy of `from` (a rectangle of a texture whose alpha is `pixels`) at
  // `width` by `height`; null when the copy is too large to shape or `from` leaves the
  // texture. Kept until the texture is forgotten or unused for kUnusedWalks walks.
  const std::vector<RowSpans>* Rows(SDL_Texture* texture, const TextureAlpha& pixels,
                                    const PixelRect& from, int width, int height);
  // Drops the shapes of a texture that is about to be destroyed.
  void Forget(SDL_Texture* texture);
  size_t shapeCount() const { return shapes_.size(); }

 private:
  struct Key {
    SDL_Texture* texture;
    int x, y, w, h, width, height;
    bool operator==(const Key&) const = default;
  };
  struct Hash {
    size_t operator()(const Key& k) const;
  };
  struct Shape {
    std::vector<RowSpans> rows;
    uint64_t lastWalk = 0;
  };

  std::unordered_map<Key, Shape, Hash> shapes_;
  uint64_t walk_ = 0;
  int width_ = 0, height_ = 0, words_ = 0;  // words_: 64-bit words a row
  std::vector<uint64_t> covered_;           // a bit for each output pixel, row by row
  std::vector<uint64_t> bandShows_;         // Place's: the columns where a band shows
};

}  // namespace engine
