/*
 * Builds tweens that note a start value from an object, then write a blend of that start and an
 * end back to it. Most builders hand a getter and setter pair to Of, which keeps the target in a
 * Ref and passes closures on to Between. Between, Rotate and Shake all end in Make, which creates
 * the Tweener, sets its target and registers it. Each pair of closures shares heap state: capture
 * fills it and apply reads it, so capture has to run before apply gives a meaningful result.
 */
#include "engine/tween/tweens.h"

#include <algorithm>
#include <cmath>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace engine {
namespace {
constexpr float kPi = 3.14159265358979323846f;

// The difference b - a in degrees, the short way round.
float ShortestTurn(float a, float b) {
  // fmod keeps the sign of b - a and leaves d strictly between -360 and 360, so one correction is
  // enough. From 350 to 10, d is -340 and becomes 20. An exact half turn is left alone and keeps
  // its direction.
  float d = std::fmod(b - a, 360.0f);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

// These wrappers turn member calls into plain functions with the exact signatures T(C&) and
// void(C&, T) that Of takes as pointers.
Vector3 GetPosition(Transform& t) { return t.position(); }
void SetPosition(Transform& t, Vector3 v) { t.SetPosition(v); }
Vector3 GetLocalPosition(Transform& t) { return t.localPosition(); }
void SetLocalPosition(Transform& t, Vector3 v) { t.SetLocalPosition(v); }
Vector3 GetLocalScale(Transform& t) { return t.localScale(); }
void SetLocalScale(Transform& t, Vector3 v) { t.SetLocalScale(v); }
Vector2 GetAnchored(RectTransform& t) { return t.anchoredPosition(); }
void SetAnchored(RectTransform& t, Vector2 v) { t.SetAnchoredPosition(v); }
Vector3 GetAnchored3D(RectTransform& t) { return t.anchoredPosition3D(); }
void SetAnchored3D(RectTransform& t, Vector3 v) { t.SetAnchoredPosition3D(v); }
float GetGroupAlpha(CanvasGroup& g) { return g.alpha(); }
void SetGroupAlpha(CanvasGroup& g, float a) { g.SetAlpha(a); }
float GetGraphicAlpha(Graphic& g) { return g.color().a; }
void SetGraphicAlpha(Graphic& g, float a) {
  // The colour is read afresh for every write, so changes others make to red, green and blue
  // during a fade survive.
  Color c = g.color();
  c.a = a;
  g.SetColor(c);
}
Color GetColor(Graphic& g) { return g.color(); }
void SetColor(Graphic& g, Color c) { g.SetColor(c); }
}  // namespace

std::shared_ptr<Tweener> Tweens::Make(Object* target, bool hasTarget, float duration,
                                      Tweener::Capture capture, Tweener::Apply apply, Ease ease) {
  auto tween = std::make_shared<Tweener>(duration, std::move(capture), std::move(apply), ease);
  // The flag, not the pointer, decides: a null target is still passed on when hasTarget is true,
  // which keeps it distinct from a tween made by To without a target.
  if (hasTarget) tween->SetTarget(target);
  // Registering comes last, so the tween already carries its target when it is handed over.
  tween_detail::Register(tween);
  return tween;
}

std::shared_ptr<Tweener> Tweens::Move(Transform* target, Vector3 end, float duration) {
  return Of<Vector3, Transform>(target, end, duration, GetPosition, SetPosition);
}

std::shared_ptr<Tweener> Tweens::LocalMove(Transform* target, Vector3 end, float duration) {
  return Of<Vector3, Transform>(target, end, duration, GetLocalPosition, SetLocalPosition);
}

// Axis 0 is x and every other value is y; z is not reachable here.
std::shared_ptr<Tweener> Tweens::MoveAxis(Transform* target, int axis, float end, float duration) {
  Ref<Transform> ref(target);
  return Between<float>(
      target, true, [ref, axis] { return axis == 0 ? ref->position().x : ref->position().y; },
      [ref, axis](float v) {
        // Reading the whole position on each write keeps the other two axes current, so MoveX and
        // MoveY can run on one transform together. Move, by contrast, writes all three.
        Vector3 p = ref->position();
        (axis == 0 ? p.x : p.y) = v;
        ref->SetPosition(p);
      },
      end, duration);
}

std::shared_ptr<Tweener> Tweens::MoveX(Transform* target, float end, float duration) {
  return MoveAxis(target, 0, end, duration);
}

std::shared_ptr<Tweener> Tweens::MoveY(Transform* target, float end, float duration) {
  return MoveAxis(target, 1, end, duration);
}

std::shared_ptr<Tweener> Tweens::AnchorPos(RectTransform* target, Vector2 end, float duration) {
  return Of<Vector2, RectTransform>(target, end, duration, GetAnchored, SetAnchored);
}

std::shared_ptr<Tweener> Tweens::AnchorPos3D(RectTransform* target, Vector3 end, float duration) {
  return Of<Vector3, RectTransform>(target, end, duration, GetAnchored3D, SetAnchored3D);
}

std::shared_ptr<Tweener> Tweens::Rotate(Transform* target, Vector3 endEuler, float duration) {
  Ref<Transform> ref(target);
  // Start and turn live on the heap because two separate closures need the same copy: one fills
  // them, the other reads them.
  auto start = std::make_shared<Vector3>();
  auto turn = std::make_shared<Vector3>();
  return Make(
      target, true, duration,
      [ref, start, turn, endEuler] {
        *start = ref->eulerAngles();
        *turn = {ShortestTurn(start->x, endEuler.x), ShortestTurn(start->y, endEuler.y),
                 ShortestTurn(start->z, endEuler.z)};
      },
      [ref, start, turn](float e) { ref->SetEulerAngles(*start + *turn * e); });
}

std::shared_ptr<Tweener> Tweens::Scale(Transform* target, Vector3 end, float duration) {
  return Of<Vector3, Transform>(target, end, duration, GetLocalScale, SetLocalScale);
}

std::shared_ptr<Tweener> Tweens::Scale(Transform* target, float end, float duration) {
  return Scale(target, Vector3{end, end, end}, duration);
}

std::shared_ptr<Tweener> Tweens::Fade(CanvasGroup* target, float endAlpha, float duration) {
  // CanvasGroup::SetAlpha clamps to 0..1, so an end outside that range, or an ease that
  // overshoots, holds at the limit.
  return Of<float, CanvasGroup>(target, endAlpha, duration, GetGroupAlpha, SetGroupAlpha);
}

std::shared_ptr<Tweener> Tweens::Fade(Graphic* target, float endAlpha, float duration) {
  return Of<float, Graphic>(target, endAlpha, duration, GetGraphicAlpha, SetGraphicAlpha);
}

std::shared_ptr<Tweener> Tweens::ColorTo(Graphic* target, Color end, float duration) {
  return Of<Color, Graphic>(target, end, duration, GetColor, SetColor);
}

std::shared_ptr<Tweener> Tweens::ShakePosition(Transform* target, float duration, float strength,
                                               int vibrato, float randomness, bool snapping,
                                               bool fadeOut) {
  return Shake(target, duration, strength, vibrato, randomness, snapping, fadeOut, false);
}

std::shared_ptr<Tweener> Tweens::ShakeRotation(Transform* target, float duration, float strength,
                                               int vibrato, float randomness, bool fadeOut) {
  return Shake(target, duration, strength, vibrato, randomness, false, fadeOut, true);
}

std::shared_ptr<Tweener> Tweens::Shake(Transform* target, float duration, float strength,
                                       int vibrato, float randomness, bool snapping, bool fadeOut,
                                       bool rotation) {
  struct Path {
    Vector3 start;
    std::vector<Vector2> points;  // offsets; the path starts and ends at none
  };
  Ref<Transform> ref(target);
  auto path = std::make_shared<Path>();
  // At least one turn is made, even for a zero or negative product. A vibrato of 10 over 0.5
  // seconds gives 5 turns.
  const int turns = std::max(1, static_cast<int>(std::lround(vibrato * duration)));
  randomness = std::clamp(randomness, 0.0f, 180.0f);
  // The path is drawn when capture runs, not when the tween is built, so the start reflects where
  // the target is by then.
  auto capture = [ref, path, turns, strength, randomness, fadeOut, rotation] {
    path->start = rotation ? ref->localEulerAngles() : ref->localPosition();
    // Assigning, not appending, drops an earlier path if capture runs again.
    path->points.assign(1, Vector2{});
    float angle = Random::Range(0.0f, 360.0f);
    for (int i = 0; i < turns; ++i) {
      // Each turn heads roughly back across the start. Randomness 0 swings along one line, 90
      // lands 90 to 270 degrees from the last direction, and 180 allows any direction.
      if (i > 0) angle += 180 + Random::Range(-randomness, randomness);
      // With 5 turns and fadeOut the reach is 1, 0.8, 0.6, 0.4 and 0.2 times strength. The first
      // turn is at full strength and the last is still above nothing; the closing zero point ends
      // the motion.
      const float reach =
          strength * (fadeOut ? static_cast<float>(turns - i) / static_cast<float>(turns) : 1);
      const float rad = angle * kPi / 180;
      path->points.push_back({std::cos(rad) * reach, std::sin(rad) * reach});
    }
    path->points.push_back(Vector2{});
  };
  auto apply = [ref, path, snapping, rotation](float e) {
    const auto& pts = path->points;
    // The points are empty until capture has run, and size() - 2 below would wrap around for fewer
    // than two.
    if (pts.size() < 2) return;
    // Clamping keeps an overshooting ease from indexing outside the path. Every segment gets an
    // equal share of the progress, whatever its length.
    const float along = std::clamp(e, 0.0f, 1.0f) * static_cast<float>(pts.size() - 1);
    // Capping the index leaves a next point to blend towards at the very end. With 5 turns there
    // are 7 points: e = 1 gives along = 6, i = 5 and f = 1, which is the last point.
    const size_t i = std::min(static_cast<size_t>(along), pts.size() - 2);
    const float f = along - static_cast<float>(i);
    const Vector2 offset = pts[i] + (pts[i + 1] - pts[i]) * f;
    if (rotation) {
      // Turning about z only: the x of the path is the angle.
      Vector3 euler = path->start;
      euler.z += offset.x;
      ref->SetLocalEulerAngles(euler);
    } else {
      // The offset is added to the captured start, not to the current position, so steps don't
      // accumulate, but other movement of the target is overwritten.
      Vector3 p = path->start + Vector3{offset.x, offset.y, 0};
      if (snapping) p = {std::round(p.x), std::round(p.y), std::round(p.z)};
      ref->SetLocalPosition(p);
    }
  };
  // Linear replaces Make's default ease so that the turns keep an even pace; the fading is already
  // in the points.
  return Make(target, true, duration, capture, apply, Ease::Linear);
}

std::shared_ptr<Sequence> Tweens::NewSequence() {
  auto sequence = std::make_shared<Sequence>();
  // The sequence is registered while still empty; the caller adds to it afterwards.
  tween_detail::Register(sequence);
  return sequence;
}

}  // namespace engine
