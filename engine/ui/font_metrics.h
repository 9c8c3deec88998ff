#pragma once

// How wide characters are and how lines stand, for the text layout. The default is a
// fixed-advance font of the engine's own (each character fontSize / 2 wide, East Asian wide
// characters fontSize, lines fontSize apart, the baseline 0.8 fontSize below the line top),
// so headless layout needs no font files. A text back end that draws real fonts installs its
// own measures, so that the positions the layout reports are where the glyphs are drawn.

#include <memory>

#include "engine/assets/assets.h"

namespace engine {

struct LineMetrics {
  float ascent = 0;      // above the baseline
  float descent = 0;     // below it, positive
  float lineHeight = 0;  // from one baseline to the next
};

class FontMetrics {
 public:
  virtual ~FontMetrics() = default;
  // `font` is the font file; null stands for the back end's default fonts.
  virtual LineMetrics Line(const Font* font, float size) = 0;
  virtual float Advance(const Font* font, float size, char32_t character) = 0;

  // The measures in use: the fixed-advance ones unless a back end set its own.
  static FontMetrics& current();
  // Null puts the fixed-advance measures back.
  static void Set(std::unique_ptr<FontMetrics> metrics);
};

class FixedAdvanceMetrics : public FontMetrics {
 public:
  LineMetrics Line(const Font* font, float size) override;
  float Advance(const Font* font, float size, char32_t character) override;
};

// East Asian wide and full-width characters.
bool IsWideCharacter(char32_t c);

}  // namespace engine
