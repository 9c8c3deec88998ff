#include "engine/render/renderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace engine {
namespace {
SDL_Color ToSdl(Color c) {
  const auto channel = [](float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

// The point of a character's box at box coordinates (u, v), 0 to 1, on its four vertices
// (bottom left, top left, top right, bottom right), which bending may have moved.
Vector3 OnQuad(const Vector3* q, float u, float v) {
  // The four weights add up to 1: (0.25, 0.5) takes 0.375 of each left corner and 0.125 of each
  // right one. Values outside 0 to 1 extend the quad past its edges, which glyphs wider than their
  // box rely on.
  return q[0] * ((1 - u) * (1 - v)) + q[1] * ((1 - u) * v) + q[2] * (u * v) + q[3] * (u * (1 - v));
}

// One entry of the draw list, which is in hierarchy order until sorted by canvas order.
struct Item {
  int order = 0;  // the canvas's sorting order
  Component* component = nullptr;
};

bool Same(SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Rectangles this far out are drawn as triangles: their pixel edges would not fit SDL's ints.
constexpr float kMaxCoordinate = 1 << 29;
bool Representable(float v) { return std::abs(v) <= kMaxCoordinate; }  // false for NaN

// The software renderer's pixel edge of a coordinate: it truncates, as SDL does with the
// rectangles it is given.
int Truncated(float v) { return static_cast<int>(v); }

PixelRect Pixels(const SDL_Rect& r) { return {r.x, r.y, r.w, r.h}; }
SDL_Rect Sdl(const PixelRect& r) { return {r.x, r.y, r.width, r.height}; }

// The pixels that triangles through these corners may touch: their bounds with a pixel of
// slack each way; the whole output when a corner is not finite.
Footprint TriangleBounds(const SDL_Vertex (&q)[4], int width, int height) {
  float left = q[0].position.x, right = left, top = q[0].position.y, bottom = top;
  for (const SDL_Vertex& v : q) {
    left = std::min(left, v.position.x);
    right = std::max(right, v.position.x);
    top = std::min(top, v.position.y);
    bottom = std::max(bottom, v.position.y);
  }
  if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) ||
      !std::isfinite(bottom))
    return {{0, 0, width, height}};
  const auto edge = [](float v, int size) {
    return static_cast<int>(std::clamp(v, -2.0f, static_cast<float>(size) + 2));
  };
  const int x = edge(std::floor(left) - 1, width), y = edge(std::floor(top) - 1, height);
  return {{x, y, edge(std::ceil(right) + 1, width) - x, edge(std::ceil(bottom) + 1, height) - y}};
}
}  // namespace

// Quads waiting for one SDL_RenderGeometry call, four vertices and six indices each. A null
// texture means plain coloured quads.
struct Renderer::Batch {
  SDL_Texture* texture = nullptr;
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
};

// Bottom left, top left, top right, bottom right, in output pixels from the top left.
struct Renderer::Quad {
  SDL_Texture* texture = nullptr;
  SDL_Vertex corners[4];
};

// How the software renderer draws one quad.
struct Renderer::Step {
  enum class Kind : uint8_t { Hidden, Fill, Copy, Triangles } kind = Kind::Triangles;
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  SDL_Texture* copy = nullptr;  // a scaled copy drawn whole; else `from` of the quad's texture
  SDL_Rect from{}, to{};
  // A copy at its own size goes out as the pieces of `to` that show (Lists::pieces); whole
  // when it has none.
  uint32_t firstPiece = 0, pieces = 0;
};

struct Renderer::Lists {
  std::vector<Quad> quads, shown;  // this frame's, and those of the frame drawn last
  std::vector<Step> steps;
  std::vector<Piece> pieces;  // of the steps, each step's together
  int width = 0, height = 0;  // the output's, this frame
  // Of the frame drawn last.
  int shownWidth = -1, shownHeight = -1;
  Color shownClear;
  uint64_t shownTextures = 0;
};

Renderer::Renderer(SDL_Renderer* target)
    : target_(target),
      textures_(target),
      batch_(std::make_unique<Batch>()),
      lists_(std::make_unique<Lists>()) {
  TtfFonts::Installed();  // the layout measures with the fonts that draw
  SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_BLEND);
  SDL_RendererInfo info{};
  software_ = SDL_GetRendererInfo(target_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
  if (software_) copies_ = std::make_unique<ScaledCopies>(target_);
}

// Glyph textures are raw pointers and are freed by hand; the other caches free theirs afterwards
// as members, copies_ before textures_. The SDL renderer must still exist.
Renderer::~Renderer() {
  for (auto& [face, glyphs] : glyphs_)
    for (auto& [c, glyph] : glyphs)
      if (glyph.texture) SDL_DestroyTexture(glyph.texture);
}

// World y grows upwards and output y downwards, hence the flip. On an 800 by 600 screen with a
// 1600 by 1200 output, (100, 50) becomes (200, 1100).
Vector2 Renderer::ToPixels(Vector3 world) const {
  return {world.x * scale_.x, (screenHeight_ - world.y) * scale_.y};
}

void Renderer::DrawFrame() {
  Collect();
  Paint();
}

bool Renderer::DrawFrameIfChanged() {
  Collect();
  if (!invalid_ && SameAsShown()) return false;
  Paint();
  return true;
}

bool Renderer::SameAsShown() const {
  static_assert(sizeof(Quad) == sizeof(SDL_Texture*) + 4 * sizeof(SDL_Vertex),
                "frames are compared byte for byte");
  const Lists& l = *lists_;
  return l.width == l.shownWidth && l.height == l.shownHeight && clearColor_ == l.shownClear &&
         textures_.changes() + glyphChanges_ == l.shownTextures &&
         l.quads.size() == l.shown.size() &&
         (l.quads.empty() ||
          std::memcmp(l.quads.data(), l.shown.data(), l.quads.size() * sizeof(Quad)) == 0);
}

void Renderer::Collect() {
  SweepCaches();
  Lists& l = *lists_;
  l.quads.clear();
  SDL_GetRendererOutputSize(target_, &l.width, &l.height);
  const int screenW = std::max(1, Screen::width()), screenH = std::max(1, Screen::height());
  scale_ = {static_cast<float>(l.width) / static_cast<float>(screenW),
            static_cast<float>(l.height) / static_cast<float>(screenH)};
  screenHeight_ = static_cast<float>(screenH);

  std::vector<Item> world, canvases;
  SceneManager::VisitHierarchy([&](GameObject* o) {
    if (!o->activeSelf()) return false;
    o->ForEachComponent<Component>([&](Component* c) {
      if (!c->enabled()) return;
      if (auto* g = ComponentCast<Graphic>(c)) {
        if (ComponentCast<WorldText>(g)) {
          world.push_back({0, c});
        } else if (Canvas* canvas = g->canvas()) {
          canvases.push_back({canvas->effectiveSortingOrder(), c});
        }
      } else if (ComponentCast<SpriteRenderer>(c)) {
        world.push_back({0, c});
      }
    });
    return true;
  });
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Item& a, const Item& b) { return a.order < b.order; });

  for (const std::vector<Item>* pass : {&world, &canvases})
    for (const Item& item : *pass) {
      Component* c = item.component;
      if (auto* image = ComponentCast<Image>(c)) {
        DrawImage(*image);
      } else if (auto* sprite = ComponentCast<SpriteRenderer>(c)) {
        DrawSpriteRenderer(*sprite);
      } else if (auto* text = ComponentCast<TextRenderer>(c)) {
        if (text->havePropertiesChanged()) text->ForceMeshUpdate();
        const FontAsset* font = text->font();
        DrawText(*text->transform(), text->textInfo(), font ? font->sourceFontFile() : nullptr,
                 text->fontSize(), CanvasGroup::GroupAlpha(text->gameObject()));
      } else if (auto* plain = ComponentCast<Text>(c)) {
        const RectTransform* rect = plain->gameObject()->rectTransform();
        TextInfo info;
        LayOutText(plain->text(), plain->font(), static_cast<float>(plain->fontSize()),
                   rect ? rect->rect() : Rect{}, plain->alignment(), Color32::From(plain->color()),
                   false, info);
        DrawText(*plain->transform(), info, plain->font(), static_cast<float>(plain->fontSize()),
                 CanvasGroup::GroupAlpha(plain->gameObject()));
      }
    }
}

