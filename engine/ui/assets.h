#pragma once

// Assets the interface shows. Plain data that the content system makes and fills; the name of
// each is its Object name.

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class Sprite : public Object {
 public:
  // The sprite's area in its texture, in pixels.
  Rect rect() const { return rect_; }
  void SetRect(Rect rect) { rect_ = rect; }

 private:
  Rect rect_;
};

// The plain font of the plain text component.
class Font : public Object {};

// The font of the rich text renderer.
class FontAsset : public Object {};

class Material : public Object {};

}  // namespace engine
