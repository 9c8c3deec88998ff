/*
 * Works out world positions, rotations and scales by climbing the parent chain on each call, and
 * edits the hierarchy and the layout of rectangles. The tree is held by game objects and scenes:
 * SetParent takes an object's unique_ptr from its old owner through World and hands it to the new
 * one. RectTransform derives its rect and anchored position from the parent's rect, and its layout
 * setters move the local position to keep the anchored one.
 */
#include "engine/core/transform.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {
namespace {
// A zero scale has no inverse; 0 here avoids infinities and NaN in positions.
float SafeDiv(float a, float b) { return b == 0 ? 0 : a / b; }
Vector3 SafeDiv(Vector3 a, Vector3 b) {
  return {SafeDiv(a.x, b.x), SafeDiv(a.y, b.y), SafeDiv(a.z, b.z)};
}
}  // namespace

Vector3 Transform::TransformPoint(Vector3 local) const {
  // Scale, rotate, then move: with scale 2, no rotation and position (5, 0, 0), the point (1, 0,
  // 0) becomes (7, 0, 0) in the parent's space.
  Vector3 p = localRotation_ * Vector3::Scale(localScale_, local) + localPosition_;
  if (Transform* up = parent()) p = up->TransformPoint(p);
  return p;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  Vector3 p = world;
  // Ancestors are undone first, from the root down, the reverse of TransformPoint.
  if (Transform* up = parent()) p = up->InverseTransformPoint(p);
  return FromParentSpace(p);
}

Vector3 Transform::FromParentSpace(Vector3 point) const {
  return SafeDiv(Quaternion::Inverse(localRotation_) * (point - localPosition_), localScale_);
}

Vector3 Transform::position() const {
  Transform* up = parent();
  return up ? up->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vector3 world) {
  Transform* up = parent();
  localPosition_ = up ? up->InverseTransformPoint(world) : world;
}

Quaternion Transform::rotation() const {
  Transform* up = parent();
  return up ? up->rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(Quaternion world) {
  Transform* up = parent();
  localRotation_ = up ? Quaternion::Inverse(up->rotation()) * world : world;
}

// Ignores rotation, so below a rotated parent with uneven scale it is an approximation.
Vector3 Transform::lossyScale() const {
  Transform* up = parent();
  return up ? Vector3::Scale(up->lossyScale(), localScale_) : localScale_;
}

Transform* Transform::parent() const {
  GameObject* go = gameObject();
  return go && go->parent_ ? go->parent_->transform() : nullptr;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  GameObject* go = gameObject();
  GameObject* target = newParent ? newParent->gameObject() : nullptr;
  if (target == go->parent_) return;
  // Checked before detaching, as a loop would make every climb through parent() endless.
  if (newParent && (newParent == this || newParent->IsChildOf(this))) {
    Log::Error("SetParent: an object cannot become a child of itself or of its descendants", go);
    return;
  }
  if (go->detached_ != (target ? target->detached_ : go->detached_)) {
    Log::Error("SetParent: templates and scene objects cannot be mixed", go);
    return;
  }
  World& w = World::Get();
  // Read while the old parent is still attached, as each of these climbs the chain.
  const Vector3 worldPos = position();
  const Quaternion worldRot = rotation();
  const Vector3 worldScale = lossyScale();
  Scene* scene = go->scene();
  std::unique_ptr<GameObject> owned = w.DetachFromOwner(go);
  if (!owned) {
    Log::Error("SetParent: the object is not held by any scene or parent", go);
    return;
  }
  // Without a new parent the object becomes a root of its own scene, or of the active scene if it
  // had none.
  w.AttachTo(std::move(owned), target, target ? nullptr : (scene ? scene : w.EnsureActiveScene()));
  if (worldPositionStays) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    // A world scale of 6 under a parent of scale 2 gives 3.
    localScale_ = newParent ? SafeDiv(worldScale, newParent->lossyScale()) : worldScale;
  }
  if (go->detached_) return;
  const bool active = go->activeSelf_ && (target ? target->activeInHierarchy_ : true);
  w.PropagateActive(go, active);
}

Transform* Transform::root() const {
  const GameObject* o = gameObject();
  while (o->parent()) o = o->parent();
  return o->transform();
}

int Transform::childCount() const { return static_cast<int>(gameObject()->childCount()); }

Transform* Transform::GetChild(int index) const {
  GameObject* go = gameObject();
  if (index < 0 || static_cast<size_t>(index) >= go->childCount()) return nullptr;
  return go->child(static_cast<size_t>(index))->transform();
}

// "Body/Arm" looks for a direct child Body, then for a direct child Arm of it. The first match on
// each level is final: a second Body is not tried when the first has no Arm. An empty path gives
// null.
Transform* Transform::Find(std::string_view path) const {
  const Transform* at = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    const Transform* next = nullptr;
    for (int i = 0; i < at->childCount(); ++i)
      if (at->GetChild(i)->gameObject()->name() == name) {
        next = at->GetChild(i);
        break;
      }
    if (!next) return nullptr;
    at = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return at == this ? nullptr : const_cast<Transform*>(at);
}

bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t; t = t->parent())
    if (t == ancestor) return true;
  return false;
}

int Transform::GetSiblingIndex() const {
  GameObject* go = gameObject();
  const auto* list =
      go->parent_ ? &go->parent_->children_ : (go->scene_ ? &go->scene_->roots_ : nullptr);
  if (!list) return 0;
  for (size_t i = 0; i < list->size(); ++i)
    if ((*list)[i].get() == go) return static_cast<int>(i);
  return 0;
}

