#include "engine/render/occlusion.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <optional>
#include <utility>

namespace engine {
namespace {
constexpr uint64_t kAll = ~uint64_t{0};

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }
int Clamp(int64_t v, int high) { return static_cast<int>(std::clamp<int64_t>(v, 0, high)); }

// The bits [from, to) of word `w` of a row; from < to.
uint64_t Mask(int w, int from, int to) {
  uint64_t mask = kAll;
  if (w == from >> 6) mask &= kAll << (from & 63);
  if (w == (to - 1) >> 6) mask &= kAll >> (63 - ((to - 1) & 63));
  return mask;
}

// The first bit of [from, to) that is not set, else `to`.
int FirstClear(const uint64_t* row, int from, int to) {
  for (int w = from >> 6; w <= (to - 1) >> 6; ++w)
    if (const uint64_t clear = ~row[w] & Mask(w, from, to)) return w * 64 + std::countr_zero(clear);
  return to;
}

// The last bit of [from, to) that is not set; one exists.
int LastClear(const uint64_t* row, int from, int to) {
  for (int w = (to - 1) >> 6;; --w)
    if (const uint64_t clear = ~row[w] & Mask(w, from, to))
      return w * 64 + 63 - std::countl_zero(clear);
}

void SetAll(uint64_t* row, int from, int to) {
  const int first = from >> 6, last = (to - 1) >> 6;
  const uint64_t head = kAll << (from & 63), tail = kAll >> (63 - ((to - 1) & 63));
  if (first == last) {
    row[first] |= head & tail;
    return;
  }
  row[first] |= head;
  for (int w = first + 1; w < last; ++w) row[w] = kAll;
  row[last] |= tail;
}
// Calls `each(y, from, to)` for each output row of the draw with the columns [from, to) of the
// row that it may change (or, `opaque`, that it writes opaque), within an output of `width` by
// `height`, where there are any.
template <typename Each>
void EachSpan(const Footprint& draw, bool opaque, int width, int height, Each each) {
  const PixelRect& at = draw.at;
  for (int y = std::max(at.y, 0), end = std::min(at.y + at.height, height); y < end; ++y) {
    int begin = 0, stop = at.width;
    if (draw.rows) {
      const RowSpans& row = (*draw.rows)[static_cast<size_t>(y - at.y)];
      begin = opaque ? row.opaqueBegin : row.seenBegin;
      stop = opaque ? row.opaqueEnd : row.seenEnd;
    }
    const int from = std::max(at.x + begin, 0), to = std::min(at.x + stop, width);
    if (from < to) each(y, from, to);
  }
}

// What the software renderer spends, roughly, counted in pixels copied without blending: on a
// blended pixel, on a call, and on the calls of one more band.
constexpr int64_t kBlendedPixelCost = 5;
constexpr int64_t kCallCost = 600;
constexpr int64_t kBandCost = 3 * kCallCost;
// A band ends once its hull holds this many pixels, so that a large draw that shows in
// scattered places goes out in bands small enough for the gaps between them to be left out.
constexpr int64_t kMaxBandPixels = 1 << 15;

// Columns [left, right) of the output, empty when left >= right.
struct Span {
  int left = 0, right = 0;
  int64_t length() const { return std::max(right - left, 0); }
  Span Within(Span o) const { return {std::max(left, o.left), std::min(right, o.right)}; }
};

// What `rows` rows spend on the columns of `span` when they are opaque on those of `opaque`:
// those copied, the others blended.
inline int64_t BandCost(int64_t rows, Span span, Span opaque) {
  const int64_t middle = span.Within(opaque).length();
  return rows * ((span.length() - middle) * kBlendedPixelCost + middle);
}
}  // namespace

RowSpans SpansOfRow(const uint8_t* alpha, int width) {
  RowSpans s;
  int run = 0;
  for (int x = 0; x < width; ++x) {
    if (alpha[x] != 0) {
      if (s.seenEnd == 0) s.seenBegin = x;
      s.seenEnd = x + 1;
    }
    run = alpha[x] == 255 ? run + 1 : 0;
    if (run > s.opaqueEnd - s.opaqueBegin) {
      s.opaqueBegin = x + 1 - run;
      s.opaqueEnd = x + 1;
    }
  }
  return s;
}

size_t Occlusion::Hash::operator()(const Key& k) const {
  size_t h = std::hash<const void*>()(k.texture);
  for (int v : {k.x, k.y, k.w, k.h, k.width, k.height}) h = h * 1000003u ^ std::hash<int>()(v);
  return h;
}

