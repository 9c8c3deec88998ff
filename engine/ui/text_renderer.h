#pragma once

// The rich text renderer: it lays its text out with the font measures in use (FontMetrics:
// the engine's fixed-advance ones headless, the real font's under a text back end), lines
// placed in its rectangle by its alignment, and keeps the character, link and vertex
// information that components read and bend and that the renderer draws. Link tags
// (<link="id">...</link> or <link=id>) are taken out of the shown text and become links.
// With word wrapping, a line that would run past the rectangle's right edge goes on in the
// next line from its last break: after a blank, or beside a wide (East Asian) character.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"

namespace engine {

struct Color32 {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  constexpr bool operator==(const Color32&) const = default;
  static Color32 From(Color c);
};

struct TextCharacterInfo {
  char32_t character = 0;
  int index = 0;  // position among the shown characters
  bool isVisible = false;
  int vertexIndex =
      0;  // first of its four vertices: bottom left, top left, top right, bottom right
  int materialReferenceIndex = 0;
  float baseLine = 0;
  Vector3 bottomLeft;
  Vector3 topRight;
};

struct TextLinkInfo {
  std::string linkId;
  int linkTextfirstCharacterIndex = 0;
  int linkTextLength = 0;
};

struct TextMeshInfo {
  std::vector<Vector3> vertices;
  std::vector<Color32> colors32;
};

struct TextInfo {
  int characterCount = 0;
  std::vector<TextCharacterInfo> characterInfo;
  std::vector<TextLinkInfo> linkInfo;
  std::vector<TextMeshInfo> meshInfo;  // one per material; this renderer has one
};

class TextRenderer : public Graphic {
 public:
  const std::string& text() const { return text_; }
  void SetText(std::string text);
  FontAsset* font() const { return font_.get(); }
  void SetFont(FontAsset* font);
  Material* fontSharedMaterial() const { return material_.get(); }
  void SetFontSharedMaterial(Material* material);
  float fontSize() const { return fontSize_; }
  void SetFontSize(float size);
  TextAnchor alignment() const { return alignment_; }
  void SetAlignment(TextAnchor alignment);
  bool enableWordWrapping() const { return wordWrapping_; }
  void SetEnableWordWrapping(bool wrap);
  void SetColor(Color color) override;

  // Set by every change; the geometry is made again in the layout phase, or at once by
  // ForceMeshUpdate.
  bool havePropertiesChanged() const { return havePropertiesChanged_; }
  void SetHavePropertiesChanged(bool changed) {
    if (changed)
      MarkChanged();
    else
      havePropertiesChanged_ = false;
  }

  // The layout of the last generation, with fresh (unbent) vertices.
  TextInfo& textInfo() { return textInfo_; }
  // The rectangle around the visible characters, in local coordinates.
  Rect textBounds() const { return bounds_; }
  // Makes the geometry now and tells textChanged.
  void ForceMeshUpdate();
  // Hands changed vertices to the render back end; with none, there is nothing to do.
  void UpdateVertexData() {}
  // The link whose characters' boxes hold a world point, or -1.
  int FindIntersectingLink(Vector3 worldPoint) const;

  // Raised with the renderer each time its geometry is made.
  static Event<Object*>& textChanged();
  // Makes the geometry of every enabled renderer whose properties changed.
  static void UpdateChanged();

  void OnEnable() override;

  template <class V>
  void VisitFields(V& v) {
    Graphic::VisitFields(v);
    v("text", text_);
    v("font", font_);
    v("fontSharedMaterial", material_);
    v("fontSize", fontSize_);
    v("alignment", alignment_);
    v("enableWordWrapping", wordWrapping_);
  }

 private:
  void Generate();
  // Sets the flag and puts the text on the layout phase's list.
  void MarkChanged();

  std::string text_;
  Ref<FontAsset> font_;
  Ref<Material> material_;
  float fontSize_ = 36;
  bool wordWrapping_ = false;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
  bool havePropertiesChanged_ = true;
  bool queued_ = false;  // on the list of changed texts
  TextInfo textInfo_;
  Rect bounds_;
};

// Lays `text` out in `area` (local coordinates) into `info`, reading link tags when asked and
// wrapping words when asked; returns the rectangle around the visible characters. `font` null:
// the default fonts.
Rect LayOutText(std::string_view text, const Font* font, float size, Rect area,
                TextAnchor alignment, Color32 colour, bool readLinks, TextInfo& info,
                bool wordWrapping = false);

// The interface variant, on a canvas.
class TextLabel : public TextRenderer {};

// The world variant.
class WorldText : public TextRenderer {};

}  // namespace engine
