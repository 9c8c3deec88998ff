/*
 * Keeps what the program knows about the application, the device and the screen in one
 * process-wide record, which the static accessors read and change. The record starts from
 * defaults; LoadConfiguration replaces what its JSON file gives, and the setters can change some
 * values afterwards. An engine reset clears just the state of a run and leaves the configuration
 * alone. Focus and pause changes go to the engine first and then to the listeners of the matching
 * event.
 */
#include "engine/core/application.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>

#include "engine/base/url.h"
#include "engine/core/engine.h"
#include "engine/core/file_io.h"
#include "engine/core/json_text_file.h"
#include "engine/core/log.h"

namespace engine {
namespace {
namespace fs = std::filesystem;

// A variable that is set but empty counts as missing. With no XDG_DATA_HOME and HOME=/home/u the
// result lies under /home/u/.local/share; with neither, it falls back to the temporary folder.
fs::path DefaultDataPath(const std::string& company, const std::string& product) {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return fs::path(xdg) / company / product;
  if (const char* home = std::getenv("HOME"); home && *home)
    return fs::path(home) / ".local" / "share" / company / product;
  return fs::temp_directory_path() / company / product;
}

// Configuration and run state share this record. A new field that belongs to a single run must
// also be put back in ResetRunState, or it carries over into the next one.
struct Facts {
  std::string version = "1.0.0";
  std::string productName = "Porrel";
  std::string companyName = "Tovrin";
  std::string identifier = "com.tvk.porrel";
  std::string installerName;
  std::string supportEmail;
  std::string engineVersion = "porrel-engine 1.0";
  RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
  bool isDebugBuild = false;
  fs::path persistentDataPath;
  // Relative to the working directory until a configuration or SetContentPath replaces it.
  fs::path contentPath = "content";
  // Empty means not known yet; Device::uniqueIdentifier fills it on first use.
  std::string deviceId;
  std::string deviceModel = "PC";
  std::string deviceName = "Desktop";
  int width = 1080;
  int height = 1920;
  int sleepTimeout = Screen::SystemSetting;
  Application::UrlHandler urlHandler;
  std::vector<std::string> openedUrls;
  bool quitRequested = false;
  Event<bool> focusChanged;
  Event<bool> pauseChanged;
};

// Built on first use, so code that runs during static initialization may call it. The data path is
// derived here from the default names: names loaded later do not move it, while a configured path
// or SetPersistentDataPath does.
Facts& GetFacts() {
  static Facts f = [] {
    Facts facts;
    facts.persistentDataPath = DefaultDataPath(facts.companyName, facts.productName);
    return facts;
  }();
  return f;
}

// Paths, names, device facts, resolution and the URL handler survive the reset. Listeners of both
// events are dropped, so whoever needs them must subscribe again.
void ResetRunState() {
  Facts& f = GetFacts();
  f.openedUrls.clear();
  f.quitRequested = false;
  f.sleepTimeout = Screen::SystemSetting;
  f.focusChanged.Clear();
  f.pauseChanged.Clear();
}
ENGINE_STATIC_RESET(ResetRunState);

// Compares with PlatformName, so the spelling lives in one place, and letter case counts. A new
// platform must be added to this list as well as to that switch. On failure out keeps its value.
bool ParsePlatform(std::string_view name, RuntimePlatform& out) {
  for (auto p :
       {RuntimePlatform::LinuxPlayer, RuntimePlatform::WindowsPlayer, RuntimePlatform::OSXPlayer,
        RuntimePlatform::Android, RuntimePlatform::IPhonePlayer})
    if (PlatformName(p) == name) {
      out = p;
      return true;
    }
  return false;
}

// Draws 32 hex digits, 4 random bits each, 128 bits in all. Length and alphabet must match the
// check in Device::uniqueIdentifier, or a stored identifier would be rejected and replaced at the
// next start.
std::string MakeDeviceId() {
  std::random_device rd;
  static const char* hex = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 32; ++i) id += hex[rd() % 16];
  return id;
}
}  // namespace