void Renderer::Push(SDL_Texture* texture, const SDL_Vertex (&corners)[4]) {
  Quad& quad = lists_->quads.emplace_back();
  quad.texture = texture;
  std::copy(corners, corners + 4, quad.corners);
}

void Renderer::Paint() {
  Lists& l = *lists_;
  stats_ = {};
  lastTexture_ = nullptr;
  anyCall_ = false;
  if (copies_) copies_->NextFrame();
  const SDL_Color clear = ToSdl(clearColor_);
  SDL_SetRenderDrawColor(target_, clear.r, clear.g, clear.b, clear.a);
  if (software_) {
    // Under an opaque clear every pixel stays opaque, so a pixel written opaque is the same
    // whatever lay below it, its alpha included.
    const bool cull = culling_ && clear.a == 255;
    if (cull) occlusion_.Begin(l.width, l.height);
    l.pieces.clear();
    l.steps.resize(l.quads.size());
    for (size_t i = l.quads.size(); i-- > 0;) l.steps[i] = Plan(l.quads[i], cull);
    // The clear too goes only where what is drawn does not cover.
    if (!cull) {
      SDL_RenderClear(target_);
    } else if (const std::optional<PixelRect> shown =
                   occlusion_.Uncovered({{0, 0, l.width, l.height}})) {
      const SDL_Rect bounds = Sdl(*shown);
      SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_NONE);
      SDL_RenderFillRect(target_, &bounds);
    }
    for (size_t i = 0; i < l.quads.size(); ++i) Execute(l.steps[i], l.quads[i]);
  } else {
    SDL_RenderClear(target_);
    for (const Quad& quad : l.quads) Add(quad.texture, quad.corners);
  }
  Flush();
  std::swap(l.quads, l.shown);
  l.shownWidth = l.width;
  l.shownHeight = l.height;
  l.shownClear = clearColor_;
  l.shownTextures = textures_.changes() + glyphChanges_;
  invalid_ = false;
}

