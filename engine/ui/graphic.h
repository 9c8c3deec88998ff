#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/layout.h"
#include "engine/ui/listed.h"

namespace engine {

class Canvas;

// The base of every coloured interface element. It takes pointer hits on its rectangle when
// it is a raycast target under a canvas with a GraphicRaycaster.
class Graphic : public Listed<Graphic> {
 public:
  Color color() const { return color_; }
  virtual void SetColor(Color color) { color_ = color; }
  bool raycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool value) { raycastTarget_ = value; }

  // The nearest enabled canvas on this object or above it; kept until the hierarchy changes.
  Canvas* canvas() const;
  // The colour's alpha times that of the canvas groups above.
  float combinedAlpha() const;

  template <class V>
  void VisitFields(V& v) {
    v("color", color_);
    v("raycastTarget", raycastTarget_);
  }

 private:
  Color color_ = Color::white();
  bool raycastTarget_ = true;
  mutable uint64_t canvasVersion_ = 0;
  mutable Canvas* canvas_ = nullptr;
};

class Image : public Graphic {
 public:
  Sprite* sprite() const { return sprite_.get(); }
  void SetSprite(Sprite* sprite) { sprite_ = sprite; }
  // The part shown, 0 to 1.
  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float amount);

  template <class V>
  void VisitFields(V& v) {
    Graphic::VisitFields(v);
    v("sprite", sprite_);
    v("fillAmount", fillAmount_);
  }

 private:
  Ref<Sprite> sprite_;
  float fillAmount_ = 1;
};

// Plain text with a plain font.
class Text : public Graphic {
 public:
  const std::string& text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  Font* font() const { return font_.get(); }
  void SetFont(Font* font) { font_ = font; }
  int fontSize() const { return fontSize_; }
  void SetFontSize(int size) { fontSize_ = size; }
  TextAnchor alignment() const { return alignment_; }
  void SetAlignment(TextAnchor alignment) { alignment_ = alignment; }

  template <class V>
  void VisitFields(V& v) {
    Graphic::VisitFields(v);
    v("text", text_);
    v("font", font_);
    v("fontSize", fontSize_);
    v("alignment", alignment_);
  }

 private:
  std::string text_;
  Ref<Font> font_;
  int fontSize_ = 14;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
};

// A sprite in the world, with a colour.
class SpriteRenderer : public Component {
 public:
  Sprite* sprite() const { return sprite_.get(); }
  void SetSprite(Sprite* sprite) { sprite_ = sprite; }
  Color color() const { return color_; }
  void SetColor(Color color) { color_ = color; }

  template <class V>
  void VisitFields(V& v) {
    v("sprite", sprite_);
    v("color", color_);
  }

 private:
  Ref<Sprite> sprite_;
  Color color_ = Color::white();
};

class MeshRenderer : public Component {
 public:
  Material* material() const { return material_.get(); }
  void SetMaterial(Material* material) { material_ = material; }

  template <class V>
  void VisitFields(V& v) {
    v("material", material_);
  }

 private:
  Ref<Material> material_;
};

}  // namespace engine
