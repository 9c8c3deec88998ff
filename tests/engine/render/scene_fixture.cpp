/*
 * Builds the pieces that render tests put on screen: PNG bytes made in memory, sprites over them,
 * and canvases and rectangles in the scene. MakePng paints a surface and encodes it with
 * EncodePng, and its bytes go on to MakeSprite. Failures in SDL while making a PNG are thrown as
 * runtime_error.
 */
#include "tests/engine/render/scene_fixture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <stdexcept>

#include "engine/core/application.h"
#include "engine/ui/canvas.h"

namespace porrel::testing {
using namespace engine;

std::string EncodePng(SDL_Surface* surface) {
  // The memory stream cannot grow, so the buffer allows for uncompressed pixels plus 1024 bytes of
  // overhead: 1280 for an 8 by 8 image.
  std::string bytes(static_cast<size_t>(surface->w * surface->h * 4 + 1024), '\0');
  SDL_RWops* rw = SDL_RWFromMem(bytes.data(), static_cast<int>(bytes.size()));
  // The 0 keeps the stream open, since its position afterwards is the length of the PNG.
  const int saved = IMG_SavePNG_RW(surface, rw, 0);
  bytes.resize(static_cast<size_t>(SDL_RWtell(rw)));
  SDL_RWclose(rw);
  if (saved != 0) throw std::runtime_error(IMG_GetError());
  return bytes;
}

std::string MakePng(int width, int height, Color32 top, Color32 bottom, int topRows) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) throw std::runtime_error(SDL_GetError());
  // With height 8 and topRows 3, the lower part starts at row 3 and has 5 rows. Filling overwrites
  // alpha instead of blending, so translucent colours survive.
  const SDL_Rect upper{0, 0, width, topRows}, lower{0, topRows, width, height - topRows};
  SDL_FillRect(s, &upper, SDL_MapRGBA(s->format, top.r, top.g, top.b, top.a));
  SDL_FillRect(s, &lower, SDL_MapRGBA(s->format, bottom.r, bottom.g, bottom.b, bottom.a));
  std::string bytes = EncodePng(s);
  SDL_FreeSurface(s);
  return bytes;
}

// The bytes are not checked here, so a test can pass broken ones. The sprite owns the texture, and
// the caller must keep the sprite while it is drawn.
std::unique_ptr<Sprite> MakeSprite(std::string png, int width, int height) {
  auto texture = std::make_unique<Texture2D>("test.png", width, height, std::move(png));
  return std::make_unique<Sprite>(
      std::move(texture), Rect{0, 0, static_cast<float>(width), static_cast<float>(height)});
}

GameObject* MakeCanvas(const char* name, int sortingOrder) {
  GameObject* go = GameObject::Create(name, nullptr, TransformKind::Rect);
  go->AddComponent<Canvas>()->SetSortingOrder(sortingOrder);
  go->AddComponent<GraphicRaycaster>();
  return go;
}

GameObject* MakeRect(const char* name, GameObject* parent, Vector2 centre, Vector2 size) {
  GameObject* go = GameObject::Create(name, parent, TransformKind::Rect);
  RectTransform* rect = go->rectTransform();
  rect->SetSizeDelta(size);
  // Sets the position on screen, not an offset from the parent, so nested rectangles use the same
  // coordinates as top ones.
  rect->SetPosition({centre.x, centre.y, 0});
  return go;
}

}  // namespace porrel::testing