void Renderer::DrawImage(const Image& image) {
  const float alpha = image.combinedAlpha();
  if (alpha <= 0) return;
  const RectTransform* rect = image.gameObject()->rectTransform();
  if (!rect) return;
  Color color = image.color();
  color.a = alpha;
  DrawSprite(*rect, rect->rect(), image.sprite(), color);
}

void Renderer::DrawSpriteRenderer(const SpriteRenderer& renderer) {
  const Sprite* sprite = renderer.sprite();
  if (!sprite || renderer.color().a <= 0) return;
  const Vector2 size = sprite->size();
  // The rectangle is centred on the transform: a 40 by 20 sprite spans -20 to 20 and -10 to 10.
  DrawSprite(*renderer.transform(), {-size.x / 2, -size.y / 2, size.x, size.y}, sprite,
             renderer.color());
}

void Renderer::DrawSprite(const Transform& transform, Rect local, const Sprite* sprite,
                          Color color) {
  if (local.width <= 0 || local.height <= 0) return;
  SDL_Texture* texture = nullptr;
  // Local edges and texture coordinates, left to right and bottom to top; the texture's
  // rows count from its top.
  float xs[4] = {local.xMin(), local.xMax()}, ys[4] = {local.yMin(), local.yMax()};
  float us[4] = {0, 1}, vs[4] = {1, 0};
  int columns = 2, rows = 2;
  if (sprite) {
    const Texture2D* tex = sprite->texture();
    if (!tex || tex->width() <= 0 || tex->height() <= 0) return;
    texture = textures_.Get(*tex);
    if (!texture) return;
    const float tw = static_cast<float>(tex->width()), th = static_cast<float>(tex->height());
    const Rect r = sprite->rect();
    us[0] = r.xMin() / tw;
    us[1] = r.xMax() / tw;
    vs[0] = r.yMax() / th;
    vs[1] = r.yMin() / th;
    if (sprite->hasBorder()) {
      const Vector4 b = sprite->border();  // left, bottom, right, top
      // A rectangle narrower than both borders shrinks them alike.
      const float fx = std::min(1.0f, local.width / std::max(b.x + b.z, 1e-6f));
      const float fy = std::min(1.0f, local.height / std::max(b.y + b.w, 1e-6f));
      const float x[4] = {local.xMin(), local.xMin() + b.x * fx, local.xMax() - b.z * fx,
                          local.xMax()};
      const float y[4] = {local.yMin(), local.yMin() + b.y * fy, local.yMax() - b.w * fy,
                          local.yMax()};
      const float u[4] = {r.xMin() / tw, (r.xMin() + b.x) / tw, (r.xMax() - b.z) / tw,
                          r.xMax() / tw};
      const float v[4] = {r.yMax() / th, (r.yMax() - b.y) / th, (r.yMin() + b.w) / th,
                          r.yMin() / th};
      std::copy(x, x + 4, xs);
      std::copy(y, y + 4, ys);
      std::copy(u, u + 4, us);
      std::copy(v, v + 4, vs);
      columns = rows = 4;
    }
  }
  const SDL_Color c = ToSdl(color);
  for (int row = 0; row + 1 < rows; ++row)
    for (int col = 0; col + 1 < columns; ++col) {
      if (xs[col + 1] <= xs[col] || ys[row + 1] <= ys[row]) continue;
      SDL_Vertex corners[4];
      const int cx[4] = {col, col, col + 1, col + 1}, cy[4] = {row, row + 1, row + 1, row};
      for (int k = 0; k < 4; ++k) {
        const Vector2 p = ToPixels(transform.TransformPoint({xs[cx[k]], ys[cy[k]], 0}));
        corners[k] = {{p.x, p.y}, c, {us[cx[k]], vs[cy[k]]}};
      }
      Push(texture, corners);
    }
}

