#pragma once

// The builders of tweens. Each starts playing at once and first advances in the next tweens
// phase; the value at the start is read then, after any delay.

#include <functional>
#include <memory>
#include <type_traits>

#include "engine/core/math.h"
#include "engine/core/transform.h"
#include "engine/tween/tween.h"

namespace engine {

class CanvasGroup;
class Graphic;

namespace tween_detail {
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline Vector2 Lerp(Vector2 a, Vector2 b, float t) { return a + (b - a) * t; }
inline Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
inline Color Lerp(Color a, Color b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}
}  // namespace tween_detail

class Tweens {
 public:
  // Any value with a getter and a setter; no target unless SetTarget gives one.
  template <class T>
  static std::shared_ptr<Tweener> To(std::type_identity_t<std::function<T()>> getter,
                                     std::type_identity_t<std::function<void(T)>> setter, T end,
                                     float duration) {
    return Between<T>(nullptr, false, std::move(getter), std::move(setter), end, duration);
  }

  // To a world position; LocalMove to one in the parent's space.
  static std::shared_ptr<Tweener> Move(Transform* target, Vector3 end, float duration);
  static std::shared_ptr<Tweener> LocalMove(Transform* target, Vector3 end, float duration);
  // One axis of the world position.
  static std::shared_ptr<Tweener> MoveX(Transform* target, float end, float duration);
  static std::shared_ptr<Tweener> MoveY(Transform* target, float end, float duration);
  static std::shared_ptr<Tweener> AnchorPos(RectTransform* target, Vector2 end, float duration);
  static std::shared_ptr<Tweener> AnchorPos3D(RectTransform* target, Vector3 end, float duration);
  // To world Euler angles in degrees, each axis the short way round.
  static std::shared_ptr<Tweener> Rotate(Transform* target, Vector3 endEuler, float duration);
  // The local scale; a float scales all three axes alike.
  static std::shared_ptr<Tweener> Scale(Transform* target, Vector3 end, float duration);
  static std::shared_ptr<Tweener> Scale(Transform* target, float end, float duration);
  static std::shared_ptr<Tweener> Fade(CanvasGroup* target, float endAlpha, float duration);
  static std::shared_ptr<Tweener> Fade(Graphic* target, float endAlpha, float duration);
  static std::shared_ptr<Tweener> ColorTo(Graphic* target, Color end, float duration);

  // Shakes the local position in the interface plane (x and y) and comes back to the start:
  // about `vibrato` turns a second, each turn `randomness` degrees (0 to 180) off the opposite
  // direction, `strength` units far, shrinking to nothing when fadeOut. Linear unless eased.
  static std::shared_ptr<Tweener> ShakePosition(Transform* target, float duration,
                                                float strength = 1, int vibrato = 10,
                                                float randomness = 90, bool snapping = false,
                                                bool fadeOut = true);
  // The same for the rotation about z, `strength` degrees far.
  static std::shared_ptr<Tweener> ShakeRotation(Transform* target, float duration,
                                                float strength = 90, int vibrato = 10,
                                                float randomness = 90, bool fadeOut = true);

  static std::shared_ptr<Sequence> NewSequence();

  // Kills (or completes) every top-level tween whose target is `target`, or, for a game
  // object, one of its components. Returns how many.
  static int KillAll(const Object* target, bool complete = false);
  // Top-level tweens not yet killed.
  static size_t activeCount();
  // Advances every top-level tween made before the call by this frame's delta, then runs the
  // natural completions: the frame's tweens phase (Engine::Tick).
  static void AdvanceAll();

 private:
  template <class T>
  static std::shared_ptr<Tweener> Between(Object* target, bool hasTarget, std::function<T()> getter,
                                          std::function<void(T)> setter, T end, float duration) {
    auto start = std::make_shared<T>();
    return Make(
        target, hasTarget, duration, [getter, start] { *start = getter(); },
        [setter, start, end](float e) { setter(tween_detail::Lerp(*start, end, e)); });
  }
  // A target of null with hasTarget is a target already gone: the tween dies unplayed.
  static std::shared_ptr<Tweener> Make(Object* target, bool hasTarget, float duration,
                                       Tweener::Capture capture, Tweener::Apply apply,
                                       Ease ease = kDefaultEase);
  template <class T, class C>
  static std::shared_ptr<Tweener> Of(C* target, T end, float duration, T (*get)(C&),
                                     void (*set)(C&, T)) {
    Ref<C> ref(target);
    return Between<T>(
        target, true, [ref, get] { return get(*ref); }, [ref, set](T v) { set(*ref, v); }, end,
        duration);
  }
  static std::shared_ptr<Tweener> Shake(Transform* target, float duration, float strength,
                                        int vibrato, float randomness, bool snapping, bool fadeOut,
                                        bool rotation);
  static std::shared_ptr<Tweener> MoveAxis(Transform* target, int axis, float end, float duration);
};

}  // namespace engine
