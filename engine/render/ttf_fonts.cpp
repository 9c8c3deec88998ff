/*
 * Serves SDL_ttf faces to the drawing code and the same faces' measures to the text layout. A font
 * asset leads to a file record, and a record and a size lead to a face that is opened once and
 * kept; the lookups by character, line and advance go through those two steps. The records own the
 * faces, so a face pointer holds until Sweep drops its record or the whole object is destroyed.
 */
#include "engine/render/ttf_fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text_renderer.h"

namespace engine {

TtfFonts& TtfFonts::Installed() {
  if (auto* fonts = dynamic_cast<TtfFonts*>(&FontMetrics::current())) return *fonts;
  std::unique_ptr<TtfFonts> fonts(new TtfFonts);
  TtfFonts& installed = *fonts;
  FontMetrics::Set(std::move(fonts));
  for (Graphic* g : Graphic::All())
    if (auto* text = ComponentCast<TextRenderer>(g)) text->SetHavePropertiesChanged(true);
  return installed;
}

TtfFonts::TtfFonts() {
  ready_ = TTF_Init() == 0;
  if (!ready_) Log::Error(std::string("SDL_ttf does not start: ") + TTF_GetError());
  default_.systemPath = kDefaultFontFile;
  fallback_.systemPath = kFallbackFontFile;
}

TtfFonts::~TtfFonts() {
  auto close = [](File& file) {
    for (auto& [size, face] : file.faces) TTF_CloseFont(face.font);
    file.faces.clear();
  };
  close(default_);
  close(fallback_);
  for (auto& [id, file] : files_) close(file);
  // The faces are closed first, because TTF_CloseFont needs SDL_ttf still running, and only a
  // TTF_Init that succeeded is paired with a quit.
  if (ready_) TTF_Quit();
}

TtfFonts::File* TtfFonts::FileOf(const Font* font) {
  if (!font || font->data().empty()) return &default_;
  auto [it, made] = files_.try_emplace(font->GetInstanceID());
  if (made) {
    it->second.asset = font;
    // Copied because SDL_RWFromConstMem keeps only a pointer and SDL_ttf goes on reading glyphs
    // through it, so the bytes must stay in place while a face is open.
    it->second.bytes = font->data();
  }
  return &it->second;
}

const TtfFonts::Face* TtfFonts::Open(File& file, float size) {
  if (!ready_ || file.failed) return nullptr;
  const int pixels = std::max(1, static_cast<int>(std::lround(size)));
  if (auto it = file.faces.find(pixels); it != file.faces.end()) {
    // Sizes that round to the same pixel count share one face, so the scale is set anew at each
    // call: 11.6 and 12.4 both use 12 pixels, with scales of about 0.97 and 1.03. A held pointer
    // sees the latest scale.
    it->second.scale = size / static_cast<float>(pixels);
    return &it->second;
  }
  TTF_Font* opened = nullptr;
  std::string name = file.systemPath;
  if (file.systemPath.empty()) {
    const std::string asset = file.asset ? file.asset->name() : std::string();
    name = "'" + (asset.empty() ? std::string("(unnamed)") : asset) + "'";
    // The 1 in the call below hands rw to SDL_ttf, which closes it whether or not the font opens.
    if (SDL_RWops* rw = SDL_RWFromConstMem(file.bytes.data(), static_cast<int>(file.bytes.size())))
      opened = TTF_OpenFontRW(rw, 1, pixels);
  } else {
    opened = TTF_OpenFont(file.systemPath.c_str(), pixels);
  }
  if (!opened) {
    // One line per file: a font that does not open stays failed.
    Log::Error("Font " + name + " does not open: " + TTF_GetError());
    file.failed = true;
    return nullptr;
  }
  Face& face = file.faces[pixels];
  // Counting up first makes 1 the lowest id, so the default 0 of a Face matches no open one.
  face = {opened, ++nextFaceId_, size / static_cast<float>(pixels)};
  return &face;
}

const TtfFonts::Face* TtfFonts::FaceFor(const Font* font, float size, char32_t character) {
  File* file = FileOf(font);
  const Face* face = Open(*file, size);
  if (!face && file != &default_) face = Open(default_, size);
  if (face && TTF_GlyphIsProvided32(face->font, static_cast<Uint32>(character))) return face;
  if (const Face* fallback = Open(fallback_, size);
      fallback && TTF_GlyphIsProvided32(fallback->font, static_cast<Uint32>(character)))
    return fallback;
  return face;  // draws the font's own missing-glyph box
}

bool TtfFonts::IsOpen(uint64_t id) const {
  auto in = [id](const File& file) {
    return std::any_of(file.faces.begin(), file.faces.end(),
                       [id](const auto& entry) { return entry.second.id == id; });
  };
  return in(default_) || in(fallback_) ||
         std::any_of(files_.begin(), files_.end(),
                     [&](const auto& entry) { return in(entry.second); });
}

void TtfFonts::Sweep() {
  for (auto it = files_.begin(); it != files_.end();) {
    if (it->second.asset) {
      ++it;
      continue;
    }
    // Closed before the erase, which frees the bytes that the faces read from.
    for (auto& [size, face] : it->second.faces) TTF_CloseFont(face.font);
    it = files_.erase(it);
  }
}

LineMetrics TtfFonts::Line(const Font* font, float size) {
  File* file = FileOf(font);
  const Face* face = Open(*file, size);
  if (!face && file != &default_) face = Open(default_, size);
  if (!face) return FixedAdvanceMetrics().Line(font, size);
  const float s = face->scale;
  // SDL_ttf gives the descent as a negative number below the baseline; the sign is turned, so -3
  // becomes 3 before scaling.
  return {static_cast<float>(TTF_FontAscent(face->font)) * s,
          static_cast<float>(-TTF_FontDescent(face->font)) * s,
          static_cast<float>(TTF_FontLineSkip(face->font)) * s};
}

float TtfFonts::Advance(const Font* font, float size, char32_t character) {
  const Face* face = FaceFor(font, size, character);
  int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
  if (!face || TTF_GlyphMetrics32(face->font, static_cast<Uint32>(character), &minX, &maxX, &minY,
                                  &maxY, &advance) != 0)
    return FixedAdvanceMetrics().Advance(font, size, character);
  return static_cast<float>(advance) * face->scale;
}

}  // namespace engine
