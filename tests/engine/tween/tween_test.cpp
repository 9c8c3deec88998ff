/*
 * Plays tweens and sequences over frames of chosen length and checks the values they write, the
 * callbacks they run and how they end. A tween is built with a getter and a setter or for a target
 * object, does its work during Frames, and leaves the active set once it completes or is killed; a
 * task awaiting it resumes in either case. Most tests animate local floats, which the getters and
 * setters hold by reference, so these must outlive the tween's updates. Frame lengths are picked
 * so that the expected values are simple fractions.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/tasks/task.h"
#include "engine/tween/tweens.h"
#include "engine/ui/canvas.h"
#include "tests/support/engine_fixture.h"

namespace {
using namespace engine;

class TweenTest : public porrel::testing::EngineTest {
 protected:
  // A linear tween of a plain float.
  static std::shared_ptr<Tweener> Linear(float& value, float end, float duration) {
    return Tweens::To<float>([&value] { return value; }, [&value](float v) { value = v; }, end,
                             duration)
        ->SetEase(Ease::Linear);
  }
};

// Holds the tween by value, so the pointer stays valid in the coroutine frame. `resumed` only says
// that the wait ended, not whether the tween completed or was killed.
Task<void> AwaitTween(TweenPtr tween, bool& resumed) {
  co_await tween;
  resumed = true;
}

TEST_F(TweenTest, ReadsTheStartAtItsFirstUpdateAndEasesToTheEnd) {
  float eased = 0, linear = 0;
  int completions = 0;
  Tweens::To<float>([&] { return eased; }, [&](float v) { eased = v; }, 8, 1)->OnComplete([&] {
    ++completions;
  });
  Linear(linear, 8, 1);
  eased = linear = 4;  // changed before the first update: the tweens start from here
  Frames(1, 0.5f);
  EXPECT_FLOAT_EQ(eased, 4 + 4 * 0.75f) << "the default ease is out-quad";
  EXPECT_FLOAT_EQ(linear, 6);
  Frames(1, 0.5f);
  EXPECT_FLOAT_EQ(eased, 8);
  // Two frames past the end, so a second completion call would show in the count.
  Frames(2, 0.5f);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(Tweens::activeCount(), 0u);
}

// The closed forms of the exponential and elastic curves miss 0 and 1 by 2^-10, and back and
// elastic ones leave [0, 1] past the ends: whatever its ease, a tween shows its start value
// exactly at its start and its end value exactly at and after its end.
TEST_F(TweenTest, EveryEaseStartsAndEndsATweenExactlyOnItsValues) {
  // Relies on the enumerators from Linear to InOutBounce having consecutive values.
  for (int e = static_cast<int>(Ease::Linear); e <= static_cast<int>(Ease::InOutBounce); ++e) {
    SCOPED_TRACE(e);
    float value = 2;
    Tweens::To<float>([&] { return value; }, [&](float v) { value = v; }, 10, 1)
        ->SetEase(static_cast<Ease>(e));
    // A frame of no length gives the tween its first update at time 0, where it must write the
    // start value exactly.
    Frames(1, 0);
    EXPECT_EQ(value, 2);
    Frames(1, 0.6f);
    // 0.6 + 0.6 = 1.2 s goes past the duration of 1 s, and the value must stop at 10 exactly.
    Frames(1, 0.6f);
    EXPECT_EQ(value, 10);
    EXPECT_EQ(Tweens::activeCount(), 0u);
  }
}

TEST_F(TweenTest, SequencePlacesAppendJoinInsertIntervalAndCallback) {
  float a = 0, b = 0, d = 0;
  // A negative time means the callback has not run yet.
  double calledAt = -1;
  int completions = 0;
  auto seq = Tweens::NewSequence();
  // Append places a tween at the current end, Join at the start of the last appended one, and
  // Insert at a given time. The joined and inserted tweens end before the others and add nothing
  // to the length: 1 + 1 + 0.5 = 2.5 s.
  seq->Append(Linear(a, 10, 1))            // 0 to 1
      ->Join(Linear(b, 10, 0.5f))          // 0 to 0.5
      ->Append(Linear(a, 20, 1))           // 1 to 2, from where the first one left a
      ->Insert(0.25f, Linear(d, 4, 0.5f))  // 0.25 to 0.75
      ->AppendInterval(0.5f)
      ->AppendCallback([&] { calledAt = Time::time(); })
      ->OnComplete([&] { ++completions; });
  EXPECT_FLOAT_EQ(seq->duration(), 2.5f);

  struct Step {
    float a, b, d;
  };
  // One row for each 0.25 s. In the second row, at 0.5 s, `b` has just ended at 10 and `d`,
  // started at 0.25 s, is halfway to 4. In the fifth, at 1.25 s, `a` is a quarter of the way from
  // 10 to 20.
  const Step expected[] = {{2.5f, 5, 0}, {5, 10, 2},     {7.5f, 10, 4}, {10, 10, 4}, {12.5f, 10, 4},
                           {15, 10, 4},  {17.5f, 10, 4}, {20, 10, 4},   {20, 10, 4}, {20, 10, 4}};
  for (int i = 0; i < 10; ++i) {
    Frames(1, 0.25f);
    SCOPED_TRACE(testing::Message() << "at " << (i + 1) * 0.25);
    EXPECT_FLOAT_EQ(a, expected[i].a);
    EXPECT_FLOAT_EQ(b, expected[i].b);
    EXPECT_FLOAT_EQ(d, expected[i].d);
    EXPECT_EQ(calledAt < 0, i < 9) << "the callback waits for the end of the interval";
  }
  EXPECT_DOUBLE_EQ(calledAt, 2.5);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(seq->IsActive());
}

TEST_F(TweenTest, LoopsRestartYoyoAndEndless) {
  float restart = 0, yoyo = 0, endless = 0;
  Linear(restart, 10, 1)->SetLoops(2, LoopType::Restart);
  Linear(yoyo, 10, 1)->SetLoops(2, LoopType::Yoyo);
  auto forever = Linear(endless, 10, 1)->SetLoops(-1, LoopType::Yoyo);
  // The moment a loop ends already belongs to the next one: at 1 s the restarting tween shows 0,
  // not 10. Only the last loop keeps its end value.
  const float restartAt[] = {5, 0, 5, 10};
  // Two yoyo loops go out and back, so this tween finishes at its start value.
  const float yoyoAt[] = {5, 10, 5, 0};
  for (int i = 0; i < 4; ++i) {
    Frames(1, 0.5f);
    EXPECT_FLOAT_EQ(restart, restartAt[i]) << i;
    EXPECT_FLOAT_EQ(yoyo, yoyoAt[i]) << i;
  }
  Frames(13, 0.5f);  // 8.5 s: backwards in the ninth loop
  EXPECT_TRUE(forever->IsActive());
  // 8.5 s is the middle of a loop, where the value is 5 in either direction.
  EXPECT_FLOAT_EQ(endless, 5);
  forever->Complete();
  EXPECT_FLOAT_EQ(endless, 10) << "an endless tween completes at the end value";
  EXPECT_FALSE(forever->IsActive());
}

TEST_F(TweenTest, LoopingSequenceRunsItsCallbackEachLoop) {
  float v = 0;
  int calls = 0;
  auto seq = Tweens::NewSequence();
  seq->Append(Linear(v, 1, 0.5f))->AppendCallback([&] { ++calls; })->SetLoops(3);
  // 1 s covers two whole loops of 0.5 s, so the callback has run twice.
  Frames(2, 0.5f);
  EXPECT_EQ(calls, 2);
  EXPECT_FLOAT_EQ(v, 0) << "at the turn, the third loop has started its tween again";
  Frames(1, 0.25f);
  EXPECT_FLOAT_EQ(v, 0.5f);
  // Goes well past the end at 1.5 s; the third call must be the last.
  Frames(2, 0.5f);
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(seq->IsActive());
}

TEST_F(TweenTest, DelayWaitsBeforeReadingTheStart) {
  float v = 0;
  auto t = Linear(v, 10, 1)->SetDelay(0.5f);
  Frames(1, 0.25f);
  // Changed during the delay. The tween must start from this 4, so halfway it shows 4 + 6 * 0.5 =
  // 7; a start read at creation would give 5.
  v = 4;
  Frames(1, 0.25f);
  EXPECT_FLOAT_EQ(v, 4);
  Frames(2, 0.25f);
  EXPECT_FLOAT_EQ(v, 7);
  Frames(2, 0.25f);
  EXPECT_FLOAT_EQ(v, 10);
  EXPECT_FALSE(t->IsActive());
}

TEST_F(TweenTest, ZeroOrNegativeDurationEndsAtTheFirstUpdate) {
  for (float duration : {0.0f, -1.0f}) {
    float v = 0;
    bool completed = false;
    Linear(v, 3, duration)->OnComplete([&] { completed = true; });
    // Even a tween without length writes nothing until it is updated.
    EXPECT_EQ(v, 0);
    Frames(1);
    EXPECT_EQ(v, 3) << duration;
    EXPECT_TRUE(completed);
  }
}

TEST_F(TweenTest, KilledTweenReleasesItsAwaiterWithoutCompleting) {
  float v = 0;
  bool completed = false, killed = false, resumed = false;
  auto t = Linear(v, 10, 1)->OnComplete([&] { completed = true; })->OnKill([&] { killed = true; });
  engine::Run(nullptr, AwaitTween(t, resumed));
  Frames(1, 0.25f);
  // The kill callback runs inside this call, while the awaiting task is checked only after another
  // frame.
  t->Kill();
  EXPECT_TRUE(killed);
  Frames(1, 0.25f);
  EXPECT_TRUE(resumed);
  EXPECT_FALSE(completed);
  EXPECT_FLOAT_EQ(v, 2.5f) << "a kill leaves the value where it was";
}

TEST_F(TweenTest, CompleteJumpsToTheEndAndRunsTheCompletionNow) {
  float v = 0;
  int completions = 0, kills = 0;
  bool resumed = false;
  auto t = Linear(v, 10, 1)->OnComplete([&] { ++completions; })->OnKill([&] { ++kills; });
  engine::Run(nullptr, AwaitTween(t, resumed));
  // Called before any update: the end value, the completion and the kill callback must all come
  // from this call, without a frame passing.
  t->Complete();
  EXPECT_EQ(v, 10);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(kills, 1);
  t->Complete();
  t->Kill(true);
  EXPECT_EQ(completions, 1) << "controls of an ended tween do nothing";
  Frames(1);
  EXPECT_TRUE(resumed);
}

// Covers a target set by hand, the targets that Move and Fade take from their arguments, and a
// target inside a sequence. After the destroy the setters must not run, and an awaiting task must
// still be released.
TEST_F(TweenTest, TweenOnDestroyedTargetIsKilledAndTouchesNothing) {
  GameObject* go = GameObject::Create("target");
  auto* group = go->AddComponent<CanvasGroup>();
  int writes = 0;
  bool resumed = false;
  auto plain =
      Tweens::To<float>([] { return 0.0f; }, [&](float) { ++writes; }, 1, 1)->SetTarget(group);
  auto move = Tweens::Move(go->transform(), {5, 0, 0}, 1);
  auto completed = Tweens::Fade(group, 0, 1);
  engine::Run(nullptr, AwaitTween(plain, resumed));
  // A sequence keeps going when one of its tweens loses its target.
  float other = 0;
  auto seq = Tweens::NewSequence();
  // Only this member is tied to `go`; the joined one has no target and must reach 0.5 after half a
  // second.
  seq->Append(Tweens::To<float>([] { return 0.0f; }, [&](float) { ++writes; }, 1, 1)->SetTarget(go))
      ->Join(Linear(other, 1, 1));

  Destroy(go);
  completed->Complete();  // the target is going: nothing is written
  Frames(1, 0.5f);
  EXPECT_EQ(writes, 0);
  EXPECT_FALSE(plain->IsActive());
  EXPECT_FALSE(move->IsActive());
  // Completing a tween whose target is being destroyed does not count as a completion.
  EXPECT_FALSE(completed->IsComplete());
  EXPECT_TRUE(seq->IsActive());
  EXPECT_FLOAT_EQ(other, 0.5f);
  Frames(1, 0.5f);
  EXPECT_TRUE(resumed);

  // Building on null still gives a tween that can be used; it ends at its first frame.
  auto none = Tweens::Move(nullptr, {1, 1, 1}, 1);
  Frames(1);
  EXPECT_FALSE(none->IsActive()) << "a tween built on no target dies unplayed";
}

TEST_F(TweenTest, UnscaledTweenFinishesAtTimeScaleZero) {
  float scaled = 0, unscaled = 0;
  bool done = false;
  Linear(scaled, 1, 0.5f);
  // SetUpdate(true) puts the tween on unscaled time, so four frames of 0.125 s finish its 0.5 s
  // while the scaled one does not move.
  Linear(unscaled, 1, 0.5f)->SetUpdate(true)->OnComplete([&] { done = true; });
  Time::SetTimeScale(0);
  Frames(4, 0.125f);
  EXPECT_TRUE(done);
  EXPECT_EQ(unscaled, 1);
  EXPECT_EQ(scaled, 0);
}

TEST_F(TweenTest, PauseHoldsAndPlayGoesOn) {
  float v = 0;
  auto t = Linear(v, 1, 1);
  Frames(1, 0.25f);
  t->Pause();
  // Paused frames are not made up later: after Play one more frame gives 0.25 + 0.25 = 0.5.
  Frames(2, 0.25f);
  EXPECT_FLOAT_EQ(v, 0.25f);
  EXPECT_FALSE(t->IsPlaying());
  t->Play();
  Frames(1, 0.25f);
  EXPECT_FLOAT_EQ(v, 0.5f);
}

TEST_F(TweenTest, KillAllFindsTweensOnAnObjectAndItsComponents) {
  GameObject* go = GameObject::Create("a");
  GameObject* other = GameObject::Create("b");
  auto* group = go->AddComponent<CanvasGroup>();
  auto onTransform = Tweens::Move(go->transform(), {1, 0, 0}, 1);
  auto onGroup = Tweens::Fade(group, 0, 1);
  auto elsewhere = Tweens::Move(other->transform(), {1, 0, 0}, 1);
  // A component as argument matches only tweens on that component, so the transform's tween goes
  // on.
  EXPECT_EQ(Tweens::KillAll(group), 1);
  EXPECT_FALSE(onGroup->IsActive());
  EXPECT_EQ(group->alpha(), 1) << "killed, not completed";
  // An object as argument also matches tweens on its components. The fade is already gone, which
  // leaves one, and `true` completes it before it ends.
  EXPECT_EQ(Tweens::KillAll(go, true), 1);
  EXPECT_EQ(go->transform()->position().x, 1) << "completed";
  EXPECT_TRUE(elsewhere->IsActive());
  EXPECT_EQ(Tweens::KillAll(nullptr), 0);
}

// The exception must stop at the tween that threw it: it becomes one log line, and the other tween
// still reaches its end in the same frame.
TEST_F(TweenTest, FailingCallbackIsLoggedAndOthersGoOn) {
  LogCapture log;
  float a = 0, b = 0;
  Linear(a, 1, 0.5f)->OnComplete([] { throw std::runtime_error("boom"); });
  Linear(b, 1, 0.5f);
  Frames(1, 0.5f);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(log.Count("boom"), 1u);
}

TEST_F(TweenTest, SequenceRefusesTweensItCannotOwn) {
  LogCapture log;
  float v = 0;
  auto ran = Linear(v, 1, 1);
  // One update is enough to make `ran` a started tween, which a sequence no longer takes.
  Frames(1);
  auto seq = Tweens::NewSequence();
  // A started tween, a null and the sequence itself are each refused with one error and add no
  // length. Append still returns the sequence, so the chain goes on.
  seq->Append(ran)->Append(nullptr)->Append(seq);
  EXPECT_EQ(seq->duration(), 0);
  EXPECT_EQ(log.Count(LogLevel::Error), 3u);
  EXPECT_TRUE(ran->IsActive()) << "a refused tween goes on by itself";
}

TEST_F(TweenTest, RotateTakesTheShortWayRound) {
  GameObject* go = GameObject::Create("r");
  go->transform()->SetEulerAngles({0, 0, 350});
  // From 350 to 10 the short way is 20 degrees forward through 360. A quarter gives 355 and three
  // quarters give 365, read back as 5; the long way would be at 265 after a quarter.
  Tweens::Rotate(go->transform(), {0, 0, 10}, 1)->SetEase(Ease::Linear);
  Frames(1, 0.25f);
  EXPECT_NEAR(go->transform()->eulerAngles().z, 355, 1e-3);
  Frames(2, 0.25f);
  EXPECT_NEAR(go->transform()->eulerAngles().z, 5, 1e-3);
}

TEST_F(TweenTest, ShakeStaysWithinItsStrengthAndComesBack) {
  // A fixed seed makes the random shake the same on each run.
  Random::InitState(7);
  GameObject* go = GameObject::Create("s");
  go->transform()->SetLocalPosition({100, 50, 3});
  auto shake = Tweens::ShakePosition(go->transform(), 0.5f, 5, 10, 90);
  bool moved = false;
  // 19 frames of 0.025 s make 0.475 s, so each position checked here lies within the 0.5 s of the
  // shake.
  for (int i = 0; i < 19; ++i) {
    Frames(1, 0.025f);
    const Vector3 p = go->transform()->localPosition();
    EXPECT_LE(Vector3::Distance(p, {100, 50, 3}), 5.0001f);
    EXPECT_EQ(p.z, 3);
    // Guards against a shake that passes the limits by hardly moving: at least one offset must be
    // greater than 1.
    moved = moved || Vector3::Distance(p, {100, 50, 3}) > 1;
  }
  EXPECT_TRUE(moved);
  // The first of these frames reaches 0.5 s; the second leaves room for rounding in the summed
  // time.
  Frames(2, 0.025f);
  EXPECT_FALSE(shake->IsActive());
  EXPECT_EQ(go->transform()->localPosition(), (Vector3{100, 50, 3}));
}

}  // namespace
