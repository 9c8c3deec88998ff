#pragma once

// Hands a text to the Android share sheet, from a button binding.

#include <string>

#include "engine/core/component.h"
#include "engine/tasks/task.h"

class Share : public engine::Component {
 public:
  static constexpr const char* kChooserTitle = "Share Via";

  // Shares at the end of the current frame.
  void OnAndroidTextSharingClick(std::string subject, std::string body);
  // Shows the system's share chooser for a plain-text intent; nothing without a current
  // activity.
  void ShareAndroidText(const std::string& subject, const std::string& body);

 private:
  engine::Task<> ShareAtEndOfFrame(std::string subject, std::string body);
};
