/*
 * Drives tweens from one shared list: each frame the runner adds the clock's delta to a top-level
 * tween's elapsed time and passes it to Goto, which works out the loop and the position within it
 * and calls the virtual Render. A Tweener's Render turns that position into an eased fraction for
 * its apply function; a Sequence's Render moves a cursor along its timeline and calls Goto on the
 * tweens it holds. owner_ tells the two roles apart: a tween with an owner is skipped by the
 * runner and moved by its sequence alone. killed_ is final, and killed tweens stay in the list
 * until the end of the next Advance.
 */
#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/tween/tweens.h"

namespace engine {

// Runs the top-level tweens in the tweens phase.
struct TweenRunner {
  static std::vector<TweenPtr>& active() {
    static std::vector<TweenPtr> list;
    return list;
  }

  static void Advance() {
    // The copy also keeps the loop valid and its tweens alive while callbacks add to active().
    const std::vector<TweenPtr> batch = active();  // tweens made from here on wait a frame
    std::vector<TweenPtr> ended;
    for (const TweenPtr& t : batch) {
      // Tested here and not when copying, because an earlier tween's update may have killed this
      // one or put it into a sequence.
      if (t->killed_ || t->owner_) continue;
      if (t->TargetGone()) {
        t->KillNow();
        continue;
      }
      if (!t->playing_) continue;
      t->elapsed_ += t->unscaled_ ? Time::unscaledDeltaTime() : Time::deltaTime();
      bool atEnd = false;
      // An update that fails ends its tween, so it is not run again next frame.
      if (!LogExceptions("a tween's update", [&] { atEnd = t->Goto(t->elapsed_); }))
        t->KillNow();
      else if (atEnd)
        ended.push_back(t);
    }
    // Tested again because one completion may kill another tween that ended in the same frame.
    for (const TweenPtr& t : ended)
      if (!t->killed_) t->Finish();
    // Tweens taken by a sequence leave the list too; the sequence's element holds them from then
    // on.
    std::erase_if(active(), [](const TweenPtr& t) { return t->killed_ || t->owner_; });
  }

