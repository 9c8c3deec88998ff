#pragma once

#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "ui_toolkit/transitions/screen_transition_group.h"

namespace UIToolKit {

// One animated object of a transition group. It starts in its first frame (a transition that
// no group took destroys itself unplayed) and, when it goes, jumps to its end value and
// leaves its group.
class BaseScreenTransition : public engine::Component {
 public:
  ScreenTransitionGroup* Group() const { return group_.get(); }
  // Its own when 0 or more, else the group's, else -1.
  float Duration() const;
  void SetDuration(float seconds) { duration_ = seconds; }
  // The group's clock; scaled without a group.
  bool UsingScaledTime() const;

  void Start() override;
  void OnDestroy() override;

  template <class V>
  void VisitFields(V& v) {
    v("duration", duration_);
  }

 protected:
  virtual void Setup() = 0;
  // Ends the animation at once, at its end value; nothing without one.
  virtual void Cleanup();
  // The tween runs on the group's clock and is kept for Cleanup.
  template <class T>
  void Play(std::shared_ptr<T> tween) {
    tween->SetUpdate(!UsingScaledTime());
    tween_ = std::move(tween);
  }
  // The object's interface rectangle, or null with a warning: only rectangles move.
  engine::RectTransform* RectOf(engine::GameObject* object) const;

 private:
  friend class ScreenTransitionGroup;
  engine::Ref<ScreenTransitionGroup> group_;
  float duration_ = -1;
  engine::TweenPtr tween_;
};

// The alpha of the canvas group on the same object, 0 -> 1 (fade in) or 1 -> 0 (fade out).
class FadeTransition : public BaseScreenTransition {
 protected:
  FadeTransition(float from, float to) : from_(from), to_(to) {}
  void Setup() override;

 private:
  float from_, to_;
};
class FadeInTransition : public FadeTransition {
 public:
  FadeInTransition() : FadeTransition(0, 1) {}
};
class FadeOutTransition : public FadeTransition {
 public:
  FadeOutTransition() : FadeTransition(1, 0) {}
};

// The local scale, 0 -> 1 (zoom in) or 1 -> 0 (zoom out).
class ZoomTransition : public BaseScreenTransition {
 protected:
  ZoomTransition(float from, float to) : from_(from), to_(to) {}
  void Setup() override;

 private:
  float from_, to_;
};
class ZoomInTransition : public ZoomTransition {
 public:
  ZoomInTransition() : ZoomTransition(0, 1) {}
};
class ZoomOutTransition : public ZoomTransition {
 public:
  ZoomOutTransition() : ZoomTransition(1, 0) {}
};

// The anchored position P of the object's rectangle: from P + Delta back to P (in), or from P
// to P + Delta (out).
class MoveTransition : public BaseScreenTransition {
 public:
  engine::Vector3 Delta{};
  engine::Ease Ease;

  template <class V>
  void VisitFields(V& v) {
    BaseScreenTransition::VisitFields(v);
    v("delta", Delta);
    v("ease", Ease);
  }

 protected:
  MoveTransition(bool in, engine::Ease ease) : Ease(ease), in_(in) {}
  void Setup() override;

 private:
  bool in_;
};
class MoveInTransition : public MoveTransition {
 public:
  MoveInTransition() : MoveTransition(true, engine::Ease::InBack) {}
};
class MoveOutTransition : public MoveTransition {
 public:
  MoveOutTransition() : MoveTransition(false, engine::Ease::OutBack) {}
};

// Each direct child of the object moves by a screen-sized offset, the children one Delay
// apart; each move lasts Duration - Delay * children (at least 0), so the last one ends
// within the group's time.
class StaggeredMoveTransition : public BaseScreenTransition {
 public:
  float Delay = 0.1f;
  bool FromTop = false;
  bool FromBottom = false;
  bool FromLeft = false;
  bool FromRight = false;

  template <class V>
  void VisitFields(V& v) {
    BaseScreenTransition::VisitFields(v);
    v("delay", Delay);
    v("fromTop", FromTop);
    v("fromBottom", FromBottom);
    v("fromLeft", FromLeft);
    v("fromRight", FromRight);
  }
  // The sum of the flagged directions, each a screen's width or height.
  engine::Vector3 Offset() const;

 protected:
  explicit StaggeredMoveTransition(bool in) : in_(in) {}
  void Setup() override;

 private:
  bool in_;
};
class StaggeredMoveInTransition : public StaggeredMoveTransition {
 public:
  StaggeredMoveInTransition() : StaggeredMoveTransition(true) {}
};
class StaggeredMoveOutTransition : public StaggeredMoveTransition {
 public:
  StaggeredMoveOutTransition() : StaggeredMoveTransition(false) {}
};

}  // namespace UIToolKit
