// Porrel: loads the content catalog, opens "Splash Scene", whose start-up graph takes it from
// there, and runs the frames until the application quits.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "app/console.h"
#include "app/control.h"
#include "app/frame_loop.h"
#include "app/options.h"
#include "app/sdl_host.h"
#include "app/start_up_settings.h"
#include "engine/content/content.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/file_io.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/settings.h"
#include "online/cloudlog/session_log.h"

namespace porrel::app {
namespace {
namespace fs = std::filesystem;

// Whether settings can be saved in that file: it is written again as it stands (or, when there
// is none yet, as empty settings), the way every save writes it.
std::optional<std::string> CheckSettingsFile(const fs::path& file) {
  std::error_code ec;
  if (fs::is_directory(file, ec)) return "the settings file " + file.string() + " is a folder";
  bool opened = false;
  std::optional<std::string> bytes = engine::ReadFileBytes(file, &opened);
  if (!bytes && fs::exists(file, ec)) return "cannot read the settings file " + file.string();
  if (!engine::WriteFileAtomically(file, bytes.value_or("{}")))
    return "cannot write the settings file " + file.string();
  return std::nullopt;
}

// Runs one start-up step with its log lines held: they follow when it succeeds; when it fails
// the failure is the one line written, with the first error the step logged.
std::optional<std::string> Step(Console& console, const std::string& failure,
                                const std::function<bool()>& step) {
  console.Hold();
  if (step()) {
    console.Release();
    return std::nullopt;
  }
  const std::optional<std::string> error = console.Drop();
  return error ? failure + ": " + *error : failure;
}

std::optional<std::string> Start(const Options& options, Console& console) {
  const fs::path settings =
      options.settings.value_or(engine::Application::persistentDataPath() / "settings.json");
  if (auto error = CheckSettingsFile(settings)) return error;
  engine::Settings::Open(settings);
  engine::Log::Info("Settings in " + settings.string());
  if (options.server) engine::Settings::SetString(kServerUrlKey, *options.server);
  SetStartUpGlobals();
  // The program opens no browser or store of its own: an address it is asked to open (the
  // store for an update, a page) is an information line.
  engine::Application::SetUrlHandler(
      [](std::string_view url) { engine::Log::Info("Address to open: " + std::string(url)); });
  if (options.seed) {
    engine::Random::InitState(*options.seed);
    engine::SystemRandom::SetPlatformSeed(*options.seed);
    engine::Log::Info("Random draws seeded with " + std::to_string(*options.seed));
  }
  SetCatalogVariables();

  std::error_code ec;
  if (!fs::is_directory(options.content, ec))
    return "no content folder at " + options.content.string();
  if (auto error =
          Step(console, "cannot read the application configuration in " + options.content.string(),
               [&] { return LoadApplicationConfiguration(options.content); }))
    return error;
  engine::Application::SetContentPath(options.content);
  engine::Log::Info("Content from " + options.content.string());
  if (auto error = Step(console, "cannot read the content in " + options.content.string(), [&] {
        return engine::Content::Initialize(options.content, {},
                                           options.catalog.value_or(fs::path()));
      }))
    return error;
  return Step(console, "cannot open \"Splash Scene\" of " + options.content.string(),
              [] { return engine::SceneManager::LoadScene("Splash Scene"); });
}

// Frames written before a screenshot that no frame count asks for, as the window's own
// option does.
constexpr int64_t kScreenshotFrames = 5;

// The window, unless --headless; null, with the one line said, when the window does not open.
std::unique_ptr<FrameHost> MakeHost(const Options& options, Console& console) {
  if (options.headless) {
    engine::Log::Info("Running headless");
    return std::make_unique<HeadlessHost>();
  }
  std::unique_ptr<FrameHost> host;
  const std::optional<std::string> screenshot =
      options.screenshot ? std::optional<std::string>(options.screenshot->string()) : std::nullopt;
  if (const std::optional<std::string> error = Step(console, "cannot open the window", [&] {
        host = SdlHost::Open(screenshot, options.frames.value_or(kScreenshotFrames));
        return host != nullptr;
      })) {
    Console::Say(*error + " (--headless runs without one)");
    return nullptr;
  }
  engine::Log::Info("Running in a window");
  return host;
}

int Main(int argc, const char* const* argv) {
  const std::variant<Options, std::string> parsed =
      ParseOptions({argv + 1, static_cast<size_t>(argc > 0 ? argc - 1 : 0)}, PORREL_CONTENT_DIR);
  if (const std::string* error = std::get_if<std::string>(&parsed)) {
    Console::Say(*error + " (porrel --help lists the options)");
    return 2;
  }
  const Options& options = std::get<Options>(parsed);
  if (options.help) {
    std::fputs(Usage(PORREL_CONTENT_DIR).c_str(), stdout);
    return 0;
  }
  Console console(options.verbose);
  // The session's lines, from the first, for the cloud log.
  Porrel::SessionLog::Start();
  if (const std::optional<std::string> error = Start(options, console)) {
    Console::Say(*error);
    return 1;
  }
  std::unique_ptr<FrameHost> host = MakeHost(options, console);
  if (!host) {
    engine::Engine::Reset();
    return 1;
  }
  const std::optional<int64_t> frames =
      options.frames || !options.screenshot ? options.frames : kScreenshotFrames;
  // Goes after the engine's reset, which drops the commands it handed over and not yet run.
  std::optional<Control> control;
  if (options.control) control.emplace(*host);
  RunFrames(*host, frames);
  const int status = host->exitStatus();
  // The objects hear of the end and then go, each with its own destroy step; the window and
  // the sound device go first, as the window's own tests close them.
  engine::Engine::SendApplicationQuit();
  host.reset();
  engine::Engine::Reset();
  return status;
}

}  // namespace
}  // namespace porrel::app

// D-Bus, which SDL's video starts, keeps one buffer unreachable at exit; a leak check of
// sanitized builds would report it as the program's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

int main(int argc, char** argv) { return porrel::app::Main(argc, argv); }
