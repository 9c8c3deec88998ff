#pragma once

// The text back end's fonts, through SDL_ttf. Texts draw with their font asset's file; a text
// without one draws with the default Latin font (DejaVu Sans), and any character a font lacks
// comes from the Chinese-capable fallback (WenQuanYi Micro Hei), both from Debian's font
// packages. Installed as the text layout's measures, so the layout places every character
// where its glyph is drawn.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "engine/ui/font_metrics.h"

typedef struct _TTF_Font TTF_Font;

namespace engine {

class TtfFonts : public FontMetrics {
 public:
  static constexpr const char* kDefaultFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  static constexpr const char* kFallbackFontFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

  // The fonts in use as the layout's measures; installs them on first use (text laid out
  // before then is laid out again).
  static TtfFonts& Installed();
  ~TtfFonts() override;

  struct Face {
    TTF_Font* font = nullptr;
    uint64_t id = 0;  // never reused, so caches of glyphs can key on it
    float scale = 1;  // the asked size over the opened pixel size
  };
  // The face that draws `character` in `font` (null: the default) at `size`: the font's own,
  // or the fallback when it lacks the character. Null when no font opens.
  const Face* FaceFor(const Font* font, float size, char32_t character);
  // Whether a face of that id is still open.
  bool IsOpen(uint64_t id) const;
  // Closes the faces of font files that the content system has unloaded.
  void Sweep();

  LineMetrics Line(const Font* font, float size) override;
  float Advance(const Font* font, float size, char32_t character) override;

 private:
  TtfFonts();
  struct File {
    Ref<const Font> asset;      // empty for the system files
    std::string bytes;          // what SDL_ttf reads from; the asset may go first
    std::string systemPath;     // for the system files
    std::map<int, Face> faces;  // by pixel size
    bool failed = false;
  };
  const Face* Open(File& file, float size);
  File* FileOf(const Font* font);

  bool ready_ = false;
  File default_, fallback_;
  std::map<int64_t, File> files_;          // by the font asset's instance id
  static inline uint64_t nextFaceId_ = 0;  // across installations too
};

}  // namespace engine
