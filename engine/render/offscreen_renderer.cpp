/*
 * Owns an SDL surface, a software renderer drawing on it and the engine's Renderer on top, built
 * in that order and torn down in reverse. A frame drawn through the engine renderer lands in the
 * surface's memory, where PixelAt reads it directly. SaveScreenshot stands apart: it takes the SDL
 * renderer it is given and reads its output back into a temporary surface.
 */
#include "engine/render/offscreen_renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "engine/core/log.h"

namespace engine {

OffscreenRenderer::OffscreenRenderer(int width, int height) {
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (surface_) target_ = SDL_CreateSoftwareRenderer(surface_);
  if (!target_) {
    // The reason is copied before the clean-up calls SDL again, and the surface is freed by hand
    // because a throwing constructor gets no destructor call.
    const std::string why = SDL_GetError();
    if (surface_) SDL_FreeSurface(surface_);
    throw std::runtime_error("The off-screen renderer does not start: " + why);
  }
  renderer_ = std::make_unique<Renderer>(target_);
}

OffscreenRenderer::~OffscreenRenderer() {
  // The engine renderer destroys textures that belong to target_, and target_ draws on surface_,
  // so each goes before what it uses.
  renderer_.reset();
  SDL_DestroyRenderer(target_);
  SDL_FreeSurface(surface_);
}

int OffscreenRenderer::width() const { return surface_->w; }
int OffscreenRenderer::height() const { return surface_->h; }

Color32 OffscreenRenderer::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return {0, 0, 0, 0};
  // Rows are stepped in bytes by the pitch, which may exceed four times the width.
  const auto* row = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch;
  const Uint32 pixel = reinterpret_cast<const Uint32*>(row)[x];
  Color32 c;
  SDL_GetRGBA(pixel, surface_->format, &c.r, &c.g, &c.b, &c.a);
  return c;
}

bool SaveScreenshot(SDL_Renderer* renderer, const std::string& path) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer, &w, &h);
  // Without alpha: what the screen shows is opaque, whatever blending left in the alpha.
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
  bool saved = false;
  std::string why;
  const std::string temporary = path + ".tmp";
  if (!shot) {
    why = SDL_GetError();
  } else if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB888, shot->pixels,
                                  shot->pitch) != 0) {
    why = SDL_GetError();
  } else if (IMG_SavePNG(shot, temporary.c_str()) != 0) {
    why = IMG_GetError();
  } else {
    std::error_code error;
    // An existing screenshot is replaced only here, after the whole PNG has been written.
    std::filesystem::rename(temporary, path, error);
    saved = !error;
    if (error) why = error.message();
  }
  if (shot) SDL_FreeSurface(shot);
  if (!saved) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    Log::Error("The screenshot " + path + " is not written: " + why);
  }
  return saved;
}

}  // namespace engine
