#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace porrel::app {

// What the command line asks of the program.
struct Options {
  std::filesystem::path content;
  std::optional<std::filesystem::path> catalog;  // none: the content folder's own
  std::optional<std::string> server;
  std::optional<std::filesystem::path> settings;
  bool verbose = false;
  bool headless = false;
  std::optional<int64_t> frames;                    // none: until the application quits
  std::optional<std::filesystem::path> screenshot;  // the window's last frame, as a PNG
  bool control = false;  // commands on standard input, answers on standard output
  // Seeds the game's random draws (the engine's generator and the platform-seeded one), so
  // that a run deals the same boards, recipes and waits again.
  std::optional<uint32_t> seed;
  bool help = false;
};

// The setting in which --server leaves the game server's address for the server environment.
inline constexpr const char* kServerUrlKey = "porrel.server.url";

// The setting that names the bundle server's port, which the built catalog's remote bundles
// name as "{porrel.bundles.port}".
inline constexpr const char* kBundlesPortKey = "porrel.bundles.port";

// An http or https address that may be opened, as --server and its setting need.
bool IsServerUrl(std::string_view url);

// Reads the arguments after the program's name; `content` is the folder used without --content.
// An unknown option or a bad value gives the text that says which.
std::variant<Options, std::string> ParseOptions(std::span<const char* const> args,
                                                const std::filesystem::path& content);

// The --help text.
std::string Usage(const std::filesystem::path& content);

}  // namespace porrel::app
