#pragma once

// Tweens: a value of a weakly held target animated from its value at the start to an end over
// a duration with an ease, and sequences, timelines of tweens, intervals and callbacks.
// Top-level tweens advance in the frame's tweens phase, on the scaled clock or, with
// SetUpdate(true), the unscaled one; natural completions run after every tween has advanced.
// A tween is held through a shared pointer: the handle stays valid after the tween has ended,
// and its controls then do nothing. Tweens placed in a sequence are driven by it, and their
// own controls do nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/object.h"
#include "engine/tasks/task.h"
#include "engine/tween/ease.h"

namespace engine {

enum class LoopType { Restart, Yoyo };

class Sequence;

class Tween : public std::enable_shared_from_this<Tween> {
 public:
  Tween(const Tween&) = delete;
  Tween& operator=(const Tween&) = delete;
  virtual ~Tween() = default;

  void Play();
  void Pause();
  // Jumps to the end value (an endless tween to the end of a forward loop), runs the
  // completion now, then kills the tween.
  void Complete();
  // Stops the tween where it is and runs its kill callback; with complete, as Complete.
  void Kill(bool complete = false);

  // Not yet killed (a completed tween is killed right after its completion).
  bool IsActive() const { return !killed_; }
  bool IsPlaying() const { return !killed_ && playing_; }
  bool IsComplete() const { return completed_; }

  // One loop, without the delay.
  virtual float duration() const = 0;
  float delay() const { return delay_; }
  int loops() const { return loops_; }
  LoopType loopType() const { return loopType_; }
  Ease ease() const { return ease_; }
  bool isUnscaled() const { return unscaled_; }
  Object* target() const { return target_.get(); }

  // Fires when the tween completes or is killed; `co_await tween` waits for it.
  const Signal& finished() const { return finished_; }
  Signal::Awaiter operator co_await() const { return finished_.operator co_await(); }

 protected:
  explicit Tween(Ease ease) : ease_(ease) {}

  // Reads the start values, once, when the tween starts (after its delay).
  virtual void Begin() {}
  // Shows the position `local` (0 to the duration) of loop `loop`.
  virtual void Render(double local, int64_t loop) = 0;
  // Puts back the values of the start.
  virtual void Rewind() = 0;
  virtual void KillNested() {}
  // A tween with a target touches nothing once that target is gone.
  bool TargetGone() const { return hasTarget_ && !target_.IsAlive(); }

  Ease ease_;
  float delay_ = 0;
  int loops_ = 1;
  LoopType loopType_ = LoopType::Restart;
  bool unscaled_ = false;
  std::function<void()> onComplete_;
  std::function<void()> onKill_;
  Ref<Object> target_;
  bool hasTarget_ = false;
  bool started_ = false;
  bool completed_ = false;

 private:
  friend class Sequence;
  friend class Tweens;
  friend struct TweenRunner;
  template <class Self>
  friend class TweenOf;

  // Puts the tween at `time` seconds after it began, its delay included. True when this call
  // brought it to its end.
  bool Goto(double time);
  int64_t loopCount() const;
  void Finish();
  void KillNow();

  double elapsed_ = 0;
  bool playing_ = true;
  bool killed_ = false;
  Sequence* owner_ = nullptr;
  Signal finished_;
};

using TweenPtr = std::shared_ptr<Tween>;

// The chained options, each returning the tween itself.
template <class Self>
class TweenOf : public Tween {
 public:
  std::shared_ptr<Self> SetEase(Ease ease) {
    ease_ = ease;
    return Me();
  }
  std::shared_ptr<Self> SetDelay(float seconds) {
    delay_ = seconds > 0 ? seconds : 0;
    return Me();
  }
  // loops below 0 repeat without end; 0 counts as 1.
  std::shared_ptr<Self> SetLoops(int loops, LoopType type = LoopType::Restart) {
    loops_ = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
    loopType_ = type;
    return Me();
  }
  // true: the unscaled clock, which runs while the time scale is 0.
  std::shared_ptr<Self> SetUpdate(bool unscaled) {
    unscaled_ = unscaled;
    return Me();
  }
  std::shared_ptr<Self> OnComplete(std::function<void()> callback) {
    onComplete_ = std::move(callback);
    return Me();
  }
  std::shared_ptr<Self> OnKill(std::function<void()> callback) {
    onKill_ = std::move(callback);
    return Me();
  }
  // Ties the tween to an object: KillAll finds it, and it dies with the object.
  std::shared_ptr<Self> SetTarget(Object* target) {
    target_ = target;
    hasTarget_ = true;
    return Me();
  }

 protected:
  using Tween::Tween;

 private:
  std::shared_ptr<Self> Me() { return std::static_pointer_cast<Self>(shared_from_this()); }
};

// One animated value.
class Tweener final : public TweenOf<Tweener> {
 public:
  using Capture = std::function<void()>;
  using Apply = std::function<void(float eased)>;
  // Use the builders of Tweens; this is their common form.
  Tweener(float duration, Capture capture, Apply apply, Ease ease)
      : TweenOf(ease),
        duration_(duration),
        capture_(std::move(capture)),
        apply_(std::move(apply)) {}

  float duration() const override { return duration_; }

 private:
  void Begin() override;
  void Render(double local, int64_t loop) override;
  void Rewind() override;

  float duration_;
  Capture capture_;
  Apply apply_;
};

// A timeline. Its ease (linear unless set) maps the whole timeline.
class Sequence final : public TweenOf<Sequence> {
 public:
  Sequence() : TweenOf(Ease::Linear) {}

  // At the end of the timeline.
  std::shared_ptr<Sequence> Append(const TweenPtr& tween);
  // At the start of the last tween added.
  std::shared_ptr<Sequence> Join(const TweenPtr& tween);
  // At a time of the timeline; the end of the timeline moves out when it ends later.
  std::shared_ptr<Sequence> Insert(float at, const TweenPtr& tween);
  std::shared_ptr<Sequence> AppendInterval(float seconds);
  std::shared_ptr<Sequence> AppendCallback(std::function<void()> callback);

  float duration() const override { return static_cast<float>(duration_); }

 private:
  struct Element {
    double start;
    TweenPtr tween;
    std::function<void()> callback;
  };

  bool Place(double at, const TweenPtr& tween);
  void Render(double local, int64_t loop) override;
  void Rewind() override;
  void KillNested() override;
  void EnterLoop(int64_t loop);
  void RenderTimeline(double time);
  void RewindElements();

  std::vector<Element> elements_;
  double duration_ = 0;
  double lastStart_ = 0;
  int64_t renderedLoop_ = -1;
  double cursor_ = -1;  // timeline time last shown; callbacks fire as it passes them
};

namespace tween_detail {
// Hands a new top-level tween to the tweens phase.
void Register(const TweenPtr& tween);
}  // namespace tween_detail

template <class T>
requires std::is_base_of_v<Tween, T> Signal::Awaiter operator co_await(
    const std::shared_ptr<T>& tween) {
  return tween->finished().operator co_await();
}

}  // namespace engine
