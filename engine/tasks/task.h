#pragma once

// Coroutine tasks on the frame loop. A Task starts at once and runs to its first suspension
// before the call returns; its waits resume in the frame's tasks phase (end-of-frame waits in
// the end-of-frame phase). Awaiting a finished task goes on without a frame's delay.
//
// A Task that is dropped before it finishes keeps running on its own (fire and forget); an
// exception that leaves such a task becomes one error line. Run(owner, task) ties a task to an
// object or component: once the owner is destroyed the task never resumes, and its frame is
// destroyed, locals and all.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/object.h"

namespace engine {

enum class Clock { Scaled, Unscaled, Realtime };

// The tasks' share of the frame, called by Engine::Tick.
class TaskScheduler {
 public:
  // Resumes the waits that are due, and the awaiters of signals fired meanwhile.
  static void RunTasksPhase();
  // Resumes the end-of-frame waits made before this frame's end of frame.
  static void RunEndOfFrame();
  // Destroys the frames of tasks whose owner has been destroyed.
  static void SweepOwnerless();
};

class TaskCanceledError : public std::runtime_error {
 public:
  TaskCanceledError() : std::runtime_error("the task was canceled") {}
};

namespace tasks_detail {

struct WaitNode {
  enum class Kind { Timed, Until, EndOfFrame, Signal };
  std::coroutine_handle<> handle;  // empty once the waiting frame is gone or resumed
  Kind kind = Kind::Signal;
  Clock clock = Clock::Scaled;
  double start = 0;
  double seconds = 0;
  int64_t frame = 0;
  std::function<bool()> predicate;
  std::exception_ptr error;  // a predicate that threw
};

using NodePtr = std::shared_ptr<WaitNode>;

NodePtr WaitTimed(std::coroutine_handle<> h, double seconds, Clock clock);
NodePtr WaitUntil(std::coroutine_handle<> h, std::function<bool()> predicate);
NodePtr WaitEndOfFrame(std::coroutine_handle<> h);
NodePtr WaitSignal(std::coroutine_handle<> h);
void MakeReady(const NodePtr& node);
void AddRoot(std::coroutine_handle<> h, const Object* owner);
void RemoveRoot(std::coroutine_handle<> h);
void ReportUnhandled(std::exception_ptr error);

// Holds a wait node while its frame is suspended; forgets it when the frame goes.
class NodeHolder {
 public:
  NodeHolder() = default;
  NodeHolder(const NodeHolder&) = delete;
  NodeHolder& operator=(const NodeHolder&) = delete;
  NodeHolder(NodeHolder&&) noexcept = default;
  ~NodeHolder() {
    if (node) node->handle = {};
  }
  NodePtr node;
};

struct PromiseBase {
  std::coroutine_handle<> continuation;
  std::exception_ptr exception;
  bool detached = false;
  bool observed = false;

  std::suspend_never initial_suspend() noexcept { return {}; }
  void unhandled_exception() noexcept { exception = std::current_exception(); }

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
      PromiseBase& p = h.promise();
      if (p.continuation) return p.continuation;
      if (p.detached) {
        if (p.exception) ReportUnhandled(p.exception);
        RemoveRoot(h);
        h.destroy();
      }
      return std::noop_coroutine();
    }
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
};

template <class T>
struct Promise;

}  // namespace tasks_detail

template <class T = void>
class [[nodiscard]] Task {
 public:
  using promise_type = tasks_detail::Promise<T>;
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle h) : h_(h) {}
  Task(Task&& other) noexcept : h_(std::exchange(other.h_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      Release();
      h_ = std::exchange(other.h_, {});
    }
    return *this;
  }
  ~Task() { Release(); }

  bool valid() const { return static_cast<bool>(h_); }
  bool IsCompleted() const { return h_ && h_.done(); }
  bool IsFaulted() const { return IsCompleted() && h_.promise().exception; }

  struct Awaiter {
    Handle h;
    bool await_ready() const noexcept { return h.done(); }
    void await_suspend(std::coroutine_handle<> continuation) noexcept {
      h.promise().continuation = continuation;
    }
    T await_resume() {
      auto& p = h.promise();
      p.continuation = {};
      if (p.exception) {
        p.observed = true;
        std::rethrow_exception(p.exception);
      }
      if constexpr (!std::is_void_v<T>) return std::move(*p.value);
    }
  };
  Awaiter operator co_await() const& {
    if (!h_) throw std::logic_error("awaiting an empty Task");
    return Awaiter{h_};
  }

  // Lets the task run on by itself (fire and forget).
  void Forget() { RunOwned(nullptr); }

  // For Run: hands the frame over to the scheduler with an owner.
  void RunOwned(const Object* owner) {
    if (!h_) return;
    if (h_.done()) {
      Release();
      return;
    }
    h_.promise().detached = true;
    tasks_detail::AddRoot(h_, owner);
    h_ = {};
  }

 private:
  void Release() {
    if (!h_) return;
    auto& p = h_.promise();
    if (h_.done()) {
      if (p.exception && !p.observed) tasks_detail::ReportUnhandled(p.exception);
      h_.destroy();
    } else if (p.continuation) {
      // The awaiting frame is being destroyed: this one goes with it.
      h_.destroy();
    } else {
      p.detached = true;
      tasks_detail::AddRoot(h_, nullptr);
    }
    h_ = {};
  }

  Handle h_;
};

