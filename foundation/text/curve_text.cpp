/*
 * Lays the visible characters of a text along a curve by rewriting their vertices after the
 * renderer has built its mesh. Enabling warps once and then subscribes to the text-changed event,
 * whose handler warps again on a fresh mesh. Disabling unsubscribes before it rebuilds the mesh,
 * so that rebuild cannot bend the text again. A flag raised during a warp keeps the handler from
 * starting a second warp inside the first.
 */
#include "foundation/text/curve_text.h"

#include <cmath>

#include "engine/core/game_object.h"

namespace Tovrin {
namespace {
constexpr float kSlopeStep = 0.0001f;
constexpr float kDegreesPerRadian = 57.29578f;
}  // namespace

ENGINE_REGISTER_COMPONENT(CurveText, "Tovrin.CurveText");
ENGINE_REGISTER_COMPONENT(AvatarSpriteLibrary, "Tovrin.AvatarSpriteLibrary");

void CurveText::Awake() {
  if (!text_) text_ = gameObject()->GetComponent<engine::TextRenderer>();
}

void CurveText::OnEnable() {
  WarpText();
  engine::TextRenderer::textChanged().Add(this, &CurveText::ReactToTextChanged);
}

void CurveText::OnDisable() {
  engine::TextRenderer::textChanged().Remove(this, &CurveText::ReactToTextChanged);
  if (engine::TextRenderer* renderer = text_.IsAlive() ? text_.get() : nullptr)
    renderer->ForceMeshUpdate();
}

void CurveText::ReactToTextChanged(engine::Object* changed) {
  // The event is shared by all text renderers, so changes to other texts are dropped here.
  if (changed && changed == text_.get() && !isForceUpdatingMesh_) WarpText();
}

void CurveText::WarpText() {
  engine::TextRenderer* renderer = text_.IsAlive() ? text_.get() : nullptr;
  if (!renderer) return;
  vertexCurve.preWrapMode = engine::WrapMode::ClampForever;
  vertexCurve.postWrapMode = engine::WrapMode::ClampForever;

  isForceUpdatingMesh_ = true;
  renderer->SetHavePropertiesChanged(true);
  renderer->ForceMeshUpdate();
  engine::TextInfo& info = renderer->textInfo();
  const engine::Rect bounds = renderer->textBounds();
  const float minX = bounds.xMin(), maxX = bounds.xMax();
  // A text without width has no place along the curve to take.
  if (info.characterCount == 0 || !(maxX > minX)) {
    // The flag must drop on this early way out too, or later text changes would be ignored.
    isForceUpdatingMesh_ = false;
    return;
  }
  for (const engine::TextCharacterInfo& character : info.characterInfo) {
    if (!character.isVisible) continue;
    const size_t mesh = static_cast<size_t>(character.materialReferenceIndex);
    if (mesh >= info.meshInfo.size()) continue;
    std::vector<engine::Vector3>& vertices = info.meshInfo[mesh].vertices;
    const size_t first = static_cast<size_t>(character.vertexIndex);
    // The sign test is needed besides the size test: -1 cast to size_t plus 4 wraps round to 3,
    // which would pass.
    if (character.vertexIndex < 0 || first + 4 > vertices.size()) continue;

    const float mid = (vertices[first].x + vertices[first + 2].x) / 2;
    const engine::Vector3 origin{mid, character.baseLine, 0};
    const float x0 = (mid - minX) / (maxX - minX);
    const float x1 = x0 + kSlopeStep;
    const float y0 = vertexCurve.Evaluate(x0) * yCurveScaling;
    const float y1 = vertexCurve.Evaluate(x1) * yCurveScaling;
    // The x part comes to the text width times the small step, so it is positive and the angle
    // stays below 90 degrees. A slope of (0.01, -0.01) gives 45, turned into 315 for a falling
    // curve.
    const engine::Vector3 tangent{minX + (maxX - minX) * x1 - mid, y1 - y0, 0};
    const float angle = std::acos(tangent.x / tangent.magnitude()) * kDegreesPerRadian;
    // The z of (unit x) x tangent is the tangent's y.
    const float turn = tangent.y > 0 ? angle : 360 - angle;
    const engine::Quaternion rotation = engine::Quaternion::Euler(0, 0, turn);
    // Subtracting the origin first turns the character about the middle of its own baseline; the
    // lift is added after the turn, so it stays vertical.
    for (size_t k = first; k < first + 4; ++k)
      vertices[k] = rotation * (vertices[k] - origin) + engine::Vector3{0, y0, 0} + origin;
  }
  renderer->UpdateVertexData();
  isForceUpdatingMesh_ = false;
}

}  // namespace Tovrin