void Occlusion::Begin(int width, int height) {
  if (++walk_ % kUnusedWalks == 0)
    std::erase_if(shapes_,
                  [&](const auto& entry) { return entry.second.lastWalk + kUnusedWalks < walk_; });
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  words_ = (width_ + 63) / 64;
  covered_.assign(static_cast<size_t>(words_) * static_cast<size_t>(height_), 0);
}

std::optional<PixelRect> Occlusion::Uncovered(const Footprint& draw) const {
  int left = width_, right = 0, top = -1, bottom = -1;
  EachSpan(draw, false, width_, height_, [&](int y, int from, int to) {
    const uint64_t* row = &covered_[static_cast<size_t>(y) * words_];
    const int first = FirstClear(row, from, to);
    if (first == to) return;
    left = std::min(left, first);
    right = std::max(right, LastClear(row, first, to) + 1);
    if (top < 0) top = y;
    bottom = y + 1;
  });
  if (top < 0) return std::nullopt;
  return PixelRect{left, top, right - left, bottom - top};
}

size_t Occlusion::Place(const Footprint& draw, bool asDrawn, std::vector<Piece>& out) {
  const size_t before = out.size();
  const int left = std::max(draw.at.x, 0);
  const int right = Clamp(int64_t{draw.at.x} + draw.at.width, width_);
  if (left >= right) return 0;
  // The columns where the band shows, in bit words from the one that holds `left`.
  const int base = left >> 6;
  bandShows_.assign(static_cast<size_t>(((right - 1) >> 6) - base + 1), 0);
  const auto band = [&](int w) -> uint64_t& { return bandShows_[static_cast<size_t>(w - base)]; };
  // The band: rows that go out together, the hull of their uncovered columns, the columns
  // where every one of them is opaque, and what its rows would spend each on its own.
  int top = 0, rows = 0;
  Span hull, opaque;
  int64_t ownCost = 0;

  // The band goes out in runs of the columns where it shows, a run taking in the gap to the
  // next where blending the gap costs less than a call; a run's opaque middle unblended.
  const auto endBand = [&] {
    const auto piece = [&](int from, int to, bool isOpaque) {
      if (from < to) out.push_back({{from, top, to - from, rows}, isOpaque});
    };
    const auto pieces = [&](Span run) {
      const Span middle = run.Within(opaque);
      if (middle.length() == 0) return piece(run.left, run.right, false);
      piece(run.left, middle.left, false);
      piece(middle.left, middle.right, true);
      piece(middle.right, run.right, false);
    };
    std::optional<Span> run;
    for (int w = hull.left >> 6; w <= (hull.right - 1) >> 6; ++w) {
      uint64_t bits = std::exchange(band(w), 0);
      while (bits) {
        const int begin = std::countr_zero(bits);
        const int end = begin + std::countr_one(bits >> begin);
        bits = end == 64 ? 0 : bits & (kAll << end);
        const Span next{w * 64 + begin, w * 64 + end};
        if (run && BandCost(rows, {run->right, next.left}, opaque) <= kCallCost) {
          run->right = next.right;
          continue;
        }
        if (run) pieces(*run);
        run = next;
      }
    }
    if (run) pieces(*run);
    rows = 0;
  };

  EachSpan(draw, false, width_, height_, [&](int y, int from, int to) {
    uint64_t* const covered = &covered_[static_cast<size_t>(y) * words_];
    // The row's uncovered columns in word `w`, and the words of the first and the last of them.
    const int fromWord = from >> 6, toWord = (to - 1) >> 6;
    const uint64_t head = kAll << (from & 63), tail = kAll >> (63 - ((to - 1) & 63));
    const auto shows = [&](int w) {
      uint64_t bits = ~covered[w];
      if (w == fromWord) bits &= head;
      if (w == toWord) bits &= tail;
      return bits;
    };
    int firstWord = fromWord, lastWord = toWord;
    while (firstWord <= toWord && !shows(firstWord)) ++firstWord;
    const bool anyShows = firstWord <= toWord;
    if (rows > 0 && (!anyShows || top + rows != y || hull.length() * rows >= kMaxBandPixels))
      endBand();
    if (!anyShows) return;
    while (!shows(lastWord)) --lastWord;
    const int lineLeft = firstWord * 64 + std::countr_zero(shows(firstWord));
    const int lineRight = lastWord * 64 + 64 - std::countl_zero(shows(lastWord));
    Span lineOpaque;
    if (asDrawn && draw.rows) {
      const RowSpans& spans = (*draw.rows)[static_cast<size_t>(y - draw.at.y)];
      lineOpaque = {std::max(draw.at.x + spans.opaqueBegin, 0),
                    std::min(draw.at.x + spans.opaqueEnd, width_)};
    } else if (asDrawn && draw.opaque) {
      lineOpaque = {left, right};
    }
    const int64_t lineCost = BandCost(1, {lineLeft, lineRight}, lineOpaque);
    // A row joins the band above it unless what the band would spend beyond its rows each on
    // its own pays for another band.
    if (rows > 0) {
      const Span joined{std::min(hull.left, lineLeft), std::max(hull.right, lineRight)};
      const Span joinedOpaque = opaque.Within(lineOpaque);
      if (BandCost(rows + 1, joined, joinedOpaque) - ownCost - lineCost > kBandCost) {
        endBand();
      } else {
        ++rows;
        hull = joined;
        opaque = joinedOpaque;
        ownCost += lineCost;
      }
    }
    if (rows == 0) {
      top = y;
      rows = 1;
      hull = {lineLeft, lineRight};
      opaque = lineOpaque;
      ownCost = lineCost;
    }
    for (int w = firstWord; w <= lastWord; ++w) band(w) |= shows(w);
    // What it writes opaque covers what comes before it.
    if (lineOpaque.length() > 0) SetAll(covered, lineOpaque.left, lineOpaque.right);
  });
  if (rows > 0) endBand();
  return out.size() - before;
}