const Renderer::Glyph* Renderer::GlyphFor(const TtfFonts::Face& face, char32_t character) {
  auto& glyphs = glyphs_[face.id];
  if (auto it = glyphs.find(character); it != glyphs.end())
    return it->second.texture ? &it->second : nullptr;
  Glyph& glyph = glyphs[character];
  int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
  TTF_GlyphMetrics32(face.font, static_cast<Uint32>(character), &minX, &maxX, &minY, &maxY,
                     &advance);
  SDL_Surface* surface =
      TTF_RenderGlyph32_Blended(face.font, static_cast<Uint32>(character), {255, 255, 255, 255});
  if (!surface) return nullptr;
  glyph.texture = SDL_CreateTextureFromSurface(target_, surface);
  ++glyphChanges_;
  glyph.width = surface->w;
  glyph.height = surface->h;
  glyph.originX = -std::min(0, minX);
  glyph.ascent = TTF_FontAscent(face.font);
  SDL_FreeSurface(surface);
  if (!glyph.texture) return nullptr;
  SDL_SetTextureBlendMode(glyph.texture, SDL_BLENDMODE_BLEND);
  return &glyph;
}

void Renderer::DrawText(const Transform& transform, const TextInfo& info, const Font* font,
                        float fontSize, float alpha) {
  if (alpha <= 0 || info.meshInfo.empty()) return;
  const TextMeshInfo& mesh = info.meshInfo[0];
  TtfFonts& fonts = TtfFonts::Installed();
  for (const TextCharacterInfo& ch : info.characterInfo) {
    if (!ch.isVisible) continue;
    const size_t first = static_cast<size_t>(ch.vertexIndex);
    if (first + 4 > mesh.vertices.size() || first + 4 > mesh.colors32.size()) continue;
    const TtfFonts::Face* face = fonts.FaceFor(font, fontSize, ch.character);
    const Glyph* glyph = face ? GlyphFor(*face, ch.character) : nullptr;
    if (!glyph) continue;
    // The glyph's texture in layout units, placed at the character's origin on its baseline,
    // then carried onto the character's vertices.
    const float s = face->scale;
    const float left = ch.bottomLeft.x - static_cast<float>(glyph->originX) * s;
    const float top = ch.baseLine + static_cast<float>(glyph->ascent) * s;
    const float right = left + static_cast<float>(glyph->width) * s;
    const float bottom = top - static_cast<float>(glyph->height) * s;
    const float boxW = ch.topRight.x - ch.bottomLeft.x, boxH = ch.topRight.y - ch.bottomLeft.y;
    const Vector3* quad = &mesh.vertices[first];
    const Vector3 shift = quad[0] - ch.bottomLeft;
    auto place = [&](float x, float y) {
      if (boxW <= 0 || boxH <= 0) return Vector3{x, y, 0} + shift;
      return OnQuad(quad, (x - ch.bottomLeft.x) / boxW, (y - ch.bottomLeft.y) / boxH);
    };
    const Vector3 local[4] = {place(left, bottom), place(left, top), place(right, top),
                              place(right, bottom)};
    const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    SDL_Vertex corners[4];
    for (int k = 0; k < 4; ++k) {
      const Color32 c32 = mesh.colors32[first + static_cast<size_t>(k)];
      const Uint8 a = static_cast<Uint8>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * c32.a));
      const Vector2 p = ToPixels(transform.TransformPoint(local[k]));
      corners[k] = {{p.x, p.y}, {c32.r, c32.g, c32.b, a}, {uv[k][0], uv[k][1]}};
    }
    Push(glyph->texture, corners);
  }
}

