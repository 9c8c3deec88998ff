/*
 * Ends and releases the state that the copies of a content handle share: Finish records the
 * outcome once, fires the signal, then runs the callbacks, while Release invalidates the state and
 * gives back what it holds once.
 */
#include "engine/content/handle.h"

#include <exception>

#include "engine/core/log.h"

namespace engine {

std::string_view ToString(AsyncOperationStatus status) {
  switch (status) {
    case AsyncOperationStatus::None:
      return "None";
    case AsyncOperationStatus::Succeeded:
      return "Succeeded";
    case AsyncOperationStatus::Failed:
      return "Failed";
  }
  return "None";
}

namespace content_detail {

void RunGuarded(const std::function<void()>& callback) {
  try {
    callback();
  } catch (const std::exception& e) {
    Log::Error(std::string("Exception in a content completion callback: ") + e.what());
  } catch (...) {
    Log::Error("Exception in a content completion callback");
  }
}

void ReportWaitFailure(const Operation&) {
  Log::Error("WaitForCompletion: the operation cannot finish without running frames");
}

void Operation::Finish(AsyncOperationStatus result, std::optional<std::string> message) {
  if (done) return;
  done = true;
  status = result;
  error = std::move(message);
  progress = nullptr;
  wait = nullptr;
  // The list moves to a local because a callback may call Release, which clears callbacks and
  // would otherwise destroy the function that is running.
  auto run = std::move(callbacks);
  callbacks.clear();
  signal.Fire();
  for (auto& callback : run) {
    if (!valid) break;  // a callback released the handle: the rest are dropped with it
    RunGuarded(callback);
  }
}

bool Operation::Release() {
  if (!valid) return false;
  valid = false;
  callbacks.clear();
  progress = nullptr;
  downloadStatus = nullptr;
  wait = nullptr;
  objects.clear();
  signal.Fire();
  // Emptied before the call, so the function runs at most once.
  if (auto give = std::move(release)) {
    release = nullptr;
    give();
  }
  return true;
}

}  // namespace content_detail
}  // namespace engine
