#pragma once

// Draws what the interface and the world hold onto an SDL renderer. World sprites and world
// texts come first, in hierarchy order, with world units as pixels from the bottom left
// corner of the screen (the rule of the root canvases, so both line up); then the graphics of
// the canvases, by their canvas's sorting order and then in hierarchy order. Images draw their
// sprites (sliced when the sprite has borders) tinted by their colour and faded by the canvas
// groups above; a graphic whose alpha comes to 0 draws nothing. Texts draw each character's
// glyph on the character's own vertices, so bent text draws bent. Consecutive quads of one
// texture go out in one draw call.
//
// A frame is first listed as quads (texture, corners, colours, texture coordinates), then
// drawn. The software renderer leaves out every quad that nothing of would show: one whose
// pixels all lie under opaque pixels that quads after it write (see occlusion.h).

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/occlusion.h"
#include "engine/render/scaled_copies.h"
#include "engine/render/texture_cache.h"
#include "engine/render/ttf_fonts.h"
#include "engine/ui/text_renderer.h"

struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Vertex;

namespace engine {

class Transform;

struct FrameStats {
  int drawCalls = 0;
  int textureSwitches = 0;  // draw calls whose texture differs from the call before
  int quads = 0;            // drawn
  int hidden = 0;           // left out, since nothing of them would show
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
  // The same, unless the picture would be the one drawn last: the same quads at the same
  // places, in the same colours, from the same textures, on an output of the same size and
  // clear colour, with no texture made or released since. True when it drew.
  bool DrawFrameIfChanged();
  // The output has lost what was drawn (a window uncovered, a device reset): the next frame
  // draws.
  void Invalidate() { invalid_ = true; }
  // Whether the software renderer leaves out what would not show (on by default); off, every
  // quad is drawn, for comparing the two.
  void SetCulling(bool on) { culling_ = on; }
  // Of the last frame drawn.
  const FrameStats& lastFrame() const { return stats_; }
  // Decoded textures held now.
  size_t textureCount() const { return textures_.size(); }
  Color clearColor() const { return clearColor_; }
  void SetClearColor(Color color) { clearColor_ = color; }

 private:
  struct Batch;
  struct Quad;
  struct Lists;
  struct Step;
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
  // Lists what the frame draws, in drawing order.
  void Collect();
  void Push(SDL_Texture* texture, const SDL_Vertex (&corners)[4]);
  bool SameAsShown() const;
  // Draws the listed frame.
  void Paint();
  // For the software renderer: how a quad is drawn (nothing, when it would not show and
  // `cull`); planned from the last quad to the first.
  Step Plan(const Quad& quad, bool cull);
  Footprint CopyFootprint(SDL_Texture* texture, const SDL_Rect& from, const SDL_Rect& to);
  void Execute(const Step& step, const Quad& quad);
  // Adds a quad to the triangles that go out in one call, drawing those before it when its
  // texture differs.
  void Add(SDL_Texture* texture, const SDL_Vertex (&corners)[4]);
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
  std::unique_ptr<Lists> lists_;
  SDL_Texture* lastTexture_ = nullptr;
  bool anyCall_ = false;
  bool software_ = false;
  bool culling_ = true;
  bool invalid_ = true;                   // nothing drawn yet, or the output lost it
  uint64_t glyphChanges_ = 0;             // glyph textures made and released
  std::unique_ptr<ScaledCopies> copies_;  // for the software renderer only
  Occlusion occlusion_;                   // likewise
};

}  // namespace engine
