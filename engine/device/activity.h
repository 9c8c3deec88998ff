#pragma once

// The host application's current Android activity, the window that system sheets and toasts
// attach to. Headless there is none until the back end (or a test) sets one; the stand-in
// records the intents it starts and runs interface-thread work at once.

#include <functional>
#include <vector>

#include "engine/device/intent.h"

namespace engine::device {

class Activity {
 public:
  // Null when the application has no current activity.
  static Activity* Current();
  // Gives the application a current activity (true) or takes it away (false).
  static void SetCurrentAvailable(bool available);

  void StartActivity(const Intent& intent);
  // Runs work on the platform's interface thread; the work must not touch engine objects.
  void RunOnUiThread(std::function<void()> work);

  const std::vector<Intent>& startedIntents() const { return started_; }

 private:
  std::vector<Intent> started_;
};

}  // namespace engine::device
