#pragma once

// A screenshot's pixels, read back through SDL_image, in the objects' coordinates: pixels from
// the bottom left corner.
#include <SDL.h>
#include <SDL_image.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

namespace porrel::testing {

using Rgb = std::array<int, 3>;

class Picture {
 public:
  explicit Picture(const std::filesystem::path& file) {
    if (SDL_Surface* loaded = IMG_Load(file.c_str())) {
      surface_.reset(SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0));
      SDL_FreeSurface(loaded);
    }
  }
  bool loaded() const { return surface_ != nullptr; }
  int width() const { return surface_ ? surface_->w : 0; }
  int height() const { return surface_ ? surface_->h : 0; }
  // The colour at a point; (-1, -1, -1) outside the picture.
  Rgb At(double x, double y) const { return At(static_cast<int>(x), static_cast<int>(y)); }
  Rgb At(int column, int fromBottom) const {
    const uint8_t* p = Pixel(column, fromBottom);
    return p ? Rgb{p[0], p[1], p[2]} : Rgb{-1, -1, -1};
  }
  // The opacity at a point, 0 to 255; 0 outside.
  int AlphaAt(int column, int fromBottom) const {
    const uint8_t* p = Pixel(column, fromBottom);
    return p ? p[3] : 0;
  }
  SDL_Surface* surface() const { return surface_.get(); }

 private:
  const uint8_t* Pixel(int column, int fromBottom) const {
    if (!surface_) return nullptr;
    const int row = surface_->h - 1 - fromBottom;
    if (column < 0 || row < 0 || column >= surface_->w || row >= surface_->h) return nullptr;
    return static_cast<const uint8_t*>(surface_->pixels) + row * surface_->pitch + column * 4;
  }
  struct Free {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
  };
  std::unique_ptr<SDL_Surface, Free> surface_;
};

// Whether two colours are alike, each channel within the tolerance.
inline ::testing::AssertionResult Near(const Rgb& seen, const Rgb& wanted, int tolerance = 12) {
  for (size_t i = 0; i < 3; ++i)
    if (std::abs(seen[i] - wanted[i]) > tolerance)
      return ::testing::AssertionFailure()
             << "(" << seen[0] << ", " << seen[1] << ", " << seen[2] << ") where (" << wanted[0]
             << ", " << wanted[1] << ", " << wanted[2] << ") should show";
  return ::testing::AssertionSuccess();
}

}  // namespace porrel::testing
