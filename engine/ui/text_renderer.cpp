/*
 * Turns a text with link tags into positioned characters, links and vertices, and finds the link
 * under a point. Marked texts wait in a shared list until UpdateChanged takes them through
 * ForceMeshUpdate, which generates the geometry and then raises textChanged. LayOutText does the
 * work in two passes: the first sets characters from the area's top left corner and wraps lines,
 * the second shifts the finished lines into their alignment and measures the visible characters.
 * FindIntersectingLink relies on the character boxes left by the last generation.
 */
#include "engine/ui/text_renderer.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/font_metrics.h"

namespace engine {
namespace {
constexpr char32_t kReplacement = 0xFFFD;

// One code point from UTF-8; a broken sequence gives U+FFFD and skips one byte.
char32_t NextCodePoint(std::string_view s, size_t& i) {
  // Needs i < s.size(). Each path moves i on by at least one byte, so a caller's loop ends on
  // broken input too.
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  int extra = 0;
  char32_t cp = 0;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    ++i;
    return kReplacement;
  }
  // The sequence is cut off by the end of the text; without this check the loop below would read
  // past it.
  if (i + extra >= s.size()) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k <= extra; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // The smallest code point that needs each number of extra bytes; anything lower is an overlong
  // form. C0 80 decodes to 0, below 0x80, and so gives two replacements, one for each byte.
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += extra + 1;
  return cp;
}

// Blanks, the newline among them, get a character record but no vertices, and a line may break
// after one. That includes the no-break space, 0xA0.
bool IsBlank(char32_t c) { return c <= 0x20 || c == 0x85 || c == 0xA0 || c == 0x3000; }

// A link tag at `i`: an opening one gives its id, a closing one an empty id. `end` is the
// position after the tag.
bool ReadLinkTag(std::string_view s, size_t i, bool& opening, std::string& id, size_t& end) {
  // A malformed or unfinished tag returns false, and the caller then shows its '<' as ordinary
  // text.
  constexpr std::string_view kOpen = "<link=", kClose = "</link>";
  if (s.substr(i, kClose.size()) == kClose) {
    opening = false;
    end = i + kClose.size();
    return true;
  }
  if (s.substr(i, kOpen.size()) != kOpen) return false;
  size_t at = i + kOpen.size();
  if (at < s.size() && s[at] == '"') {
    const size_t quote = s.find('"', at + 1);
    if (quote == std::string_view::npos || quote + 1 >= s.size() || s[quote + 1] != '>')
      return false;
    // In <link="a">x the quotes are at 6 and 8, so the id is one character long and end is 10, at
    // the x.
    id = std::string(s.substr(at + 1, quote - at - 1));
    end = quote + 2;
  } else {
    const size_t close = s.find('>', at);
    if (close == std::string_view::npos) return false;
    id = std::string(s.substr(at, close - at));
    end = close + 1;
  }
  opening = true;
  return true;
}
}  // namespace

ENGINE_REGISTER_COMPONENT(TextLabel, "engine.TextLabel");
ENGINE_REGISTER_COMPONENT(WorldText, "engine.WorldText");