Renderer::Step Renderer::Plan(const Quad& quad, bool cull) {
  const SDL_Vertex(&q)[4] = quad.corners;
  Step step;
  // Upright in the output, one colour, at places SDL's ints hold.
  bool upright = q[0].position.x == q[1].position.x && q[2].position.x == q[3].position.x &&
                 q[0].position.y == q[3].position.y && q[1].position.y == q[2].position.y &&
                 q[2].position.x > q[0].position.x && q[0].position.y > q[1].position.y &&
                 Same(q[0].color, q[1].color) && Same(q[0].color, q[2].color) &&
                 Same(q[0].color, q[3].color) && Representable(q[1].position.x) &&
                 Representable(q[1].position.y) && Representable(q[2].position.x) &&
                 Representable(q[0].position.y);
  const SDL_FRect to{q[1].position.x, q[1].position.y, q[2].position.x - q[1].position.x,
                     q[0].position.y - q[1].position.y};
  const SDL_Color c = q[0].color;
  if (upright && !quad.texture) {
    // Whatever covers its rectangle whole is written, not blended.
    step.kind = Step::Kind::Fill;
    step.mode = c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    step.to = {Truncated(to.x), Truncated(to.y), std::max(Truncated(to.w), 1),
               std::max(Truncated(to.h), 1)};
    if (!cull) return step;
    const Footprint drawn{Pixels(step.to), nullptr, c.a == 255};
    const std::optional<PixelRect> shown = occlusion_.Uncovered(drawn);
    if (!shown) return {Step::Kind::Hidden};
    occlusion_.Cover(drawn);
    // Each pixel of a fill is the same whatever else is filled: only what shows is.
    step.to = Sdl(*shown);
    return step;
  }
  // And upright in the texture.
  upright = upright && q[0].tex_coord.x == q[1].tex_coord.x &&
            q[2].tex_coord.x == q[3].tex_coord.x && q[0].tex_coord.y == q[3].tex_coord.y &&
            q[1].tex_coord.y == q[2].tex_coord.y && q[2].tex_coord.x > q[0].tex_coord.x &&
            q[0].tex_coord.y > q[1].tex_coord.y;
  SDL_Rect from{};
  if (upright) {
    int w = 0, h = 0;
    SDL_QueryTexture(quad.texture, nullptr, nullptr, &w, &h);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const int x0 = static_cast<int>(std::lround(q[1].tex_coord.x * fw));
    const int y0 = static_cast<int>(std::lround(q[1].tex_coord.y * fh));
    const int x1 = static_cast<int>(std::lround(q[2].tex_coord.x * fw));
    const int y1 = static_cast<int>(std::lround(q[0].tex_coord.y * fh));
    upright = x1 > x0 && y1 > y0;
    from = {x0, y0, x1 - x0, y1 - y0};
  }
  if (!upright) {
    if (cull && !occlusion_.Uncovered(TriangleBounds(q, lists_->width, lists_->height)))
      return {Step::Kind::Hidden};
    return step;
  }

  step.kind = Step::Kind::Copy;
  step.mode =
      c.a == 255 && textures_.IsOpaque(quad.texture) ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
  // Drawn from a scaled, tinted copy once there is one, else scaled and tinted as it goes.
  const int width = static_cast<int>(std::lround(to.w));
  const int height = static_cast<int>(std::lround(to.h));
  const bool tinted = c.r != 255 || c.g != 255 || c.b != 255 || c.a != 255;
  const bool copied =
      copies_ && textures_.Owns(quad.texture) && (width != from.w || height != from.h || tinted);
  const SDL_Rect direct{Truncated(to.x), Truncated(to.y), Truncated(to.w), Truncated(to.h)};
  const SDL_Rect whole{direct.x, direct.y, width, height};
  const ScaledCopy* made = copied ? copies_->Made(quad.texture, from, width, height, c) : nullptr;
  // What goes out at its own size goes out in the pieces where it shows.
  std::vector<Piece>& pieces = lists_->pieces;
  step.firstPiece = static_cast<uint32_t>(pieces.size());
  if (cull) {
    // A copy made already is placed now; else it may go out scaled now or from a copy made now.
    if (made) {
      step.pieces =
          static_cast<uint32_t>(occlusion_.Place({Pixels(whole), &made->rows}, true, pieces));
      if (step.pieces == 0) return {Step::Kind::Hidden};
    } else if (!occlusion_.Uncovered(CopyFootprint(quad.texture, from, direct)) &&
               !(copied && occlusion_.Uncovered(CopyFootprint(quad.texture, from, whole)))) {
      return {Step::Kind::Hidden};
    }
  }
  const ScaledCopy* copy = copied ? copies_->Find(quad.texture, from, width, height, c) : nullptr;
  step.copy = copy ? copy->texture : nullptr;
  step.from = copy ? SDL_Rect{0, 0, width, height} : from;
  step.to = copy ? whole : direct;
  if (!cull || made) return step;
  const Footprint drawn =
      copy ? Footprint{Pixels(whole), &copy->rows} : CopyFootprint(quad.texture, from, direct);
  // A copy's own pixels carry its tint's alpha; a quad faded as it goes writes none opaque.
  const bool asDrawn = copy || c.a == 255;
  if (step.from.w == step.to.w && step.from.h == step.to.h) {
    step.pieces = static_cast<uint32_t>(occlusion_.Place(drawn, asDrawn, pieces));
    if (step.pieces == 0) return {Step::Kind::Hidden};
    return step;
  }
  if (copied && !occlusion_.Uncovered(drawn)) return {Step::Kind::Hidden};
  if (asDrawn) occlusion_.Cover(drawn);
  return step;
}

