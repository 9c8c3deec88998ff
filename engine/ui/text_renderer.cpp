#include "engine/ui/text_renderer.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace engine {
namespace {
constexpr float kAscent = 0.8f;   // of the font size, above the baseline
constexpr float kDescent = 0.2f;  // below it
constexpr char32_t kReplacement = 0xFFFD;

// One code point from UTF-8; a broken sequence gives U+FFFD and skips one byte.
char32_t NextCodePoint(std::string_view s, size_t& i) {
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
  if (i + extra >= s.size()) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k <= extra; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += extra + 1;
  return cp;
}

bool IsBlank(char32_t c) { return c <= 0x20 || c == 0x85 || c == 0xA0 || c == 0x3000; }
// East Asian wide and full-width characters.
bool IsWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// A link tag at `i`: an opening one gives its id, a closing one an empty id. `end` is the
// position after the tag.
bool ReadLinkTag(std::string_view s, size_t i, bool& opening, std::string& id, size_t& end) {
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
  havePropertiesChanged_ = false;
  textChanged().Raise(this);
}

namespace {
// The texts marked changed since the last layout phase, in the order they were marked.
std::vector<Ref<TextRenderer>>& ChangedTexts() {
  static auto* texts = new std::vector<Ref<TextRenderer>>();
  return *texts;
}
}  // namespace

void TextRenderer::MarkChanged() {
  havePropertiesChanged_ = true;
  if (queued_) return;
  queued_ = true;
  ChangedTexts().emplace_back(this);
}

void TextRenderer::OnEnable() {
  Graphic::OnEnable();
  if (havePropertiesChanged_) MarkChanged();
}

void TextRenderer::UpdateChanged() {
  std::vector<Ref<TextRenderer>> changed;
  changed.swap(ChangedTexts());
  for (const Ref<TextRenderer>& ref : changed) {
    TextRenderer* r = ref.get();
    if (!r) continue;
    r->queued_ = false;
    // A disabled one is queued again when it is enabled.
    if (r->isActiveAndEnabled() && r->havePropertiesChanged_)
      LogExceptions(
          "a text's update", [r] { r->ForceMeshUpdate(); }, r);
  }
}

void TextRenderer::Generate() {
  textInfo_ = TextInfo{};
  textInfo_.meshInfo.resize(1);
  TextMeshInfo& mesh = textInfo_.meshInfo[0];
  const RectTransform* rect = gameObject() ? gameObject()->rectTransform() : nullptr;
  const Rect area = rect ? rect->rect() : Rect{};
  const float size = fontSize_;
  const Color32 colour = Color32::From(color());
  float x = area.xMin();
  int line = 0;
  int openLink = -1;
  bool anyVisible = false;
  float minX = 0, minY = 0, maxX = 0, maxY = 0;  // of the visible characters

  const std::string_view s = text_;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '<') {
      bool opening = false;
      std::string id;
      size_t end = 0;
      if (ReadLinkTag(s, i, opening, id, end)) {
        if (opening) {
          openLink = static_cast<int>(textInfo_.linkInfo.size());
          textInfo_.linkInfo.push_back({std::move(id), textInfo_.characterCount, 0});
        } else {
          openLink = -1;
        }
        i = end;
        continue;
      }
    }
    const char32_t c = NextCodePoint(s, i);
    const float baseline = area.yMax() - kAscent * size - static_cast<float>(line) * size;
    const float advance = c == U'\n' ? 0 : (IsWide(c) ? size : size / 2);
    TextCharacterInfo info;
    info.character = c;
    info.index = textInfo_.characterCount;
    info.isVisible = !IsBlank(c);
    info.vertexIndex = static_cast<int>(mesh.vertices.size());
    info.baseLine = baseline;
    info.bottomLeft = {x, baseline - kDescent * size, 0};
    info.topRight = {x + advance, baseline + kAscent * size, 0};
    if (info.isVisible) {
      const Vector3 bl = info.bottomLeft, tr = info.topRight;
      mesh.vertices.insert(mesh.vertices.end(), {bl, {bl.x, tr.y, 0}, tr, {tr.x, bl.y, 0}});
      mesh.colors32.insert(mesh.colors32.end(), 4, colour);
      minX = anyVisible ? std::min(minX, bl.x) : bl.x;
      minY = anyVisible ? std::min(minY, bl.y) : bl.y;
      maxX = anyVisible ? std::max(maxX, tr.x) : tr.x;
      maxY = anyVisible ? std::max(maxY, tr.y) : tr.y;
      anyVisible = true;
    }
    textInfo_.characterInfo.push_back(info);
    ++textInfo_.characterCount;
    if (openLink >= 0) ++textInfo_.linkInfo[openLink].linkTextLength;
    if (c == U'\n') {
      x = area.xMin();
      ++line;
    } else {
      x += advance;
    }
  }
  bounds_ = anyVisible ? Rect{minX, minY, maxX - minX, maxY - minY} : Rect{};
}

int TextRenderer::FindIntersectingLink(Vector3 worldPoint) const {
  const Vector3 scale = transform()->lossyScale();
  if (scale.x == 0 || scale.y == 0) return -1;
  const Vector3 p = transform()->InverseTransformPoint(worldPoint);
  for (size_t l = 0; l < textInfo_.linkInfo.size(); ++l) {
    const TextLinkInfo& link = textInfo_.linkInfo[l];
    for (int k = 0; k < link.linkTextLength; ++k) {
      const size_t ci = static_cast<size_t>(link.linkTextfirstCharacterIndex + k);
      if (ci >= textInfo_.characterInfo.size()) break;
      const TextCharacterInfo& ch = textInfo_.characterInfo[ci];
      if (p.x >= ch.bottomLeft.x && p.x <= ch.topRight.x && p.y >= ch.bottomLeft.y &&
          p.y <= ch.topRight.y)
        return static_cast<int>(l);
    }
  }
  return -1;
}

}  // namespace engine
