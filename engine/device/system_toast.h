#pragma once

// The Android system toast: a short text shown over the activity for a moment. The stand-in
// records every toast shown.

#include <string>
#include <vector>

#include "engine/device/activity.h"

namespace engine::device {

class SystemToast {
 public:
  static constexpr int LENGTH_SHORT = 0;
  static constexpr int LENGTH_LONG = 1;
  static constexpr int GRAVITY_BOTTOM = 80;

  struct Shown {
    std::string text;
    int duration = LENGTH_SHORT;
    int gravity = 0;
    int xOffset = 0;
    int yOffset = 0;
  };

  static SystemToast MakeText(Activity& activity, std::string text, int duration);
  void SetGravity(int gravity, int xOffset, int yOffset);
  void Show() const;

  // Every toast shown since the engine was last reset, oldest first.
  static std::vector<Shown> shownToasts();

 private:
  Shown toast_;
};

}  // namespace engine::device
