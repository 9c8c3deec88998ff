#pragma once

// Bends a line of rendered text along a curve: each visible character is lifted by the curve's
// value at its horizontal place in the text and turned to follow the curve's slope. The bend is
// made again on fresh vertices whenever the text changes, so it never adds up; disabling the
// component straightens the text.

#include "engine/anim/animation_curve.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/text_renderer.h"

namespace Tovrin {

class CurveText : public engine::Component {
 public:
  // An arch from 0 at the left edge up to 1 in the middle and back to 0 at the right.
  engine::AnimationCurve vertexCurve{{0, 0, 0, 1}, {0.5f, 1, 0, 0}, {1, 0, 1, 0}};
  float yCurveScaling = 50;  // the lift, in the text's local units, of a curve value of 1

  engine::TextRenderer* text() const { return text_.get(); }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  // Makes the text's geometry afresh and bends it. A text without width stays straight.
  void WarpText();

  template <class V>
  void VisitFields(V& v) {
    v("text", text_);
    v("vertexCurve", vertexCurve);
    v("yCurveScaling", yCurveScaling);
  }

 private:
  void ReactToTextChanged(engine::Object* changed);

  engine::Ref<engine::TextRenderer> text_;
  bool isForceUpdatingMesh_ = false;  // the geometry this component asked for is not a change
};

// A scene may carry it; it does nothing.
class AvatarSpriteLibrary : public engine::Component {};

}  // namespace Tovrin
