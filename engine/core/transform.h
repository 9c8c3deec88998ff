#pragma once

#include <string_view>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

// Position, rotation and scale relative to the parent; the hierarchy itself is the
// GameObject's, which this forwards to.
class Transform : public Component {
 public:
  Vector3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 v) { localPosition_ = v; }
  Quaternion localRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion q) { localRotation_ = q; }
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(Vector3 v) { localScale_ = v; }
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void SetLocalEulerAngles(Vector3 e) { localRotation_ = Quaternion::Euler(e); }

  Vector3 position() const;
  void SetPosition(Vector3 world);
  Quaternion rotation() const;
  void SetRotation(Quaternion world);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
  Vector3 lossyScale() const;

  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  // A point in the parent's space (the world's at the root) in this one's, the last step of
  // InverseTransformPoint.
  Vector3 FromParentSpace(Vector3 point) const;

  Transform* parent() const;
  // worldPositionStays keeps the world position, rotation and scale across the move.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* root() const;
  int childCount() const;
  Transform* GetChild(int index) const;
  // A child by name, or a path of names separated by '/'; inactive children count.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform* ancestor) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();

  virtual void CopyFrom(const Transform& other);

 private:
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_ = Vector3::one();
};

// The transform of interface objects: a rectangle placed by anchors in its parent's rectangle.
// The anchored position is the local position seen from the anchors, so moving the transform
// moves it too; changing anchors, pivot or size keeps the anchored positions of this
// rectangle and of every rectangle below it.
class RectTransform : public Transform {
 public:
  Vector2 anchorMin() const { return anchorMin_; }
  void SetAnchorMin(Vector2 v);
  Vector2 anchorMax() const { return anchorMax_; }
  void SetAnchorMax(Vector2 v);
  Vector2 pivot() const { return pivot_; }
  void SetPivot(Vector2 v);
  Vector2 sizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(Vector2 v);
  Vector2 anchoredPosition() const;
  void SetAnchoredPosition(Vector2 v);
  Vector3 anchoredPosition3D() const;
  void SetAnchoredPosition3D(Vector3 v);

  // The rectangle in local coordinates, around the pivot. Without a parent rectangle the
  // anchors span nothing and the size is the size delta.
  Rect rect() const;
  // The rectangle this one would have inside a parent rectangle of that size, as rect() does
  // with its parent's; for callers that already know the parent's.
  Rect RectWithin(Rect parentRect) const;
  // Corners in world space: bottom left, top left, top right, bottom right.
  void GetWorldCorners(Vector3 corners[4]) const;

  void CopyFrom(const Transform& other) override;

 private:
  // The point, in the parent's space, that the anchored position is measured from.
  Vector2 AnchorReference() const;
  template <class Change>
  void KeepAnchored(Change change);

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 sizeDelta_{100, 100};
};

}  // namespace engine
