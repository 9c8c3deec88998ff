#pragma once

// Whether an application is installed on the device. Headless there is no device to ask: the
// answer comes from the setting "device.installedApplications" (package names joined by ";"),
// and every question is recorded for tests.

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class InstalledApplications {
 public:
  static constexpr const char* kSettingKey = "device.installedApplications";

  static bool IsInstalled(std::string_view packageName);
  // Every package asked about since the last Engine::Reset, in order.
  static const std::vector<std::string>& queries();
};

}  // namespace engine