std::string_view PlatformName(RuntimePlatform platform) {
  switch (platform) {
    case RuntimePlatform::LinuxPlayer:
      return "LinuxPlayer";
    case RuntimePlatform::WindowsPlayer:
      return "WindowsPlayer";
    case RuntimePlatform::OSXPlayer:
      return "OSXPlayer";
    case RuntimePlatform::Android:
      return "Android";
    case RuntimePlatform::IPhonePlayer:
      return "IPhonePlayer";
  }
  // Reached for a value outside the enumerators. With no default case above, compilers can warn
  // when a new enumerator is left out.
  return "LinuxPlayer";
}

const std::string& Application::version() { return GetFacts().version; }
const std::string& Application::productName() { return GetFacts().productName; }
const std::string& Application::companyName() { return GetFacts().companyName; }
const std::string& Application::identifier() { return GetFacts().identifier; }
const std::string& Application::installerName() { return GetFacts().installerName; }
const std::string& Application::engineVersion() { return GetFacts().engineVersion; }
const std::string& Application::supportEmail() { return GetFacts().supportEmail; }
RuntimePlatform Application::platform() { return GetFacts().platform; }
bool Application::isDebugBuild() { return GetFacts().isDebugBuild; }
const fs::path& Application::persistentDataPath() { return GetFacts().persistentDataPath; }
const fs::path& Application::contentPath() { return GetFacts().contentPath; }
void Application::SetPersistentDataPath(fs::path path) {
  GetFacts().persistentDataPath = std::move(path);
}
void Application::SetContentPath(fs::path path) { GetFacts().contentPath = std::move(path); }

// A file that cannot be read or is not a JSON object changes nothing and returns false. After that
// each value stands alone: one that is absent or of the wrong type keeps what the record had, and
// the load still succeeds.
bool Application::LoadConfiguration(const fs::path& file) {
  const std::optional<std::string> text = ReadFileBytes(file);
  if (!text) {
    Log::Error("Application configuration " + file.string() + " cannot be read");
    return false;
  }
  std::string why;
  const std::optional<nlohmann::json> parsed = ParseJsonText<nlohmann::json>(*text, why);
  if (!parsed || !parsed->is_object()) {
    Log::Error("Application configuration " + file.string() + " is not a JSON object" +
               (why.empty() ? "" : ": " + why));
    return false;
  }
  const nlohmann::json& json = *parsed;
  Facts& f = GetFacts();
  auto text_of = [](const nlohmann::json& obj, const char* key, std::string& out) {
    if (obj.is_object() && obj.contains(key) && obj[key].is_string()) out = obj[key];
  };
  // If the section exists but is not an object, it comes through as it is; text_of and contains()
  // then find nothing in it.
  const auto app = json.value("application", nlohmann::json::object());
  text_of(app, "version", f.version);
  text_of(app, "productName", f.productName);
  text_of(app, "companyName", f.companyName);
  text_of(app, "identifier", f.identifier);
  text_of(app, "installerName", f.installerName);
  text_of(app, "engineVersion", f.engineVersion);
  text_of(app, "supportEmail", f.supportEmail);
  if (app.contains("isDebugBuild") && app["isDebugBuild"].is_boolean())
    f.isDebugBuild = app["isDebugBuild"];
  // These three go through locals because they need more than a copy; an empty string counts as
  // not given.
  std::string platform, dataPath, contentPath;
  text_of(app, "platform", platform);
  // An unknown name leaves the platform as it was and costs a warning, not the load.
  if (!platform.empty() && !ParsePlatform(platform, f.platform))
    Log::Warning("Application configuration: unknown platform '" + platform + "'");
  text_of(app, "persistentDataPath", dataPath);
  if (!dataPath.empty()) f.persistentDataPath = dataPath;
  text_of(app, "contentPath", contentPath);
  // Taken from the folder of the configuration file: "data" in /opt/app/app.json gives
  // /opt/app/data. An absolute path replaces the folder altogether. The persistent path above is
  // used as written.
  if (!contentPath.empty()) f.contentPath = file.parent_path() / contentPath;
  const auto device = json.value("device", nlohmann::json::object());
  text_of(device, "uniqueIdentifier", f.deviceId);
  text_of(device, "model", f.deviceModel);
  text_of(device, "name", f.deviceName);
  const auto screen = json.value("screen", nlohmann::json::object());
  // Width and height are taken separately: a file that gives only a width of 720 turns the default
  // size into 720 by 1920.
  if (screen.contains("width") && screen["width"].is_number_integer()) f.width = screen["width"];
  if (screen.contains("height") && screen["height"].is_number_integer())
    f.height = screen["height"];
  return true;
}