Footprint Renderer::CopyFootprint(SDL_Texture* texture, const SDL_Rect& from, const SDL_Rect& to) {
  Footprint drawn{Pixels(to)};
  // A texture of its own (a glyph) may change any pixel of its rectangle and covers none.
  const TextureAlpha* alpha = textures_.AlphaOf(texture);
  if (!alpha) return drawn;
  if (alpha->alpha.empty()) {
    drawn.opaque = true;
    return drawn;
  }
  drawn.rows = occlusion_.Rows(texture, *alpha, Pixels(from), to.w, to.h);
  return drawn;
}

void Renderer::Execute(const Step& step, const Quad& quad) {
  const SDL_Color c = quad.corners[0].color;
  switch (step.kind) {
    case Step::Kind::Hidden:
      ++stats_.hidden;
      return;
    case Step::Kind::Fill:
      SDL_SetRenderDrawBlendMode(target_, step.mode);
      SDL_SetRenderDrawColor(target_, c.r, c.g, c.b, c.a);
      SDL_RenderFillRect(target_, &step.to);
      break;
    case Step::Kind::Copy: {
      SDL_Texture* texture = step.copy ? step.copy : quad.texture;
      if (!step.copy) {
        SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(texture, c.a);
      }
      ++stats_.quads;
      if (step.pieces == 0) {
        SDL_SetTextureBlendMode(texture, step.mode);
        SDL_RenderCopy(target_, texture, &step.from, &step.to);
        CountCall(quad.texture);
        return;
      }
      // The pieces of a quad lie apart, so they may go in any order: those of the texture's
      // blend mode now first (a change of mode makes the software renderer choose its blitter
      // again), then the others.
      SDL_BlendMode current = SDL_BLENDMODE_BLEND;
      SDL_GetTextureBlendMode(texture, &current);
      const bool opaqueFirst = current == SDL_BLENDMODE_NONE;
      const Piece* pieces = &lists_->pieces[step.firstPiece];
      for (const bool opaque : {opaqueFirst, !opaqueFirst}) {
        bool modeSet = false;
        for (const Piece* p = pieces; p != pieces + step.pieces; ++p) {
          if (p->opaque != opaque) continue;
          if (!modeSet) SDL_SetTextureBlendMode(texture, opaque ? SDL_BLENDMODE_NONE : step.mode);
          modeSet = true;
          const SDL_Rect from{step.from.x + p->at.x - step.to.x, step.from.y + p->at.y - step.to.y,
                              p->at.width, p->at.height};
          const SDL_Rect to = Sdl(p->at);
          SDL_RenderCopy(target_, texture, &from, &to);
          CountCall(quad.texture);
        }
      }
      return;
    }
    case Step::Kind::Triangles:
      // The software renderer fills triangles pixel by pixel; only these go out that way.
      Add(quad.texture, quad.corners);
      Flush();
      return;
  }
  CountCall(quad.texture);
  ++stats_.quads;
}

