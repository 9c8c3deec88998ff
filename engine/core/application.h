#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"

namespace engine {

enum class RuntimePlatform { LinuxPlayer, WindowsPlayer, OSXPlayer, Android, IPhonePlayer };

std::string_view PlatformName(RuntimePlatform platform);

// Facts and actions of the application. Values come from the application's configuration file
// (JSON, see docs/engine.md), with defaults for a desktop build.
class Application {
 public:
  static const std::string& version();
  static const std::string& productName();
  static const std::string& companyName();
  static const std::string& identifier();
  // The store that installed the application; empty when none did.
  static const std::string& installerName();
  static const std::string& engineVersion();
  // Where players write for help; empty when the configuration names none.
  static const std::string& supportEmail();
  static RuntimePlatform platform();
  static bool isDebugBuild();
  static const std::filesystem::path& persistentDataPath();
  // The application's own content folder.
  static const std::filesystem::path& contentPath();

  // Reads a configuration file; false and a log line when it cannot be read. Keys it does not
  // name keep their values.
  static bool LoadConfiguration(const std::filesystem::path& file);
  static void SetPersistentDataPath(std::filesystem::path path);
  static void SetContentPath(std::filesystem::path path);

  // Opening a link goes to a handler; the headless default only records it. OpenURL is for
  // addresses the program builds itself from a fixed form.
  static void OpenURL(std::string_view url);
  // For an address from content, a text or a server: opened only with http, https or mailto;
  // anything else is refused with one error line naming its scheme. True when opened.
  static bool OpenExternalURL(std::string_view url);
  using UrlHandler = std::function<void(std::string_view url)>;
  static void SetUrlHandler(UrlHandler handler);
  static const std::vector<std::string>& openedUrls();

  static void Quit();
  static bool quitRequested();

  static Event<bool>& focusChanged();
  static Event<bool>& pauseChanged();
  // Tells the application and every component about a focus or pause change.
  static void NotifyFocus(bool hasFocus);
  static void NotifyPause(bool paused);
};

class Device {
 public:
  // Made once and kept in the persistent data folder, unless the configuration names one.
  static const std::string& uniqueIdentifier();
  static const std::string& model();
  static const std::string& name();
};

class Screen {
 public:
  static constexpr int NeverSleep = -1;
  static constexpr int SystemSetting = -2;

  static int width();
  static int height();
  static void SetResolution(int width, int height);
  static int sleepTimeout();
  static void SetSleepTimeout(int timeout);
};

}  // namespace engine