  static void Reset() {
    // Dropped without callbacks: the objects they would touch are gone.
    for (const TweenPtr& t : active()) t->killed_ = true;
    active().clear();
  }
};

void Tweens::AdvanceAll() { TweenRunner::Advance(); }

namespace {
void ResetTweens() { TweenRunner::Reset(); }
ENGINE_STATIC_RESET(ResetTweens);
}  // namespace

void tween_detail::Register(const TweenPtr& tween) { TweenRunner::active().push_back(tween); }

int Tweens::KillAll(const Object* target, bool complete) {
  if (!target) return 0;
  // Null when the target is not a game object; then only tweens on exactly that object match.
  const auto* object = dynamic_cast<const GameObject*>(target);
  const auto matches = [&](const Tween& t) {
    const Object* on = t.target_.get();
    if (!on) return false;
    if (on == target) return true;
    const auto* component = dynamic_cast<const Component*>(on);
    return object && component && component->gameObject() == object;
  };
  // Works on a copy because Kill runs callbacks, which may add tweens to the list.
  const std::vector<TweenPtr> batch = TweenRunner::active();
  int count = 0;
  for (const TweenPtr& t : batch) {
    if (t->killed_ || t->owner_ || !matches(*t)) continue;
    ++count;
    t->Kill(complete);
  }
  return count;
}

// Counts instead of taking the list's size, since killed and newly nested tweens remain listed
// until Advance removes them.
size_t Tweens::activeCount() {
  return static_cast<size_t>(
      std::count_if(TweenRunner::active().begin(), TweenRunner::active().end(),
                    [](const TweenPtr& t) { return !t->killed_ && !t->owner_; }));
}

// ---- Tween

int64_t Tween::loopCount() const {
  if (loops_ < 0) return owner_ ? 1 : -1;  // an endless tween plays once inside a sequence
  return loops_ < 1 ? 1 : loops_;
}

// With a delay of 0.5, a duration of 2 and 3 loops, time 3 gives t = 2.5, so loop 1 at local 0.5;
// Yoyo turns that into 1.5. From time 6.5 on the tween is at its end.
bool Tween::Goto(double time) {
  const double t = time - delay_;
  if (t < 0) {
    // started_ stays set through a rewind, so a later pass reuses the captured start values
    // instead of reading them again.
    if (started_) Rewind();
    return false;
  }
  if (!started_) {
    started_ = true;
    Begin();
  }
  const double span = duration();
  const int64_t loops = loopCount();
  bool atEnd;
  int64_t loop;
  double local;
  if (span <= 0) {
    // A tween without length ends on its first step after the delay, even an endless one, which
    // also keeps the division by span below out of reach.
    atEnd = true;
    loop = loops < 0 ? 0 : loops - 1;
    local = 0;
  } else if (loops >= 0 && t >= span * static_cast<double>(loops)) {
    // Pins the end to the last loop at its full span. The floor below would give the start of a
    // loop that does not exist.
    atEnd = true;
    loop = loops - 1;
    local = span;
  } else {
    atEnd = false;
    loop = static_cast<int64_t>(std::floor(t / span));
    local = t - static_cast<double>(loop) * span;
  }
  if (loopType_ == LoopType::Yoyo && loop % 2 == 1) local = span - local;
  Render(local, loop);
  // Reports only the step that reaches the end, so a sequence that goes on visiting a finished
  // tween completes it once. Moving back before the end clears completed_, and the tween can
  // complete again in the next loop.
  const bool reached = atEnd && !completed_;
  completed_ = atEnd;
  return reached;
}

void Tween::Finish() {
  completed_ = true;
  if (onComplete_) LogExceptions("a tween's completion", onComplete_);
  KillNow();
}

void Tween::KillNow() {
  if (killed_) return;
  // Set before any callback runs, so a callback that kills this tween again returns at once.
  // Nested tweens are killed before this tween's own kill callback, and finished_ fires last.
  killed_ = true;
  playing_ = false;
  KillNested();
  if (onKill_) LogExceptions("a tween's kill callback", onKill_);
  finished_.Fire();
}

void Tween::Play() {
  if (!killed_ && !owner_) playing_ = true;
}

void Tween::Pause() {
  if (!killed_ && !owner_) playing_ = false;
}

void Tween::Kill(bool complete) {
  if (killed_ || owner_) return;
  if (complete)
    Complete();
  else
    KillNow();
}

void Tween::Complete() {
  if (killed_ || owner_) return;
  if (TargetGone()) {
    KillNow();
    return;
  }
  const bool done = LogExceptions("a tween's completion", [&] {
    const int64_t loops = loopCount();
    if (loops >= 0) {
      // The result is ignored, since Finish below runs the completion whether or not this step was
      // the one that reached the end.
      Goto(delay_ + duration() * static_cast<double>(loops));
    } else {
      // Endless: the end of the current loop, or of the next when this one runs backwards.
      if (!started_) {
        started_ = true;
        Begin();
      }
      const double span = duration();
      // For a span of 2 and 3 seconds past the delay this is loop 1. Under Yoyo that loop runs
      // backwards, so loop 2 is rendered at its end, which shows the end value.
      int64_t loop =
          span > 0 ? static_cast<int64_t>(std::floor(std::max(0.0, elapsed_ - delay_) / span)) : 0;
      if (loopType_ == LoopType::Yoyo && loop % 2 == 1) ++loop;
      Render(span, loop);
    }
  });
  if (!done) {
    KillNow();
    return;
  }
  Finish();
}

// ---- Tweener

void Tweener::Begin() {
  if (!TargetGone() && capture_) capture_();
}

void Tweener::Render(double local, int64_t) {
  if (TargetGone() || !apply_) return;
  // local already runs backwards in a Yoyo loop, so the loop number is not needed here. A zero
  // duration shows the end value at once.
  const float fraction = duration_ > 0 ? static_cast<float>(local / duration_) : 1.0f;
  apply_(EaseValue(ease_, fraction));
}

void Tweener::Rewind() {
  // Before the start nothing has been captured, so there is no value to put back.
  if (started_ && !TargetGone() && apply_) apply_(0.0f);
  completed_ = false;
}

// ---- Sequence

bool Sequence::Place(double at, const TweenPtr& tween) {
  // The tests stop at the first that applies, so the null test guards those that read the tween. A
  // refusal changes neither the tween nor the timeline.
  const char* refusal = nullptr;
  if (!tween)
    refusal = "a missing tween";
  else if (tween.get() == this)
    refusal = "itself";
  else if (tween->owner_)
    refusal = "a tween already in a sequence";
  else if (tween->killed_)
    refusal = "a killed tween";
  else if (tween->started_ || tween->elapsed_ > 0)
    refusal = "a tween that has already run";
  else if (started_ || elapsed_ > 0 || killed_)
    refusal = "anything once it has started";
  if (refusal) {
    Log::Error(std::string("Sequence: cannot take ") + refusal);
    return false;
  }
  // Must come before the span is computed: loopCount gives an endless tween one loop only once it
  // has an owner, and would otherwise return -1.
  tween->owner_ = this;
  elements_.push_back({at, tween, nullptr});
  // A delay of 0.5 and 3 loops of 2 seconds give 6.5; placed at 1, the tween moves the end of the
  // timeline to at least 7.5.
  const double span = tween->delay_ + tween->duration() * static_cast<double>(tween->loopCount());
  duration_ = std::max(duration_, at + std::max(0.0, span));
  lastStart_ = at;
  return true;
}

std::shared_ptr<Sequence> Sequence::Append(const TweenPtr& tween) {
  Place(duration_, tween);
  return std::static_pointer_cast<Sequence>(shared_from_this());
}

std::shared_ptr<Sequence> Sequence::Join(const TweenPtr& tween) {
  Place(lastStart_, tween);
  return std::static_pointer_cast<Sequence>(shared_from_this());
}

std::shared_ptr<Sequence> Sequence::Insert(float at, const TweenPtr& tween) {
  Place(at > 0 ? at : 0, tween);
  return std::static_pointer_cast<Sequence>(shared_from_this());
}

std::shared_ptr<Sequence> Sequence::AppendInterval(float seconds) {
  // Only the end moves. lastStart_ stays, so a Join after an interval still lines up with the
  // tween before it.
  if (seconds > 0) duration_ += seconds;
  return std::static_pointer_cast<Sequence>(shared_from_this());
}

std::shared_ptr<Sequence> Sequence::AppendCallback(std::function<void()> callback) {
  elements_.push_back({duration_, nullptr, std::move(callback)});
  return std::static_pointer_cast<Sequence>(shared_from_this());
}

void Sequence::EnterLoop(int64_t loop) {
  const bool yoyo = loopType_ == LoopType::Yoyo;
  // A cursor of -1 lies before time 0, so a callback placed at 0 still counts as passed in the
  // first loop.
  renderedLoop_ = loop;
  // Going backwards starts from the turn; a forward loop after a backward one from 0, which
  // the backward loop has just passed.
  if (yoyo && loop % 2 == 1)
    cursor_ = duration_;
  else
    cursor_ = (yoyo && loop > 0) ? 0 : -1;
}

void Sequence::Render(double local, int64_t loop) {
  const bool yoyo = loopType_ == LoopType::Yoyo;
  // A step back to an earlier loop replays from loop 0, as does the first render.
  if (renderedLoop_ < 0 || loop < renderedLoop_) EnterLoop(0);
  // Run out every loop passed since the last render, so that their callbacks fire; a jump
  // over very many goes straight to the last.
  for (int passed = 0; renderedLoop_ < loop; ++passed) {
    RenderTimeline(yoyo && renderedLoop_ % 2 == 1 ? 0 : duration_);
    // A restarting loop needs its start values back before it plays again; a Yoyo loop begins
    // where the last one ended.
    if (!yoyo) RewindElements();
    EnterLoop(passed < 1000 ? renderedLoop_ + 1 : loop);
  }
  RenderTimeline(local);
}

void Sequence::RenderTimeline(double time) {
  // A linear timeline keeps its time as it is, free of the float round trip of an ease.
  const double t =
      duration_ > 0 && ease_ != Ease::Linear
          ? static_cast<double>(EaseValue(ease_, static_cast<float>(time / duration_))) * duration_
          : time;
  // Each range leaves out where it began and includes where it stops. A callback at 2 fires on the
  // step from 1 to 2 but not on the one from 2 to 3, and fires again on the way back from 3 to 2.
  const bool forward = t >= cursor_;
  const double from = cursor_;
  cursor_ = t;
  auto visit = [&](Element& e) {
    if (e.tween) {
      // Nested tweens do not pass through Finish, so their completion runs here and they stay
      // unkilled, ready for another loop.
      if (e.tween->Goto(t - e.start) && e.tween->onComplete_)
        LogExceptions("a tween's completion", e.tween->onComplete_);
    } else if (e.callback) {
      const bool passed =
          forward ? (from < e.start && e.start <= t) : (t <= e.start && e.start < from);
      if (passed) LogExceptions("a sequence callback", e.callback);
    }
  };
  // Backwards, later elements go first, so that an earlier one on the same value wins.
  if (forward)
    for (size_t i = 0; i < elements_.size(); ++i) visit(elements_[i]);
  else
    for (size_t i = elements_.size(); i-- > 0;) visit(elements_[i]);
}

void Sequence::RewindElements() {
  // Last to first, so that where several tweens share a value, the earliest one's start is written
  // last and stays.
  for (size_t i = elements_.size(); i-- > 0;)
    if (elements_[i].tween) elements_[i].tween->Rewind();
}

void Sequence::Rewind() {
  RewindElements();
  renderedLoop_ = -1;
  cursor_ = -1;
  completed_ = false;
}

void Sequence::KillNested() {
  // Calls KillNow directly because Kill does nothing on a tween that has an owner.
  for (Element& e : elements_)
    if (e.tween) e.tween->KillNow();
}

}  // namespace engine
