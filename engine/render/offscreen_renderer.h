#pragma once

// The renderer without a display: an SDL software renderer drawing on a surface of its own,
// for tests, benchmarks and screenshots.

#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/render/renderer.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace engine {

class OffscreenRenderer {
 public:
  OffscreenRenderer(int width, int height);
  ~OffscreenRenderer();
  OffscreenRenderer(const OffscreenRenderer&) = delete;
  OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

  Renderer& renderer() { return *renderer_; }
  SDL_Renderer* target() const { return target_; }
  void DrawFrame() { renderer_->DrawFrame(); }
  int width() const;
  int height() const;
  // The pixel at (x, y), counted from the top left corner of the output.
  Color32 PixelAt(int x, int y) const;

 private:
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* target_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
};

// Writes what an SDL renderer shows now as a PNG file, as WriteFileAtomically writes (a fresh
// temporary file beside it, never a link planted there, synced and renamed), into a folder
// that exists: a failed write, a full disk included, leaves no half file. False with one error
// line on failure.
bool SaveScreenshot(SDL_Renderer* renderer, const std::string& path);

}  // namespace engine
