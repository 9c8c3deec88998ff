/*
 * Animates objects by fading, scaling or moving them for as long as their group runs. Start calls
 * the Setup of the concrete class, which puts the object in its start state and hands a tween to
 * the end state to Play. OnDestroy completes that tween and then leaves the group, so an
 * interrupted animation still lands on its end value. A transition must be added to a group before
 * its first frame, since Start reads the group and the tween takes its clock from there.
 */
#include "ui_toolkit/transitions/screen_transitions.h"

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/tween/tweens.h"

namespace UIToolKit {

using engine::Vector3;

ENGINE_REGISTER_COMPONENT(FadeInTransition, "UIToolKit.FadeInTransition");
ENGINE_REGISTER_COMPONENT(FadeOutTransition, "UIToolKit.FadeOutTransition");
ENGINE_REGISTER_COMPONENT(ZoomInTransition, "UIToolKit.ZoomInTransition");
ENGINE_REGISTER_COMPONENT(ZoomOutTransition, "UIToolKit.ZoomOutTransition");
ENGINE_REGISTER_COMPONENT(MoveInTransition, "UIToolKit.MoveInTransition");
ENGINE_REGISTER_COMPONENT(MoveOutTransition, "UIToolKit.MoveOutTransition");
ENGINE_REGISTER_COMPONENT(StaggeredMoveInTransition, "UIToolKit.StaggeredMoveInTransition");
ENGINE_REGISTER_COMPONENT(StaggeredMoveOutTransition, "UIToolKit.StaggeredMoveOutTransition");

float BaseScreenTransition::Duration() const {
  if (duration_ >= 0) return duration_;
  if (ScreenTransitionGroup* group = Group()) return group->Duration;
  return -1;
}

bool BaseScreenTransition::UsingScaledTime() const {
  ScreenTransitionGroup* group = Group();
  return group ? group->UsingScaledTime : true;
}

void BaseScreenTransition::Start() {
  Component::Start();
  if (!Group()) {
    engine::Destroy(this);
    return;
  }
  Setup();
}

void BaseScreenTransition::OnDestroy() {
  Component::OnDestroy();
  // The tween is completed before leaving, because Remove may end the group when this was its last
  // member.
  Cleanup();
  if (ScreenTransitionGroup* group = Group()) group->Remove(this);
}

void BaseScreenTransition::Cleanup() {
  // A tween that has already run out needs no completing; one that was never made, as after an
  // immediate jump, is skipped too.
  if (tween_ && tween_->IsActive()) tween_->Complete();
  tween_.reset();
}

engine::RectTransform* BaseScreenTransition::RectOf(engine::GameObject* object) const {
  engine::RectTransform* rect = object->rectTransform();
  if (!rect)
    engine::Log::Warning("Screen transition: " + object->name() + " is no interface rectangle",
                         object);
  return rect;
}

void FadeTransition::Setup() {
  auto* canvasGroup = gameObject()->GetComponent<engine::CanvasGroup>();
  if (!canvasGroup) return;
  const float duration = Duration();
  // Without a positive time, which includes the -1 of an endless group, the end value is set at
  // once and no tween is made. The transition still stays in its group.
  if (duration <= 0) {
    canvasGroup->SetAlpha(to_);
    return;
  }
  // The tween is given only its end value, so the start value has to be in place first.
  canvasGroup->SetAlpha(from_);
  Play(engine::Tweens::Fade(canvasGroup, to_, duration));
}

void ZoomTransition::Setup() {
  engine::Transform* t = transform();
  const float duration = Duration();
  if (duration <= 0) {
    t->SetLocalScale(Vector3{to_, to_, to_});
    return;
  }
  t->SetLocalScale(Vector3{from_, from_, from_});
  Play(engine::Tweens::Scale(t, to_, duration));
}

void MoveTransition::Setup() {
  engine::RectTransform* rect = RectOf(gameObject());
  if (!rect) return;
  const Vector3 at = rect->anchoredPosition3D();
  // The resting position was read above, before this shift. With P = (10, 0, 0) and Delta = (0,
  // 50, 0), moving in starts at (10, 50, 0) and ends at (10, 0, 0).
  if (in_) rect->SetAnchoredPosition3D(at + Delta);
  Play(engine::Tweens::AnchorPos3D(rect, in_ ? at : at + Delta, Duration())->SetEase(Ease));
}

Vector3 StaggeredMoveTransition::Offset() const {
  const auto width = static_cast<float>(engine::Screen::width());
  const auto height = static_cast<float>(engine::Screen::height());
  Vector3 offset{};
  // Flags add up: top and left on a 1920 x 1080 screen give (-1920, 1080, 0), while opposite flags
  // cancel out.
  if (FromTop) offset = offset + Vector3{0, height, 0};
  if (FromBottom) offset = offset + Vector3{0, -height, 0};
  if (FromLeft) offset = offset + Vector3{-width, 0, 0};
  if (FromRight) offset = offset + Vector3{width, 0, 0};
  return offset;
}

void StaggeredMoveTransition::Setup() {
  const Vector3 offset = Offset();
  engine::GameObject* object = gameObject();
  const size_t n = object->childCount();
  // With a Duration of 1, a Delay of 0.1 and 4 children, each move lasts 0.6; they start at 0,
  // 0.1, 0.2 and 0.3, and the last ends at 0.9.
  float length = Duration() - Delay * static_cast<float>(n);
  if (length < 0) length = 0;  // too many children for the time: each jumps at its start
  auto sequence = engine::Tweens::NewSequence();
  for (size_t i = 0; i < n; ++i) {
    engine::RectTransform* rect = RectOf(object->child(i));
    // A skipped child keeps its time slot, because start times follow the child index.
    if (!rect) continue;
    const Vector3 at = rect->anchoredPosition3D();
    // Every child is shifted now, not when its turn comes, so later ones wait at the offset
    // position.
    if (in_) rect->SetAnchoredPosition3D(at + offset);
    sequence->Insert(Delay * static_cast<float>(i),
                     engine::Tweens::AnchorPos3D(rect, in_ ? at : at + offset, length)
                         ->SetEase(in_ ? engine::Ease::OutBack : engine::Ease::InBack));
  }
  Play(sequence);
}

}  // namespace UIToolKit