// The address is recorded before the handler runs, so openedUrls() shows it even when no handler
// is set. The scheme is checked in OpenExternalURL, not here.
void Application::OpenURL(std::string_view url) {
  Facts& f = GetFacts();
  f.openedUrls.emplace_back(url);
  if (f.urlHandler) f.urlHandler(url);
}
// Returns false for a refused address, which then neither reaches the handler nor appears in
// openedUrls().
bool Application::OpenExternalURL(std::string_view url) {
  if (IsOpenableExternalUrl(url)) {
    OpenURL(url);
    return true;
  }
  // The address itself may carry anything; its scheme is enough to find the culprit.
  const std::string scheme = UrlScheme(url);
  Log::Error("Refused to open an address that is not http, https or mailto (scheme \"" +
             (scheme.empty() ? std::string("none") : scheme) + "\")");
  return false;
}
void Application::SetUrlHandler(UrlHandler handler) { GetFacts().urlHandler = std::move(handler); }
const std::vector<std::string>& Application::openedUrls() { return GetFacts().openedUrls; }

// Sets a flag and returns; the caller keeps running, and the program ends when the code that polls
// quitRequested() acts on it.
void Application::Quit() { GetFacts().quitRequested = true; }
bool Application::quitRequested() { return GetFacts().quitRequested; }

Event<bool>& Application::focusChanged() { return GetFacts().focusChanged; }
Event<bool>& Application::pauseChanged() { return GetFacts().pauseChanged; }

void Application::NotifyFocus(bool hasFocus) {
  Engine::SendApplicationFocus(hasFocus);
  GetFacts().focusChanged.Raise(hasFocus);
}

void Application::NotifyPause(bool paused) {
  Engine::SendApplicationPause(paused);
  GetFacts().pauseChanged.Raise(paused);
}

// The identifier comes from the configuration or an earlier call, else from the file in the data
// folder, else it is made new and stored. Set the data path before the first call, since the
// result is kept from then on.
const std::string& Device::uniqueIdentifier() {
  Facts& f = GetFacts();
  if (!f.deviceId.empty()) return f.deviceId;
  const fs::path file = f.persistentDataPath / "device_id";
  std::ifstream in(file);
  std::string stored;
  // Accepts exactly 32 lowercase hex digits on the first line, so a cut-off or edited file is
  // treated as absent and overwritten.
  if (in && std::getline(in, stored) && stored.size() == 32 &&
      stored.find_first_not_of("0123456789abcdef") == std::string::npos) {
    f.deviceId = stored;
    return f.deviceId;
  }
  // Kept in the record before the write, so later calls in this run agree even if storing fails.
  f.deviceId = MakeDeviceId();
  std::error_code ec;
  // The error code keeps this from throwing. If the folder could not be made, opening the file
  // fails and the check on out gives the warning.
  fs::create_directories(f.persistentDataPath, ec);
  std::ofstream out(file, std::ios::trunc);
  out << f.deviceId << "\n";
  if (!out) Log::Warning("The device identifier could not be stored; it lasts this run only");
  return f.deviceId;
}

const std::string& Device::model() { return GetFacts().deviceModel; }
const std::string& Device::name() { return GetFacts().deviceName; }

int Screen::width() { return GetFacts().width; }
int Screen::height() { return GetFacts().height; }
// Changes only the recorded size, which width() and height() then report.
void Screen::SetResolution(int width, int height) {
  GetFacts().width = width;
  GetFacts().height = height;
}
int Screen::sleepTimeout() { return GetFacts().sleepTimeout; }
void Screen::SetSleepTimeout(int timeout) { GetFacts().sleepTimeout = timeout; }

}  // namespace engine
