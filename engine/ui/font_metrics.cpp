/*
 * Keeps the one set of text measures in use, which is never null, and supplies the fixed-advance
 * measures, which ignore the font.
 */
#include "engine/ui/font_metrics.h"

namespace engine {
namespace {
std::unique_ptr<FontMetrics>& Installed() {
  static std::unique_ptr<FontMetrics> metrics = std::make_unique<FixedAdvanceMetrics>();
  return metrics;
}
}  // namespace

FontMetrics& FontMetrics::current() { return *Installed(); }

void FontMetrics::Set(std::unique_ptr<FontMetrics> metrics) {
  // The previous measures are destroyed here, so a reference from current() must not be kept
  // across this call.
  Installed() = metrics ? std::move(metrics) : std::make_unique<FixedAdvanceMetrics>();
}

LineMetrics FixedAdvanceMetrics::Line(const Font*, float size) {
  return {0.8f * size, 0.2f * size, size};
}

float FixedAdvanceMetrics::Advance(const Font*, float size, char32_t c) {
  return IsWideCharacter(c) ? size : size / 2;
}

bool IsWideCharacter(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace engine
