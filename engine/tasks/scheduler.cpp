/*
 * Keeps the suspended coroutines of the frame loop and resumes them in two phases. The tasks phase
 * polls timed and predicate waits, then drains the queue that fired signals fill; end-of-frame
 * waits have a list of their own. Each queue shares its nodes with the awaiters inside the
 * suspended frames, and a node whose handle is empty is skipped. Detached frames are kept as
 * roots, so that a sweep before each resume can destroy those whose owner is gone.
 */
#include <deque>
#include <map>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/tasks/task.h"

namespace engine {
namespace tasks_detail {
namespace {

struct Root {
  std::coroutine_handle<> handle;
  // Sweep tests this first, so a task detached without an owner is not destroyed for lacking one.
  bool owned = false;
  Ref<Object> owner;
};

class Scheduler {
 public:
  std::vector<NodePtr> waits;  // timed and until, in registration order
  std::vector<NodePtr> endOfFrame;
  std::deque<NodePtr> ready;
  std::map<void*, Root> roots;
  uint64_t sweptAt = 0;

  static double Now(Clock clock) {
    switch (clock) {
      case Clock::Scaled:
        return Time::time();
      case Clock::Unscaled:
        return Time::unscaledTime();
      case Clock::Realtime:
        return Time::realtimeSinceStartup();
    }
    return Time::time();
  }

  // Destroys the frames of tasks whose owner is gone; cheap when nothing was destroyed since.
  void Sweep() {
    const uint64_t count = detail::DestroyRequestCount();
    if (count == sweptAt) return;
    sweptAt = count;
    // Collected first, because destroying a frame runs its locals' destructors, and a Task among
    // them may add a root while the map is being walked.
    std::vector<std::coroutine_handle<>> dead;
    for (auto& [address, root] : roots)
      if (root.owned && !root.owner.IsAlive()) dead.push_back(root.handle);
    for (auto h : dead) {
      roots.erase(h.address());
      h.destroy();
    }
  }

  static void Resume(const NodePtr& node) {
    // Emptied before resuming, so that a node resumes its frame at most once. A frame destroyed
    // meanwhile has emptied it through its NodeHolder.
    std::coroutine_handle<> h = std::exchange(node->handle, {});
    if (h) h.resume();
  }

  void RunTasksPhase() {
    Sweep();
    const int64_t frame = Time::frameCount();
    std::vector<NodePtr> due, keep;
    for (auto& node : waits) {
      if (!node->handle) continue;
      // A wait made in frame 10 is first tested in frame 11, even if its delay is 0 or its
      // predicate already holds.
      if (node->frame >= frame) {
        keep.push_back(node);
        continue;
      }
      bool isDue = false;
      if (node->kind == WaitNode::Kind::Timed) {
        isDue = Now(node->clock) - node->start >= node->seconds;
      } else {
        try {
          isDue = node->predicate();
        } catch (...) {
          // Counts as due, so that await_resume rethrows the error inside the waiting coroutine.
          node->error = std::current_exception();
          isDue = true;
        }
      }
      (isDue ? due : keep).push_back(node);
    }
    // Done before any resume, since resumed tasks may add new waits to this list.
    waits.swap(keep);
    for (auto& node : due) {
      // The task resumed before may have destroyed this one's owner.
      Sweep();
      Resume(node);
    }
    // Signals fired by the tasks just resumed are handled in this same pass.
    while (!ready.empty()) {
      NodePtr node = std::move(ready.front());
      ready.pop_front();
      Sweep();
      Resume(node);
    }
  }

  void RunEndOfFrame() {
    Sweep();
    std::vector<NodePtr> batch, later;
    // Emptied first, so waits added by the resumed tasks collect apart from the batch being
    // walked.
    batch.swap(endOfFrame);
    for (auto& node : batch)
      if (node->handle && node->frame > Time::frameCount()) later.push_back(node);
    for (auto& node : batch) {
      if (!node->handle || node->frame > Time::frameCount()) continue;
      Sweep();
      Resume(node);
    }
    // Waits added while resuming belong to the next frame.
    later.insert(later.end(), endOfFrame.begin(), endOfFrame.end());
    endOfFrame.swap(later);
  }

