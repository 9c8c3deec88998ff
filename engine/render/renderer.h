#pragma once

// Draws what the interface and the world hold onto an SDL renderer. World sprites and world
// texts come first, in hierarchy order, with world units as pixels from the bottom left
// corner of the screen (the rule of the root canvases, so both line up); then the graphics of
// the canvases, by their canvas's sorting order and then in hierarchy order. Images draw their
// sprites (sliced when the sprite has borders) tinted by their colour and faded by the canvas
// groups above; a graphic whose alpha comes to 0 draws nothing. Texts draw each character's
// glyph on the character's own vertices, so bent text draws bent. Consecutive quads of one
// texture go out in one draw call.

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/scaled_copies.h"
#include "engine/render/texture_cache.h"
#include "engine/render/ttf_fonts.h"
#include "engine/ui/text_renderer.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Vertex;

namespace engine {

class Transform;

struct FrameStats {
  int drawCalls = 0;
  int textureSwitches = 0;  // draw calls whose texture differs from the call before
  int quads = 0;
};

class Renderer {
 public:
  // Draws on `target`, which stays the caller's.
  explicit Renderer(SDL_Renderer* target);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Clears the output and draws everything as it stands now.
  void DrawFrame();
  const FrameStats& lastFrame() const { return stats_; }
  // Decoded textures held now.
  size_t textureCount() const { return textures_.size(); }
  Color clearColor() const { return clearColor_; }
  void SetClearColor(Color color) { clearColor_ = color; }

 private:
  struct Batch;
  struct Glyph {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    int originX = 0;  // of the glyph's origin inside the texture
    int ascent = 0;   // of its face, from the texture's top to the baseline
  };

  void DrawImage(const class Image& image);
  void DrawSpriteRenderer(const class SpriteRenderer& sprite);
  void DrawText(const Transform& transform, const TextInfo& info, const Font* font, float fontSize,
                float alpha);
  // A sprite (or a plain rectangle without one) over a local rectangle, sliced at the
  // sprite's borders.
  void DrawSprite(const Transform& transform, Rect local, const Sprite* sprite, Color color);
  const Glyph* GlyphFor(const TtfFonts::Face& face, char32_t character);
  Vector2 ToPixels(Vector3 world) const;
  void Add(SDL_Texture* texture, const SDL_Vertex (&corners)[4]);
  // Draws an upright one-colour quad as a rectangle copy; false for any other quad.
  bool CopyRectangle(SDL_Texture* texture, const SDL_Vertex (&corners)[4]);
  void Flush();
  void CountCall(SDL_Texture* texture);
  void SweepCaches();

  SDL_Renderer* target_;
  TextureCache textures_;
  // Glyph textures by face, then by character.
  std::map<uint64_t, std::unordered_map<char32_t, Glyph>> glyphs_;
  Color clearColor_ = Color::black();
  FrameStats stats_;
  Vector2 scale_{1, 1};  // output pixels per screen pixel
  float screenHeight_ = 0;
  std::unique_ptr<Batch> batch_;
  SDL_Texture* lastTexture_ = nullptr;
  bool anyCall_ = false;
  bool software_ = false;
  std::unique_ptr<ScaledCopies> copies_;  // for the software renderer only
};

}  // namespace engine