void Occlusion::Cover(const Footprint& draw) {
  if (!draw.rows && !draw.opaque) return;
  EachSpan(draw, true, width_, height_, [&](int y, int from, int to) {
    SetAll(&covered_[static_cast<size_t>(y) * words_], from, to);
  });
}

const std::vector<RowSpans>* Occlusion::Rows(SDL_Texture* texture, const TextureAlpha& pixels,
                                             const PixelRect& from, int width, int height) {
  if (width <= 0 || height <= 0 || width > kMaxShapeSide || height > kMaxShapeSide ||
      from.width <= 0 || from.height <= 0 || from.x < 0 || from.y < 0 ||
      from.x + from.width > pixels.width || from.y + from.height > pixels.height)
    return nullptr;
  Shape& shape = shapes_[{texture, from.x, from.y, from.width, from.height, width, height}];
  shape.lastWalk = walk_;
  if (!shape.rows.empty()) return &shape.rows;

  std::vector<RowSpans> source(static_cast<size_t>(from.height));
  for (int r = 0; r < from.height; ++r)
    source[static_cast<size_t>(r)] =
        pixels.alpha.empty()
            ? RowSpans{0, from.width, 0, from.width}
            : SpansOfRow(&pixels.alpha[static_cast<size_t>(from.y + r) * pixels.width + from.x],
                         from.width);
  if (width == from.width && height == from.height) {
    shape.rows = std::move(source);
    return &shape.rows;
  }
  // A destination pixel i of `width` maps onto source columns [i * fw / width, (i + 1) * fw /
  // width); with a pixel of slack on each side, it takes its colour from somewhere in
  // [floor(i * fw / width) - 1, ceil((i + 1) * fw / width)]. Rows alike.
  const int64_t fw = from.width, fh = from.height, w = width, h = height;
  shape.rows.resize(static_cast<size_t>(height));
  for (int64_t j = 0; j < h; ++j) {
    const int64_t lo = std::max<int64_t>(j * fh / h - 1, 0);
    const int64_t hi = std::min<int64_t>(CeilDiv((j + 1) * fh, h), fh - 1);
    int seenBegin = from.width, seenEnd = 0, opaqueBegin = 0, opaqueEnd = from.width;
    for (int64_t r = lo; r <= hi; ++r) {
      const RowSpans& s = source[static_cast<size_t>(r)];
      if (s.seenBegin < s.seenEnd) {
        seenBegin = std::min(seenBegin, s.seenBegin);
        seenEnd = std::max(seenEnd, s.seenEnd);
      }
      opaqueBegin = std::max(opaqueBegin, s.opaqueBegin);
      opaqueEnd = std::min(opaqueEnd, s.opaqueEnd);
    }
    RowSpans& out = shape.rows[static_cast<size_t>(j)];
    if (seenBegin < seenEnd) {
      out.seenBegin = Clamp(FloorDiv((seenBegin - 1) * w, fw) - 1, width);
      out.seenEnd = Clamp(CeilDiv((seenEnd + 1) * w, fw) + 1, width);
    }
    if (opaqueBegin < opaqueEnd) {
      out.opaqueBegin = Clamp(CeilDiv((opaqueBegin + 1) * w, fw), width);
      out.opaqueEnd = Clamp(FloorDiv((opaqueEnd - 1) * w, fw), width);
      if (out.opaqueBegin >= out.opaqueEnd) out.opaqueBegin = out.opaqueEnd = 0;
    }
  }
  return &shape.rows;
}

void Occlusion::Forget(SDL_Texture* texture) {
  std::erase_if(shapes_, [&](const auto& entry) { return entry.first.texture == texture; });
}

}  // namespace engine
