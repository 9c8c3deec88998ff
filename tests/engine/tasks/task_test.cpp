/*
 * Checks in which frame, and in which part of it, a coroutine task goes on, and what becomes of it
 * when its owner or the engine goes away. A task runs at once up to its first unfinished wait;
 * from then on it moves only when Frames advances the engine, so the tests alternate between
 * Frames and looking at counters or recorded frame numbers. Tasks write to locals of the test
 * through references, and those locals must outlive the coroutine.
 */
#include "engine/tasks/task.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "tests/support/engine_fixture.h"

namespace {
using namespace engine;

class TaskTest : public porrel::testing::EngineTest {};

// Notes the frame in which each step of a task runs.
struct Steps {
  std::vector<int64_t> frames;
  void Mark() { frames.push_back(Time::frameCount()); }
};

// `wait` is taken by value so that the coroutine frame holds the callable: a lambda coroutine
// reaches its captures through the lambda object, which has to live until the wait is over.
Task<> AwaitThenMark(Steps& s, std::function<Task<>()> wait) {
  s.Mark();
  co_await wait();
  s.Mark();
}

TEST_F(TaskTest, ZeroDelayAndNextFrameResumeInTheNextFrame) {
  struct Case {
    const char* name;
    std::function<Task<>()> wait;
  };
  std::vector<Case> cases = {
      {"Delay(0)", []() -> Task<> { co_await Delay(0); }},
      {"NextFrame", []() -> Task<> { co_await NextFrame(); }},
      {"Delay(0, Unscaled)", []() -> Task<> { co_await Delay(0, Clock::Unscaled); }},
  };
  for (auto& c : cases) {
    // Brings the frame count back to 0, so each case starts in frame 2 and must resume in frame 3.
    Engine::Reset();
    Frames(2);
    Steps s;
    Task<> t = AwaitThenMark(s, c.wait);
    EXPECT_EQ(s.frames, (std::vector<int64_t>{2})) << c.name << ": runs to its first wait at once";
    Frames(1);
    EXPECT_EQ(s.frames, (std::vector<int64_t>{2, 3})) << c.name;
    EXPECT_TRUE(t.IsCompleted());
  }
}

TEST_F(TaskTest, ScaledDelayStopsAtTimeScaleZeroWhileUnscaledGoesOn) {
  Steps scaled, unscaled;
  Task<> a = AwaitThenMark(scaled, []() -> Task<> { co_await Delay(0.5); });
  Task<> b = AwaitThenMark(unscaled, []() -> Task<> { co_await Delay(0.5, Clock::Unscaled); });
  Time::SetTimeScale(0);
  // Ten frames of 0.1 s at time scale 0 give the scaled delay no progress at all.
  Frames(10, 0.1f);
  EXPECT_EQ(scaled.frames.size(), 1u);
  EXPECT_EQ(unscaled.frames, (std::vector<int64_t>{0, 5})) << "0.5 s of unscaled time by frame 5";
  Time::SetTimeScale(1);
  // Four frames bring the scaled delay to 0.4 s of its 0.5 s; the fifth, frame 15, ends it.
  Frames(4, 0.1f);
  EXPECT_EQ(scaled.frames.size(), 1u);
  Frames(1, 0.1f);
  EXPECT_EQ(scaled.frames, (std::vector<int64_t>{0, 15}));
}

TEST_F(TaskTest, WaitUntilTestsFromTheNextFrameOn) {
  int tests = 0;
  bool open = true;  // already true when awaited: still waits for the next frame
  Steps s;
  Task<> t = AwaitThenMark(s, [&]() -> Task<> {
    co_await WaitUntil([&] {
      ++tests;
      return open;
    });
  });
  // Awaiting does not call the predicate, even though it would already hold.
  EXPECT_EQ(tests, 0);
  Frames(1);
  EXPECT_EQ(tests, 1);
  EXPECT_EQ(s.frames, (std::vector<int64_t>{0, 1}));

  open = false;
  tests = 0;
  Steps later;
  // The comma expression counts the call and then returns `open`.
  Task<> u =
      AwaitThenMark(later, [&]() -> Task<> { co_await WaitUntil([&] { return ++tests, open; }); });
  Frames(3);
  EXPECT_EQ(tests, 3) << "tested once a frame";
  open = true;
  Frames(1);
  EXPECT_EQ(later.frames.size(), 2u);
}

// `watched` is a by-value parameter, so it lives in the coroutine frame, and the predicate holds
// its own copy. Neither keeps the object alive; IsAlive turns false once it is destroyed.
Task<> WaitForDeath(Ref<GameObject> watched, bool& seen) {
  // Named first: g++ 12 destroys a capturing lambda inside a co_await expression twice.
  auto dead = [watched] { return !watched.IsAlive(); };
  co_await WaitUntil(dead);
  seen = true;
}

TEST_F(TaskTest, APredicateHoldingARefOutlivesItsTarget) {
  GameObject* go = GameObject::Create("watched");
  bool seen = false;
  Task<> t = WaitForDeath(Ref<GameObject>(go), seen);
  Frames(2);
  Destroy(go);
  Frames(2);
  EXPECT_TRUE(seen);
  EXPECT_TRUE(t.IsCompleted());

  // Dropped with its owner while waiting: the predicate goes with the frame.
  GameObject* owner = GameObject::Create("owner");
  GameObject* other = GameObject::Create("other");
  bool never = false;
  // The task waits for `other` but belongs to `owner`.
  engine::Run(owner, WaitForDeath(Ref<GameObject>(other), never));
  Frames(1);
  Destroy(owner);
  // With `other` gone too the predicate would hold, so `never` staying false shows that the task
  // was dropped and not just left waiting.
  Destroy(other);
  Frames(3);
  EXPECT_FALSE(never);
}

TEST_F(TaskTest, EndOfFrameResumesAfterTheFrameWork) {
  std::vector<std::string> order;
  class Late : public Component {
   public:
    std::vector<std::string>* order;
    void LateUpdate() override { order->push_back("late"); }
  };
  GameObject::Create("l")->AddComponent<Late>()->order = &order;
  // The list comes in as a parameter, not a capture: this lambda is a temporary, and its captures
  // would be gone when the task resumes.
  Task<> t = [](std::vector<std::string>& o) -> Task<> {
    co_await EndOfFrame();  // outside a frame: the next frame's end
    o.push_back("eof1");
    co_await EndOfFrame();  // during the end-of-frame phase: the next frame's
    o.push_back("eof2");
  }(order);
  Frames(1);
  Frames(1);
  // If the second wait ended in the same phase, "eof2" would come before the second "late".
  EXPECT_EQ(order, (std::vector<std::string>{"late", "eof1", "late", "eof2"}));
}

// Destructor side effect of a local, to see that the frame really goes.
struct Sentinel {
  bool* destroyed;
  ~Sentinel() { *destroyed = true; }
};

Task<> Loop(int& count, bool& destroyed) {
  Sentinel local{&destroyed};
  // The loop has no exit of its own, so once `destroyed` is set the suspended frame must have been
  // destroyed.
  for (;;) {
    co_await NextFrame();
    ++count;
  }
}

TEST_F(TaskTest, ATaskOfADestroyedOwnerNeverResumesAndItsLocalsGo) {
  GameObject* owner = GameObject::Create("owner");
  int count = 0;
  bool destroyed = false;
  engine::Run(owner, Loop(count, destroyed));
  Frames(3);
  EXPECT_EQ(count, 3);
  // The task is still waiting for the next frame here; the count must stay at 3 although that
  // frame comes.
  Destroy(owner);
  Frames(1);
  EXPECT_EQ(count, 3) << "not resumed in the frame of the Destroy call";
  EXPECT_TRUE(destroyed);
  Frames(3);
  EXPECT_EQ(count, 3);
}

TEST_F(TaskTest, AnOwnedTaskThatAwaitsAChildDropsBoth) {
  auto* owner = GameObject::Create("owner")->AddComponent<Component>();
  bool parentGone = false, childGone = false;
  int count = 0;
  // Only the parent is handed to Run. The child task lives inside the parent's co_await, so
  // dropping the parent's frame must destroy the child's as well.
  auto parent = [](int& c, bool& pg, bool& cg) -> Task<> {
    Sentinel s{&pg};
    co_await Loop(c, cg);
  };
  engine::Run(owner, parent(count, parentGone, childGone));
  Frames(2);
  Destroy(owner);  // a component owner counts too
  Frames(1);
  EXPECT_TRUE(parentGone);
  EXPECT_TRUE(childGone);
  EXPECT_EQ(count, 2);
}

// Forget leaves nobody to observe the failure, so the error must reach the log, exactly once. An
// awaited task passes its exception to the awaiter instead, and the log stays silent.
TEST_F(TaskTest, AnExceptionInAFireAndForgetTaskIsOneErrorLine) {
  LogCapture log;
  []() -> Task<> {
    co_await NextFrame();
    throw std::runtime_error("kaput");
  }()
              .Forget();
  Frames(2);
  EXPECT_EQ(log.Count("kaput"), 1u);

  // Thrown before the first wait, and observed by an awaiter: no line at all.
  log.Clear();
  auto failing = []() -> Task<int> {
    throw std::runtime_error("seen");
    // Never reached, but its presence makes the lambda a coroutine; otherwise the throw would
    // leave the plain call and not be stored in a task.
    co_return 1;
  };
  bool caught = false;
  auto catcher = [&]() -> Task<> {
    try {
      co_await failing();
    } catch (const std::runtime_error&) {
      caught = true;
    }
  };
  // Nothing here waits for a frame, so the exception is thrown, passed on and caught before this
  // call returns.
  Task<> outer = catcher();
  EXPECT_TRUE(caught);
  EXPECT_EQ(log.Count("seen"), 0u);
}

TEST_F(TaskTest, AwaitingAFinishedTaskGoesOnAtOnceAndValuesFlow) {
  auto ready = []() -> Task<int> { co_return 7; };
  int got = 0;
  auto body = [&]() -> Task<> { got = co_await ready(); };
  Task<> t = body();
  EXPECT_EQ(got, 7) << "no frame passes";
  EXPECT_TRUE(t.IsCompleted());
}

TEST_F(TaskTest, CompletionSourceAndSignalResumeInTheTasksPhase) {
  TaskCompletionSource<std::string> tcs;
  std::string got;
  // Coroutine lambdas live in named variables: their captures must outlive the frame.
  auto receive = [&]() -> Task<> { got = co_await tcs.GetTask(); };
  Task<> t = receive();
  tcs.TrySetResult("hi");
  EXPECT_EQ(got, "") << "set outside a frame: resumes in the next tasks phase";
  // Only the first result counts; a later one is refused with false and `got` still becomes "hi".
  EXPECT_FALSE(tcs.TrySetResult("again"));
  Frames(1);
  EXPECT_EQ(got, "hi");

  TaskCompletionSource<> canceled;
  bool sawCancel = false;
  auto awaitCancel = [&]() -> Task<> {
    try {
      co_await canceled.GetTask();
    } catch (const TaskCanceledError&) {
      sawCancel = true;
    }
  };
  Task<> c = awaitCancel();
  // Cancelling resumes the awaiter by the same route, but co_await throws TaskCanceledError
  // instead of giving a value.
  canceled.TrySetCanceled();
  Frames(1);
  EXPECT_TRUE(sawCancel);
}

TEST_F(TaskTest, WhenAllFinishesWithTheLastTask) {
  Steps s;
  auto wait = [](double sec) -> Task<> { co_await Delay(sec, Clock::Unscaled); };
  // The three delays run side by side, so the longest, 0.3 s, decides: the second mark falls in
  // frame 3. One after another they would need 0.6 s.
  Task<> all =
      AwaitThenMark(s, [&]() -> Task<> { return WhenAll(wait(0.1), wait(0.3), wait(0.2)); });
  Frames(3, 0.1f);
  EXPECT_EQ(s.frames, (std::vector<int64_t>{0, 3}));

  std::vector<Task<>> list;
  list.push_back(wait(0.1));
  list.push_back([]() -> Task<> {
    co_await NextFrame();
    throw std::runtime_error("one failed");
  }());
  bool failed = false;
  // The list is a by-value parameter, so the tasks move into the coroutine frame and stay there
  // until they are handed to WhenAll.
  auto awaitAll = [&](std::vector<Task<>> l) -> Task<> {
    try {
      co_await WhenAll(std::move(l));
    } catch (const std::runtime_error&) {
      failed = true;
    }
  };
  Task<> w = awaitAll(std::move(list));
  // Both tasks are over by now; the failure of one comes out of the co_await on the whole group.
  Frames(2, 0.1f);
  EXPECT_TRUE(failed);
}

TEST_F(TaskTest, ResetDropsEverySuspendedTask) {
  int count = 0;
  bool destroyed = false;
  // With no owner, no Destroy call can end this task; here only the reset does.
  engine::Run(nullptr, Loop(count, destroyed));
  Frames(1);
  Engine::Reset();
  EXPECT_TRUE(destroyed);
  Frames(2);
  EXPECT_EQ(count, 1);
}

}  // namespace
