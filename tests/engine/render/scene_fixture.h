#pragma once

// Small interface scenes for the renderer's tests, and PNG images made in memory.

#include <memory>
#include <string>

#include "engine/content/assets.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/ui/text_renderer.h"

struct SDL_Surface;

namespace porrel::testing {

// The PNG file of a surface.
std::string EncodePng(SDL_Surface* surface);
// A PNG of `width` by `height` pixels: the top `topRows` rows `top`, the rest `bottom`.
std::string MakePng(int width, int height, engine::Color32 top, engine::Color32 bottom,
                    int topRows);
// A sprite of the whole image, owning its texture.
std::unique_ptr<engine::Sprite> MakeSprite(std::string png, int width, int height);

// A root canvas with a raycaster, of the given sorting order.
engine::GameObject* MakeCanvas(const char* name, int sortingOrder);
// An interface object under `parent`, with its rectangle at the screen position (pixels from
// the bottom left corner) of its centre, for a root canvas covering the screen.
engine::GameObject* MakeRect(const char* name, engine::GameObject* parent, engine::Vector2 centre,
                             engine::Vector2 size);

}  // namespace porrel::testing
