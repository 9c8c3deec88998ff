#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/object.h"
#include "engine/tasks/task.h"

namespace engine {

class Scene;

enum class AsyncOperationStatus { None, Succeeded, Failed };
std::string_view ToString(AsyncOperationStatus status);

struct DownloadStatus {
  int64_t TotalBytes = 0;
  int64_t DownloadedBytes = 0;
  bool IsDone = false;
  float Percent() const {
    if (TotalBytes > 0)
      return static_cast<float>(static_cast<double>(DownloadedBytes) / TotalBytes);
    return IsDone ? 1.0f : 0.0f;
  }
};

// The result of a scene load.
struct SceneInstance {
  Scene* scene = nullptr;
};

namespace content_detail {
// One started operation, shared by the copies of its handle.
struct Operation {
  AsyncOperationStatus status = AsyncOperationStatus::None;
  bool done = false;
  bool valid = true;  // false once released
  std::optional<std::string> error;
  std::vector<Ref<Object>> objects;
  int64_t number = 0;
  SceneInstance scene;
  std::function<float()> progress;
  std::function<DownloadStatus()> downloadStatus;
  std::vector<std::function<void()>> callbacks;
  Signal signal;
  std::function<void()> release;  // gives back what the operation holds
  std::function<void()> wait;     // drives the operation to its end without frames

  // Marks the end, then runs the completion callbacks in the order added.
  void Finish(AsyncOperationStatus result, std::optional<std::string> message = std::nullopt);
  // Invalidates the handle and gives back what it holds; false when it was invalid already.
  bool Release();
};
using OperationPtr = std::shared_ptr<Operation>;
void RunGuarded(const std::function<void()>& callback);
void ReportWaitFailure(const Operation& op);

template <class T>
struct ResultOf {
  static_assert(std::is_base_of_v<Object, T>,
                "a handle gives an engine object, a list of them, "
                "a size (int64_t) or a SceneInstance");
  using type = T*;
  static T* Get(const Operation& op) {
    return op.objects.empty() ? nullptr : dynamic_cast<T*>(op.objects.front().get());
  }
};
template <class T>
struct ResultOf<std::vector<T*>> {
  using type = std::vector<T*>;
  static std::vector<T*> Get(const Operation& op) {
    std::vector<T*> out;
    for (auto& ref : op.objects)
      if (auto* t = dynamic_cast<T*>(ref.get())) out.push_back(t);
    return out;
  }
};
template <>
struct ResultOf<int64_t> {
  using type = int64_t;
  static int64_t Get(const Operation& op) { return op.number; }
};
template <>
struct ResultOf<SceneInstance> {
  using type = SceneInstance;
  static SceneInstance Get(const Operation& op) { return op.scene; }
};
}  // namespace content_detail

template <class T = void>
class AsyncOperationHandle;

// A counted claim on the result of a content operation. Copies share one claim: releasing any
// of them (Content::Release) gives it back once and leaves all of them invalid.
template <>
class AsyncOperationHandle<void> {
 public:
  AsyncOperationHandle() = default;
  explicit AsyncOperationHandle(content_detail::OperationPtr op) : op_(std::move(op)) {}

  bool IsValid() const { return op_ && op_->valid; }
  bool IsDone() const { return IsValid() && op_->done; }
  AsyncOperationStatus Status() const {
    return IsValid() ? op_->status : AsyncOperationStatus::None;
  }
  // The message of the failure, when the operation failed with one.
  const std::optional<std::string>& OperationException() const {
    static const std::optional<std::string> none;
    return IsValid() ? op_->error : none;
  }
  float PercentComplete() const {
    if (!IsValid()) return 0;
    if (op_->done) return 1;
    return op_->progress ? op_->progress() : 0;
  }
  DownloadStatus GetDownloadStatus() const {
    if (!IsValid()) return {};
    if (op_->downloadStatus) return op_->downloadStatus();
    return DownloadStatus{0, 0, op_->done};
  }
  // The first object of the result, untyped.
  Object* Result() const {
    return IsValid() ? content_detail::ResultOf<Object>::Get(*op_) : nullptr;
  }

  // Runs the callback when the operation ends, at once when it has ended already. A released
  // handle's callbacks never run.
  void Completed(std::function<void(AsyncOperationHandle<>)> callback) const {
    AddCallback([callback = std::move(callback)](content_detail::OperationPtr op) {
      callback(AsyncOperationHandle<>(std::move(op)));
    });
  }
  // Finishes the operation now, without waiting for frames.
  void WaitForCompletion() const {
    if (IsValid() && !op_->done) {
      if (op_->wait) op_->wait();
      if (IsValid() && !op_->done) content_detail::ReportWaitFailure(*op_);
    }
  }

  template <class U>
  AsyncOperationHandle<U> Convert() const {
    return AsyncOperationHandle<U>(op_);
  }

  // Awaiting resumes in the tasks phase after the operation ends (at once when it has); the
  // handle then tells the outcome.
  Signal::Awaiter operator co_await() const {
    if (IsValid() && !op_->done) return op_->signal.operator co_await();
    Signal ready;
    ready.Fire();
    return ready.operator co_await();
  }

  friend bool operator==(const AsyncOperationHandle& a, const AsyncOperationHandle& b) {
    return a.op_ == b.op_;
  }

 protected:
  void AddCallback(std::function<void(content_detail::OperationPtr)> callback) const {
    if (!IsValid()) return;
    if (op_->done) {
      content_detail::RunGuarded([&] { callback(op_); });
      return;
    }
    op_->callbacks.push_back([weak = std::weak_ptr(op_), callback = std::move(callback)] {
      if (auto op = weak.lock()) callback(op);
    });
  }

  content_detail::OperationPtr op_;

 private:
  friend class Content;
};

template <class T>
class AsyncOperationHandle : public AsyncOperationHandle<void> {
 public:
  using ResultType = typename content_detail::ResultOf<T>::type;

  AsyncOperationHandle() = default;
  explicit AsyncOperationHandle(content_detail::OperationPtr op)
      : AsyncOperationHandle<void>(std::move(op)) {}

  ResultType Result() const {
    return IsValid() ? content_detail::ResultOf<T>::Get(*op_) : ResultType{};
  }
  void Completed(std::function<void(AsyncOperationHandle<T>)> callback) const {
    AddCallback([callback = std::move(callback)](content_detail::OperationPtr op) {
      callback(AsyncOperationHandle<T>(std::move(op)));
    });
  }
  ResultType WaitForCompletion() const {
    AsyncOperationHandle<void>::WaitForCompletion();
    return Result();
  }
};

}  // namespace engine
