/*
 * Shows messages through a single IToast that the facade creates on demand and keeps until the
 * static reset drops it; the next message then makes a new one.
 */
#include "actions/device/toast.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/device/activity.h"
#include "engine/device/system_toast.h"

using engine::device::Activity;
using engine::device::SystemToast;

ENGINE_STATIC_RESET(Toast::InitializeStatic);

void AndroidToast::ShowToastMessage(const std::string& message) {
  Activity* activity = Activity::Current();
  if (!activity) return;
  // The message is captured by copy because the lambda may run after this call has returned and
  // the caller's string is gone.
  activity->RunOnUiThread([activity, message] {
    SystemToast toast = SystemToast::MakeText(*activity, message, SystemToast::LENGTH_SHORT);
    toast.SetGravity(SystemToast::GRAVITY_BOTTOM, 0, 0);
    toast.Show();
  });
}

void StandardToast::ShowToastMessage(const std::string& message) { engine::Log::Info(message); }

void Toast::ShowToastMessage(const std::string& message) { instance().ShowToastMessage(message); }

IToast& Toast::instance() {
  if (!toast_) toast_ = std::make_unique<AndroidToast>();
  return *toast_;
}

void Toast::InitializeStatic() { toast_.reset(); }