namespace tasks_detail {
template <class T>
struct Promise : PromiseBase {
  std::optional<T> value;
  Task<T> get_return_object() {
    return Task<T>(std::coroutine_handle<Promise>::from_promise(*this));
  }
  template <class U>
  void return_value(U&& v) {
    value.emplace(std::forward<U>(v));
  }
};
template <>
struct Promise<void> : PromiseBase {
  Task<void> get_return_object() {
    return Task<void>(std::coroutine_handle<Promise>::from_promise(*this));
  }
  void return_void() {}
};
}  // namespace tasks_detail

// Ties a running task to an owner: once the owner is destroyed the task never resumes.
template <class T>
void Run(const Object* owner, Task<T> task) {
  task.RunOwned(owner);
}

// Resumes in the tasks phase of the first later frame whose clock has advanced by at least
// `seconds` since the call; 0 means the next frame.
class Delay {
 public:
  explicit Delay(double seconds, Clock clock = Clock::Scaled) : seconds_(seconds), clock_(clock) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) {
    holder_.node = tasks_detail::WaitTimed(h, seconds_, clock_);
  }
  void await_resume() const noexcept {}

 private:
  double seconds_;
  Clock clock_;
  tasks_detail::NodeHolder holder_;
};

inline Delay NextFrame() { return Delay(0, Clock::Unscaled); }

// Resumes in the tasks phase of the first frame, from the next one on, in which the predicate
// holds. An exception from the predicate comes out of the co_await.
class WaitUntil {
 public:
  // g++ 12 destroys a capturing lambda written inside a co_await expression twice: name the
  // predicate first (auto ready = [...] {...}; co_await WaitUntil(ready);).
  explicit WaitUntil(std::function<bool()> predicate) : predicate_(std::move(predicate)) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) {
    holder_.node = tasks_detail::WaitUntil(h, std::move(predicate_));
  }
  void await_resume() const {
    if (holder_.node && holder_.node->error) std::rethrow_exception(holder_.node->error);
  }

 private:
  std::function<bool()> predicate_;
  tasks_detail::NodeHolder holder_;
};

// Resumes in this frame's end-of-frame phase (the next frame's, when awaited during it or
// outside a frame's run).
class EndOfFrame {
 public:
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) { holder_.node = tasks_detail::WaitEndOfFrame(h); }
  void await_resume() const noexcept {}

 private:
  tasks_detail::NodeHolder holder_;
};

// A one-shot flag that tasks can await; awaiters resume in the next tasks phase after Fire.
// Tweens, content handles and web requests are awaited through it.
class Signal {
  struct State {
    bool fired = false;
    std::vector<tasks_detail::NodePtr> waiters;
  };

 public:
  Signal() : state_(std::make_shared<State>()) {}
  void Fire() const;
  bool fired() const { return state_->fired; }

  class Awaiter {
   public:
    explicit Awaiter(std::shared_ptr<State> s) : s_(std::move(s)) {}
    bool await_ready() const noexcept { return s_->fired; }
    void await_suspend(std::coroutine_handle<> h) {
      holder_.node = tasks_detail::WaitSignal(h);
      s_->waiters.push_back(holder_.node);
    }
    void await_resume() const noexcept {}

   private:
    std::shared_ptr<State> s_;
    tasks_detail::NodeHolder holder_;
  };
  Awaiter operator co_await() const { return Awaiter(state_); }

 private:
  std::shared_ptr<State> state_;
};

// A task whose result is given from outside.
template <class T = void>
class TaskCompletionSource {
  using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

 public:
  TaskCompletionSource() : state_(std::make_shared<State>()) {}

  template <class... U>
  bool TrySetResult(U&&... value) {
    if (IsCompleted()) return false;
    state_->value.emplace(std::forward<U>(value)...);
    state_->signal.Fire();
    return true;
  }
  bool TrySetException(std::exception_ptr error) {
    if (IsCompleted()) return false;
    state_->error = std::move(error);
    state_->signal.Fire();
    return true;
  }
  bool TrySetCanceled() { return TrySetException(std::make_exception_ptr(TaskCanceledError())); }
  bool IsCompleted() const { return state_->signal.fired(); }

  Task<T> GetTask() const { return Await(state_); }

 private:
  struct State {
    std::optional<Stored> value;
    std::exception_ptr error;
    Signal signal;
  };
  static Task<T> Await(std::shared_ptr<State> state) {
    co_await state->signal;
    if (state->error) std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>) co_return std::move(*state->value);
  }
  std::shared_ptr<State> state_;
};

// Finishes when every task has; the first failure comes out once all are done.
Task<void> WhenAll(std::vector<Task<void>> tasks);

template <class... Ts>
Task<void> WhenAll(Task<Ts>... tasks) {
  std::exception_ptr first;
  auto one = [&first](auto& t) -> Task<void> {
    try {
      co_await t;
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  };
  std::vector<Task<void>> waits;
  (waits.push_back(one(tasks)), ...);
  for (auto& w : waits) co_await w;
  if (first) std::rethrow_exception(first);
}

}  // namespace engine
