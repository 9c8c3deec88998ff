/*
 * Collects shown toasts in one process-wide record instead of displaying them: MakeText and
 * SetGravity fill a toast, and Show appends a copy of it under the lock.
 */
#include "engine/device/system_toast.h"

#include <mutex>

#include "engine/core/engine.h"

namespace engine::device {
namespace {

// Toasts are shown on the interface thread, so the record takes a lock.
struct Record {
  std::mutex mutex;
  std::vector<SystemToast::Shown> shown;
};

Record& TheRecord() {
  static Record record;
  return record;
}

ENGINE_STATIC_RESET([] {
  std::lock_guard lock(TheRecord().mutex);
  TheRecord().shown.clear();
});

}  // namespace

SystemToast SystemToast::MakeText(Activity& /*activity*/, std::string text, int duration) {
  SystemToast toast;
  toast.toast_.text = std::move(text);
  toast.toast_.duration = duration;
  return toast;
}

void SystemToast::SetGravity(int gravity, int xOffset, int yOffset) {
  toast_.gravity = gravity;
  toast_.xOffset = xOffset;
  toast_.yOffset = yOffset;
}

// Each call adds an entry, so showing the same toast twice records it twice.
void SystemToast::Show() const {
  std::lock_guard lock(TheRecord().mutex);
  TheRecord().shown.push_back(toast_);
}

// Returns a copy, since a reference would be read after the lock is released.
std::vector<SystemToast::Shown> SystemToast::shownToasts() {
  std::lock_guard lock(TheRecord().mutex);
  return TheRecord().shown;
}

}  // namespace engine::device
