/*
 * Keeps at most one current activity in a static slot. Making it available twice keeps the same
 * object and its recorded intents; taking it away and giving it back starts an empty record.
 */
#include "engine/device/activity.h"

#include <memory>

#include "engine/core/engine.h"

namespace engine::device {
namespace {

std::unique_ptr<Activity>& CurrentSlot() {
  static std::unique_ptr<Activity> current;
  return current;
}

ENGINE_STATIC_RESET([] { CurrentSlot().reset(); });

}  // namespace

Activity* Activity::Current() { return CurrentSlot().get(); }

void Activity::SetCurrentAvailable(bool available) {
  if (!available)
    CurrentSlot().reset();
  else if (!CurrentSlot())
    CurrentSlot() = std::make_unique<Activity>();
}

void Activity::StartActivity(const Intent& intent) { started_.push_back(intent); }

void Activity::RunOnUiThread(std::function<void()> work) {
  if (work) work();
}

}  // namespace engine::device
