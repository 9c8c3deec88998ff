/*
 * Draws into a 32-bit surface in memory through an SDL software renderer, reads single pixels back
 * from that surface, and saves what an SDL renderer shows as a PNG. The surface backs the SDL
 * renderer, which in turn backs the engine's renderer, so they are built in that order and torn
 * down in reverse. Saving works on the renderer it is given: pixels are read into a temporary
 * surface, encoded into a string, then written to disk.
 */
#include "engine/render/offscreen_renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "engine/core/file_io.h"
#include "engine/core/log.h"

namespace engine {

OffscreenRenderer::OffscreenRenderer(int width, int height) {
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (surface_) target_ = SDL_CreateSoftwareRenderer(surface_);
  if (!target_) {
    // Copied before the surface is freed, as later SDL calls may replace the message. The
    // destructor does not run when a constructor throws, so the surface is released here.
    const std::string why = SDL_GetError();
    if (surface_) SDL_FreeSurface(surface_);
    throw std::runtime_error("The off-screen renderer does not start: " + why);
  }
  renderer_ = std::make_unique<Renderer>(target_);
}

OffscreenRenderer::~OffscreenRenderer() {
  // Goes first because its destructor destroys glyph textures that belong to target_.
  renderer_.reset();
  SDL_DestroyRenderer(target_);
  SDL_FreeSurface(surface_);
}

int OffscreenRenderer::width() const { return surface_->w; }
int OffscreenRenderer::height() const { return surface_->h; }

Color32 OffscreenRenderer::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return {0, 0, 0, 0};
  // The pitch counts bytes, so the row is found on a byte pointer: with a pitch of 400, row 2
  // starts at byte 800.
  const auto* row = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch;
  const Uint32 pixel = reinterpret_cast<const Uint32*>(row)[x];
  Color32 c;
  SDL_GetRGBA(pixel, surface_->format, &c.r, &c.g, &c.b, &c.a);
  return c;
}

namespace {

// The PNG encoder's output, kept in memory: the file is written in one piece afterwards.
SDL_RWops* MemoryWriter(std::string& bytes) {
  SDL_RWops* out = SDL_AllocRW();
  if (!out) return nullptr;
  // Only borrowed: the string must outlive the writer.
  out->hidden.unknown.data1 = &bytes;
  out->size = [](SDL_RWops*) -> Sint64 { return -1; };
  out->seek = [](SDL_RWops*, Sint64, int) -> Sint64 { return -1; };
  out->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
  out->write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t {
    static_cast<std::string*>(self->hidden.unknown.data1)
        ->append(static_cast<const char*>(data), size * count);
    // SDL expects the number of objects written, not of bytes.
    return count;
  };
  out->close = [](SDL_RWops* self) -> int {
    SDL_FreeRW(self);
    return 0;
  };
  return out;
}

}  // namespace

bool SaveScreenshot(SDL_Renderer* renderer, const std::string& path) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer, &w, &h);
  // Without alpha: what the screen shows is opaque, whatever blending left in the alpha.
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
  std::string png, why;
  SDL_RWops* writer = MemoryWriter(png);
  const std::filesystem::path file(path);
  // Lets is_directory answer false instead of throwing.
  std::error_code ec;
  if (!shot || !writer) {
    why = SDL_GetError();
  } else if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB888, shot->pixels,
                                  shot->pitch) != 0) {
    why = SDL_GetError();
  } else if (IMG_SavePNG_RW(shot, writer, 0) != 0) {
    why = IMG_GetError();
  } else if (file.has_parent_path() && !std::filesystem::is_directory(file.parent_path(), ec)) {
    why = "there is no folder " + file.parent_path().string();
  } else if (!WriteFileAtomically(file, png, 0644)) {
    // As the settings are written: never through a link planted at the temporary name, and on
    // a full disk nothing but the file as it was.
    why = "the file cannot be written";
  }
  // IMG_SavePNG_RW leaves the writer open when its last argument is 0, so it is freed here on
  // every path.
  if (writer) SDL_FreeRW(writer);
  if (shot) SDL_FreeSurface(shot);
  if (why.empty()) return true;
  Log::Error("The screenshot " + path + " is not written: " + why);
  return false;
}

}  // namespace engine