  void Reset() {
    waits.clear();
    endOfFrame.clear();
    ready.clear();
    // Moved out because destroying a frame can call AddRoot, which would change the map during the
    // loop.
    auto all = std::move(roots);
    roots.clear();
    for (auto& [address, root] : all) root.handle.destroy();
    // Destroying a frame may detach tasks it held; those go too.
    while (!roots.empty()) {
      auto more = std::move(roots);
      roots.clear();
      for (auto& [address, root] : more) root.handle.destroy();
    }
    waits.clear();
    endOfFrame.clear();
    ready.clear();
    sweptAt = detail::DestroyRequestCount();
  }
};

Scheduler& Get() {
  static Scheduler* s = new Scheduler();  // frames left at exit stay reachable, not freed twice
  return *s;
}

void ResetScheduler() { Get().Reset(); }
ENGINE_STATIC_RESET(ResetScheduler);

NodePtr NewNode(std::coroutine_handle<> h, WaitNode::Kind kind) {
  auto node = std::make_shared<WaitNode>();
  node->handle = h;
  node->kind = kind;
  node->frame = Time::frameCount();
  return node;
}
}  // namespace

NodePtr WaitTimed(std::coroutine_handle<> h, double seconds, Clock clock) {
  NodePtr node = NewNode(h, WaitNode::Kind::Timed);
  node->clock = clock;
  node->start = Scheduler::Now(clock);
  node->seconds = seconds;
  Get().waits.push_back(node);
  return node;
}

NodePtr WaitUntil(std::coroutine_handle<> h, std::function<bool()> predicate) {
  NodePtr node = NewNode(h, WaitNode::Kind::Until);
  node->predicate = std::move(predicate);
  Get().waits.push_back(node);
  return node;
}

NodePtr WaitEndOfFrame(std::coroutine_handle<> h) {
  NodePtr node = NewNode(h, WaitNode::Kind::EndOfFrame);
  // Before the end-of-frame phase of frame 7 the wait is marked 7; during that phase or between
  // frames it is marked 8, and RunEndOfFrame holds it back until then.
  const bool thisFrame = Engine::inFrame() && Engine::currentPhase() < Phase::EndOfFrame;
  node->frame = thisFrame ? Time::frameCount() : Time::frameCount() + 1;  // the frame to resume in
  Get().endOfFrame.push_back(node);
  return node;
}

// Joins no queue here: the signal's awaiter lists it, and Fire passes it to MakeReady.
NodePtr WaitSignal(std::coroutine_handle<> h) { return NewNode(h, WaitNode::Kind::Signal); }

void MakeReady(const NodePtr& node) {
  if (node->handle) Get().ready.push_back(node);
}

void AddRoot(std::coroutine_handle<> h, const Object* owner) {
  Root root{h, owner != nullptr, Ref<Object>(const_cast<Object*>(owner))};
  Get().roots[h.address()] = std::move(root);
}

void RemoveRoot(std::coroutine_handle<> h) { Get().roots.erase(h.address()); }

void ReportUnhandled(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const TaskCanceledError&) {
    // A canceled task that nobody awaits ends quietly.
  } catch (const std::exception& e) {
    Log::Error(std::string("Unhandled exception in a task: ") + e.what());
  } catch (...) {
    Log::Error("Unhandled exception in a task");
  }
}

}  // namespace tasks_detail

void TaskScheduler::RunTasksPhase() { tasks_detail::Get().RunTasksPhase(); }
void TaskScheduler::RunEndOfFrame() { tasks_detail::Get().RunEndOfFrame(); }
void TaskScheduler::SweepOwnerless() { tasks_detail::Get().Sweep(); }

void Signal::Fire() const {
  if (state_->fired) return;
  state_->fired = true;
  auto waiters = std::move(state_->waiters);
  state_->waiters.clear();
  // Only queues the waiters, so no coroutine runs inside the caller of Fire.
  for (auto& node : waiters) tasks_detail::MakeReady(node);
}

Task<void> WhenAll(std::vector<Task<void>> tasks) {
  std::exception_ptr first;
  for (auto& t : tasks) {
    try {
      co_await t;
    } catch (...) {
      // First in list order, not in time: if the second task fails before the first does, the
      // first one's error is still the one rethrown.
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace engine
