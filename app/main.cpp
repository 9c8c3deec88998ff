// Porrel: loads the content catalog, opens "Splash Scene", whose start-up graph takes it from
// there, and runs the frames until the application quits.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <variant>

#include "app/console.h"
#include "app/frame_loop.h"
#include "app/options.h"
#include "engine/content/content.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/file_io.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/settings.h"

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

  std::error_code ec;
  if (!fs::is_directory(options.content, ec))
    return "no content folder at " + options.content.string();
  engine::Application::SetContentPath(options.content);
  engine::Log::Info("Content from " + options.content.string());
  if (auto error = Step(console, "cannot read the content in " + options.content.string(),
                        [&] { return engine::Content::Initialize(options.content); }))
    return error;
  return Step(console, "cannot open \"Splash Scene\" of " + options.content.string(),
              [] { return engine::SceneManager::LoadScene("Splash Scene"); });
}

// The one host there is until the window comes; --headless asks for it by name.
std::unique_ptr<FrameHost> MakeHost(const Options& options) {
  auto host = std::make_unique<HeadlessHost>();
  engine::Log::Info(options.headless ? "Running headless" : "No window yet: running headless");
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
  if (const std::optional<std::string> error = Start(options, console)) {
    Console::Say(*error);
    return 1;
  }
  const std::unique_ptr<FrameHost> host = MakeHost(options);
  RunFrames(*host, options.frames);
  // The objects hear of the end and then go, each with its own destroy step.
  engine::Engine::SendApplicationQuit();
  engine::Engine::Reset();
  return 0;
}

}  // namespace
}  // namespace porrel::app

int main(int argc, char** argv) { return porrel::app::Main(argc, argv); }