void Renderer::Add(SDL_Texture* texture, const SDL_Vertex (&corners)[4]) {
  Batch& b = *batch_;
  if (texture != b.texture && !b.vertices.empty()) Flush();
  b.texture = texture;
  const int base = static_cast<int>(b.vertices.size());
  b.vertices.insert(b.vertices.end(), corners, corners + 4);
  for (int i : {0, 1, 2, 0, 2, 3}) b.indices.push_back(base + i);
  ++stats_.quads;
}

void Renderer::Flush() {
  Batch& b = *batch_;
  if (b.vertices.empty()) return;
  // Copies of rectangles may have left other modes set.
  if (b.texture) {
    SDL_SetTextureBlendMode(b.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(b.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(b.texture, 255);
  } else {
    SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_BLEND);
  }
  SDL_RenderGeometry(target_, b.texture, b.vertices.data(), static_cast<int>(b.vertices.size()),
                     b.indices.data(), static_cast<int>(b.indices.size()));
  CountCall(b.texture);
  b.vertices.clear();
  b.indices.clear();
}

void Renderer::CountCall(SDL_Texture* texture) {
  // A null texture is a real value here, so anyCall_ tells the first call apart. Textures A, A, B,
  // null make four calls and two switches.
  if (anyCall_ && texture != lastTexture_) ++stats_.textureSwitches;
  anyCall_ = true;
  lastTexture_ = texture;
  ++stats_.drawCalls;
}

void Renderer::SweepCaches() {
  textures_.Sweep([this](SDL_Texture* texture) {
    if (copies_) copies_->Forget(texture);
    occlusion_.Forget(texture);
  });
  TtfFonts& fonts = TtfFonts::Installed();
  fonts.Sweep();
  for (auto it = glyphs_.begin(); it != glyphs_.end();) {
    if (fonts.IsOpen(it->first)) {
      ++it;
      continue;
    }
    for (auto& [c, glyph] : it->second)
      if (glyph.texture) SDL_DestroyTexture(glyph.texture);
    ++glyphChanges_;
    it = glyphs_.erase(it);
  }
}

}  // namespace engine
