/*
 * Turns the command line into an Options value or into one line of text that says what is wrong
 * with it. ParseOptions walks the arguments once, from left to right, and returns at the first bad
 * one, so the options after it are not looked at. The number and address checks decide whether a
 * value is accepted, and the caller gets either complete options or the error text. Nothing is
 * printed or saved here: Usage too only builds its text.
 */
#include "app/options.h"

#include <charconv>
#include <string_view>

#include "engine/base/url.h"

namespace porrel::app {
namespace {

// The whole text must be the number: "5x" stops before the end and is refused, as are "+5", " 5"
// and a number too large for int64_t. "-3" parses and falls to the last test, with 0.
std::optional<int64_t> PositiveNumber(std::string_view text) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
  return value;
}

// Unlike a frame count, 0 is a valid seed. Reading into an unsigned type refuses "-1" instead of
// wrapping it, and 4294967296 is out of range.
std::optional<uint32_t> Seed(std::string_view text) {
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

bool IsServerUrl(std::string_view url) {
  const std::string scheme = engine::UrlScheme(url);
  return (scheme == "http" || scheme == "https") && engine::IsOpenableExternalUrl(url) &&
         url.size() > scheme.size() + 3;
}

std::variant<Options, std::string> ParseOptions(std::span<const char* const> args,
                                                const std::filesystem::path& content) {
  Options options;
  options.content = content;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view name = args[i];
    // "--name=value" and "--name value" both give a value.
    std::optional<std::string_view> inlineValue;
    // Splits at the first '=' alone, so "--content=a=b" gives the value "a=b". "-h=x" is not split
    // and ends as an unknown option.
    if (const size_t equals = name.find('='); name.starts_with("--") && equals != name.npos) {
      inlineValue = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    // Even "--help=" is refused, since an empty inline value is still present.
    const auto flag = [&](bool& out) -> std::optional<std::string> {
      if (inlineValue) return std::string(name) + " takes no value";
      out = true;
      return std::nullopt;
    };
    // Taking the next argument advances i, so the loop does not read it again as an option; call
    // this at most once per option. A single dash is let through: "--frames -5" reaches
    // PositiveNumber, which refuses it.
    const auto value = [&]() -> std::optional<std::string_view> {
      if (inlineValue) return inlineValue;
      // The next option is not taken for a missing value; "--name=--odd" still can be.
      if (i + 1 < args.size() && !std::string_view(args[i + 1]).starts_with("--"))
        return std::string_view(args[++i]);
      return std::nullopt;
    };

    std::optional<std::string> error;
    if (name == "--help" || name == "-h") {
      error = flag(options.help);
    } else if (name == "--verbose") {
      error = flag(options.verbose);
    } else if (name == "--headless") {
      error = flag(options.headless);
    } else if (name == "--control") {
      error = flag(options.control);
    } else if (name == "--content" || name == "--catalog" || name == "--settings" ||
               name == "--server" || name == "--frames" || name == "--screenshot" ||
               name == "--seed") {
      const std::optional<std::string_view> text = value();
      // Past this line the text is present and not empty, which the branches below rely on when
      // they dereference it.
      if (!text || text->empty()) return std::string(name) + " needs a value";
      if (name == "--content") {
        options.content = *text;
      } else if (name == "--catalog") {
        options.catalog = std::filesystem::path(*text);
      } else if (name == "--settings") {
        options.settings = std::filesystem::path(*text);
      } else if (name == "--screenshot") {
        options.screenshot = std::filesystem::path(*text);
      } else if (name == "--server") {
        if (!IsServerUrl(*text))
          return "--server needs an http or https address, not \"" + std::string(*text) + "\"";
        options.server = std::string(*text);
      } else if (name == "--seed") {
        options.seed = Seed(*text);
        // This tests whether a seed was read, not its value, so "--seed 0" passes.
        if (!options.seed)
          return "--seed needs a whole number from 0 to 4294967295, not \"" + std::string(*text) +
                 "\"";
      } else {
        // Only --frames gets here. A name added to the list above without its own branch would be
        // read as a frame count.
        options.frames = PositiveNumber(*text);
        if (!options.frames)
          return "--frames needs a positive whole number, not \"" + std::string(*text) + "\"";
      }
    } else {
      return "unknown option \"" + std::string(args[i]) + "\"";
    }
    if (error) return *error;
  }
  // Checked after the loop, so the order of the two options does not matter. It also comes before
  // the caller looks at help.
  if (options.screenshot && options.headless)
    return "--screenshot needs the window, not --headless";
  return options;
}

// The path's string makes the first sum a std::string, which lets the plain character pointers of
// the setting names be added after it.
std::string Usage(const std::filesystem::path& content) {
  return "Usage: porrel [options]\n"
         "Runs Porrel from its content folder, from the splash screen on.\n"
         "\n"
         "  --content DIR    the content folder (default: " +
         content.string() +
         ")\n"
         "  --catalog FILE   the content catalog (default: catalog.json in the content folder);\n"
         "                   the build's content/catalog.json is the one that ships, whose\n"
         "                   sprites come from the bundle server (the setting \"" +
         kBundlesPortKey +
         "\")\n"
         "  --server URL     the game server's address (kept in the setting \"" +
         kServerUrlKey +
         "\")\n"
         "  --settings FILE  the settings file (default: settings.json in the data folder)\n"
         "  --verbose        also write the information lines of the log\n"
         "  --headless       run without a window (default: in a window)\n"
         "  --frames N       stop after N frames\n"
         "  --seed N         seed the game's random draws (boards, recipes, waits), so that\n"
         "                   a run plays the same way again\n"
         "  --screenshot FILE  write the window's last frame as a PNG file (after 5 frames\n"
         "                   unless --frames says)\n"
         "  --control        take commands on standard input, one a line (objects, tap X Y,\n"
         "                   screenshot FILE, quit), each answered by one line of JSON on\n"
         "                   standard output\n"
         "  --help           show this text\n";
}

}  // namespace porrel::app