Color32 Color32::From(Color c) {
  const auto channel = [](float v) {
    // The clamp must come before the cast, as a value above 255 would wrap around in uint8_t. 0.5
    // gives 127.5, rounded to 128.
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

void TextRenderer::SetText(std::string text) {
  text_ = std::move(text);
  MarkChanged();
}

void TextRenderer::SetFont(FontAsset* font) {
  font_ = font;
  MarkChanged();
}

void TextRenderer::SetFontSharedMaterial(Material* material) {
  material_ = material;
  MarkChanged();
}

void TextRenderer::SetFontSize(float size) {
  fontSize_ = size;
  MarkChanged();
}

void TextRenderer::SetAlignment(TextAnchor alignment) {
  alignment_ = alignment;
  havePropertiesChanged_ = true;
}

void TextRenderer::SetEnableWordWrapping(bool wrap) {
  wordWrapping_ = wrap;
  MarkChanged();
}

void TextRenderer::SetColor(Color color) {
  Graphic::SetColor(color);
  MarkChanged();
}

Event<Object*>& TextRenderer::textChanged() {
  static Event<Object*> event;
  return event;
}

void TextRenderer::ForceMeshUpdate() {
  Generate();
  // Cleared before the event, so that a change made by a listener marks the text again. A text
  // still on the list is later skipped by UpdateChanged because the flag is down.
  havePropertiesChanged_ = false;
  textChanged().Raise(this);
}

namespace {
// The texts marked changed since the last layout phase, in the order they were marked.
std::vector<Ref<TextRenderer>>& ChangedTexts() {
  // Never deleted, so the list stays usable while other static objects are destroyed at exit.
  static auto* texts = new std::vector<Ref<TextRenderer>>();
  return *texts;
}
}  // namespace

void TextRenderer::MarkChanged() {
  havePropertiesChanged_ = true;
  // queued_ keeps a text on the list at most once, however many properties change before the
  // layout phase.
  if (queued_) return;
  queued_ = true;
  ChangedTexts().emplace_back(this);
}

void TextRenderer::OnEnable() {
  Graphic::OnEnable();
  // A new text starts with the flag set but is on no list; this puts it there.
  if (havePropertiesChanged_) MarkChanged();
}

void TextRenderer::UpdateChanged() {
  std::vector<Ref<TextRenderer>> changed;
  // The swap lets listeners mark texts during the loop: those go to the fresh list and wait for
  // the next call.
  changed.swap(ChangedTexts());
  for (const Ref<TextRenderer>& ref : changed) {
    TextRenderer* r = ref.get();
    if (!r) continue;
    // Cleared before the update, or a change made by a listener could not queue this text again.
    r->queued_ = false;
    // A disabled one is queued again when it is enabled.
    if (r->isActiveAndEnabled() && r->havePropertiesChanged_)
      LogExceptions(
          "a text's update", [r] { r->ForceMeshUpdate(); }, r);
  }
}

void TextRenderer::Generate() {
  const RectTransform* rect = gameObject() ? gameObject()->rectTransform() : nullptr;
  const FontAsset* font = font_.get();
  bounds_ = LayOutText(text_, font ? font->sourceFontFile() : nullptr, fontSize_,
                       rect ? rect->rect() : Rect{}, alignment_, Color32::From(color()), true,
                       textInfo_, wordWrapping_);
}

Rect LayOutText(std::string_view s, const Font* font, float size, Rect area, TextAnchor alignment,
                Color32 colour, bool readLinks, TextInfo& info, bool wordWrapping) {
  info = TextInfo{};
  info.meshInfo.resize(1);
  TextMeshInfo& mesh = info.meshInfo[0];
  FontMetrics& metrics = FontMetrics::current();
  const LineMetrics lineMetrics = metrics.Line(font, size);
  float x = area.xMin();
  int line = 0;
  int openLink = -1;
  std::vector<int> lineOf;       // of each character
  std::vector<float> lineWidth;  // up to the end of the last character of each line
  lineWidth.push_back(0);
  // Where the line in the making may break: the first character that would go on in the next
  // line, where it starts, and the line's width without the blanks before it.
  size_t lineStart = 0, breakAt = 0;
  float breakX = 0, breakWidth = 0, inkEnd = 0;  // inkEnd: after the line's last visible one
  bool afterBlank = false, afterWide = false;

  size_t i = 0;
  while (i < s.size()) {
    if (readLinks && s[i] == '<') {
      bool opening = false;
      std::string id;
      size_t end = 0;
      if (ReadLinkTag(s, i, opening, id, end)) {
        if (opening) {
          // Links do not nest: an opening tag ends the link before it, and one never closed runs
          // to the end of the text. In "ab <link=x>cd</link>" the link starts at character 3 and
          // has length 2.
          openLink = static_cast<int>(info.linkInfo.size());
          info.linkInfo.push_back({std::move(id), info.characterCount, 0});
        } else {
          openLink = -1;
        }
        i = end;
        continue;
      }
    }
    const char32_t c = NextCodePoint(s, i);
    const float advance = c == U'\n' ? 0 : metrics.Advance(font, size, c);
    const size_t here = info.characterInfo.size();
    if (wordWrapping && c != U'\n' && !IsBlank(c)) {
      // A break needs an earlier character on the line, so a line never breaks before its first
      // one.
      if (here > lineStart && (afterBlank || afterWide || IsWideCharacter(c))) {
        breakAt = here;
        breakX = x;
        breakWidth = inkEnd;
      }
      // With advances of 10 and an area from 0 to 50, "aaa bbb" overflows at the second b, where x
      // is 50. The break is at character 4 with breakX 40 and breakWidth 30, so the first b moves
      // back by 40 to the next line and x becomes 10. Blanks never cause a wrap, and a word with
      // no break before it runs past the edge.
      if (x + advance > area.xMax() && breakAt > lineStart) {
        // The characters from the break on start the next line.
        const Vector3 shift{area.xMin() - breakX, -lineMetrics.lineHeight, 0};
        for (size_t k = breakAt; k < here; ++k) {
          TextCharacterInfo& moved = info.characterInfo[k];
          moved.bottomLeft = moved.bottomLeft + shift;
          moved.topRight = moved.topRight + shift;
          moved.baseLine += shift.y;
          lineOf[k] = line + 1;
          if (moved.isVisible)
            for (int v = 0; v < 4; ++v)
              mesh.vertices[static_cast<size_t>(moved.vertexIndex + v)] =
                  mesh.vertices[static_cast<size_t>(moved.vertexIndex + v)] + shift;
        }
        lineWidth.back() = breakWidth;
        ++line;
        x += shift.x;
        inkEnd = x - area.xMin();
        lineWidth.push_back(inkEnd);
        lineStart = breakAt;
      }
    }
    const float baseline =
        area.yMax() - lineMetrics.ascent - static_cast<float>(line) * lineMetrics.lineHeight;
    TextCharacterInfo ch;
    ch.character = c;
    ch.index = info.characterCount;
    ch.isVisible = !IsBlank(c);
    // For a blank this is only where the next visible character's vertices will start, so check
    // isVisible before using it.
    ch.vertexIndex = static_cast<int>(mesh.vertices.size());
    ch.baseLine = baseline;
    ch.bottomLeft = {x, baseline - lineMetrics.descent, 0};
    ch.topRight = {x + advance, baseline + lineMetrics.ascent, 0};
    if (ch.isVisible) {
      const Vector3 bl = ch.bottomLeft, tr = ch.topRight;
      mesh.vertices.insert(mesh.vertices.end(), {bl, {bl.x, tr.y, 0}, tr, {tr.x, bl.y, 0}});
      mesh.colors32.insert(mesh.colors32.end(), 4, colour);
    }
    info.characterInfo.push_back(ch);
    lineOf.push_back(line);
    ++info.characterCount;
    if (openLink >= 0) ++info.linkInfo[openLink].linkTextLength;
    if (c == U'\n') {
      x = area.xMin();
      ++line;
      lineWidth.push_back(0);
      // The newline itself was recorded on the line it ends; the new line starts with the
      // character after it.
      lineStart = breakAt = info.characterInfo.size();
      inkEnd = 0;
    } else {
      x += advance;
      // Trailing blanks count here, so they affect the alignment of a line ended by a newline or
      // by the end of the text. A wrapped line gets breakWidth instead.
      lineWidth.back() = x - area.xMin();
      if (ch.isVisible) inkEnd = x - area.xMin();
    }
    afterBlank = IsBlank(c) && c != U'\n';
    afterWide = IsWideCharacter(c);
  }

  // Alignment moves whole lines; the top left needs no move.
  const int column = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
  const float textHeight =
      static_cast<float>(line) * lineMetrics.lineHeight + lineMetrics.ascent + lineMetrics.descent;
  // With height 100 and text height 40, the middle row moves down by 30 and the lower one by 60.
  // Text taller than the area moves up instead.
  const float dy = -(area.height - textHeight) * static_cast<float>(row) / 2;
  bool anyVisible = false;
  float minX = 0, minY = 0, maxX = 0, maxY = 0;  // of the visible characters
  for (size_t k = 0; k < info.characterInfo.size(); ++k) {
    TextCharacterInfo& ch = info.characterInfo[k];
    const float dx =
        (area.width - lineWidth[static_cast<size_t>(lineOf[k])]) * static_cast<float>(column) / 2;
    if (dx != 0 || dy != 0) {
      const Vector3 shift{dx, dy, 0};
      ch.bottomLeft = ch.bottomLeft + shift;
      ch.topRight = ch.topRight + shift;
      ch.baseLine += dy;
      if (ch.isVisible)
        for (int v = 0; v < 4; ++v)
          mesh.vertices[static_cast<size_t>(ch.vertexIndex + v)] =
              mesh.vertices[static_cast<size_t>(ch.vertexIndex + v)] + shift;
    }
    if (!ch.isVisible) continue;
    const Vector3 bl = ch.bottomLeft, tr = ch.topRight;
    // The first visible character sets the bounds, so the initial zeros never stretch them.
    minX = anyVisible ? std::min(minX, bl.x) : bl.x;
    minY = anyVisible ? std::min(minY, bl.y) : bl.y;
    maxX = anyVisible ? std::max(maxX, tr.x) : tr.x;
    maxY = anyVisible ? std::max(maxY, tr.y) : tr.y;
    anyVisible = true;
  }
  return anyVisible ? Rect{minX, minY, maxX - minX, maxY - minY} : Rect{};
}

int TextRenderer::FindIntersectingLink(Vector3 worldPoint) const {
  const Vector3 scale = transform()->lossyScale();
  // With a zero scale the world point has no inverse in local space.
  if (scale.x == 0 || scale.y == 0) return -1;
  const Vector3 p = transform()->InverseTransformPoint(worldPoint);
  for (size_t l = 0; l < textInfo_.linkInfo.size(); ++l) {
    const TextLinkInfo& link = textInfo_.linkInfo[l];
    for (int k = 0; k < link.linkTextLength; ++k) {
      const size_t ci = static_cast<size_t>(link.linkTextfirstCharacterIndex + k);
      // textInfo gives callers write access, so a link's range may no longer match the characters.
      if (ci >= textInfo_.characterInfo.size()) break;
      const TextCharacterInfo& ch = textInfo_.characterInfo[ci];
      // Edges count as inside and z is ignored. These are the layout's boxes, so bending the
      // vertices does not move them. Where two links touch, the earlier one wins.
      if (p.x >= ch.bottomLeft.x && p.x <= ch.topRight.x && p.y >= ch.bottomLeft.y &&
          p.y <= ch.topRight.y)
        return static_cast<int>(l);
    }
  }
  return -1;
}

}  // namespace engine