void Transform::SetSiblingIndex(int index) {
  GameObject* go = gameObject();
  auto* list = go->parent_ ? &go->parent_->children_ : (go->scene_ ? &go->scene_->roots_ : nullptr);
  if (!list) return;
  auto it = std::find_if(list->begin(), list->end(), [go](auto& p) { return p.get() == go; });
  if (it == list->end()) return;
  // Moved out first, since erase() would otherwise destroy the object.
  std::unique_ptr<GameObject> owned = std::move(*it);
  list->erase(it);
  // Clamped to the size after removal: of 4 siblings 3 remain, so index 9 becomes 3, the end.
  // SetAsLastSibling relies on this.
  index = std::clamp(index, 0, static_cast<int>(list->size()));
  list->insert(list->begin() + index, std::move(owned));
  World::Get().HierarchyChanged();
}

void Transform::SetAsLastSibling() { SetSiblingIndex(std::numeric_limits<int>::max()); }

void Transform::CopyFrom(const Transform& other) {
  localPosition_ = other.localPosition_;
  localRotation_ = other.localRotation_;
  localScale_ = other.localScale_;
}

namespace {
Vector2 Lerp2(Vector2 a, Vector2 b, Vector2 t) {
  return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y};
}

// Lists the rects below t with their anchored positions. A plain Transform ends the walk, because
// a rect under it measures from an empty Rect and a layout change above does not reach it.
void CollectRects(const Transform* t, std::vector<std::pair<RectTransform*, Vector2>>& out) {
  for (int i = 0; i < t->childCount(); ++i)
    if (auto* r = ComponentCast<RectTransform>(t->GetChild(i))) {
      out.emplace_back(r, r->anchoredPosition());
      CollectRects(r, out);
    }
}
}  // namespace

Rect RectTransform::rect() const {
  const auto* up = ComponentCast<RectTransform>(parent());
  return RectWithin(up ? up->rect() : Rect{});
}

Rect RectTransform::RectWithin(Rect parentRect) const {
  // Anchors 0.25 and 0.75 in a parent 200 wide, with a sizeDelta of 10, give a width of 200 * 0.5
  // + 10 = 110. With pivot 0.5 the rect starts at -55, as the pivot is the local origin.
  const Vector2 size{parentRect.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
                     parentRect.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
  return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Vector2 RectTransform::AnchorReference() const {
  const auto* up = ComponentCast<RectTransform>(parent());
  if (!up) return {};
  const Rect r = up->rect();
  // The pivot picks a point between the anchors: for a parent rect from -100 to 100, anchors 0.25
  // and 0.75 and pivot 0, the reference is -100 + 50 = -50.
  const Vector2 at = Lerp2(anchorMin_, anchorMax_, pivot_);
  return {r.x + r.width * at.x, r.y + r.height * at.y};
}

Vector2 RectTransform::anchoredPosition() const {
  const Vector3 p = localPosition();
  const Vector2 ref = AnchorReference();
  return {p.x - ref.x, p.y - ref.y};
}

void RectTransform::SetAnchoredPosition(Vector2 v) {
  const Vector2 ref = AnchorReference();
  SetLocalPosition({ref.x + v.x, ref.y + v.y, localPosition().z});
}

Vector3 RectTransform::anchoredPosition3D() const {
  const Vector2 a = anchoredPosition();
  return {a.x, a.y, localPosition().z};
}

void RectTransform::SetAnchoredPosition3D(Vector3 v) {
  const Vector2 ref = AnchorReference();
  SetLocalPosition({ref.x + v.x, ref.y + v.y, v.z});
}

template <class Change>
void RectTransform::KeepAnchored(Change change) {
  // Taken before the change, which can shift the reference points of this rect and its descendants
  // while their local positions stay put. If the reference goes from -50 to 0, an anchored 10 is
  // kept by moving the local position from -40 to 10.
  std::vector<std::pair<RectTransform*, Vector2>> kept{{this, anchoredPosition()}};
  CollectRects(this, kept);
  change();
  for (auto& [r, anchored] : kept) r->SetAnchoredPosition(anchored);
}

void RectTransform::SetAnchorMin(Vector2 v) {
  if (v != anchorMin_) KeepAnchored([&] { anchorMin_ = v; });
}
void RectTransform::SetAnchorMax(Vector2 v) {
  if (v != anchorMax_) KeepAnchored([&] { anchorMax_ = v; });
}
void RectTransform::SetPivot(Vector2 v) {
  if (v != pivot_) KeepAnchored([&] { pivot_ = v; });
}
void RectTransform::SetSizeDelta(Vector2 v) {
  if (v != sizeDelta_) KeepAnchored([&] { sizeDelta_ = v; });
}

void RectTransform::GetWorldCorners(Vector3 corners[4]) const {
  const Rect r = rect();
  // Lower left, upper left, upper right, lower right, with y pointing up.
  corners[0] = TransformPoint({r.xMin(), r.yMin(), 0});
  corners[1] = TransformPoint({r.xMin(), r.yMax(), 0});
  corners[2] = TransformPoint({r.xMax(), r.yMax(), 0});
  corners[3] = TransformPoint({r.xMax(), r.yMin(), 0});
}

void RectTransform::CopyFrom(const Transform& other) {
  Transform::CopyFrom(other);
  if (auto* r = ComponentCast<RectTransform>(&other)) {
    // Set directly, as the setters would move the local position just copied. A plain Transform as
    // the source leaves the layout values unchanged.
    anchorMin_ = r->anchorMin_;
    anchorMax_ = r->anchorMax_;
    pivot_ = r->pivot_;
    sizeDelta_ = r->sizeDelta_;
  }
}

}  // namespace engine
