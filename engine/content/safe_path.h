#pragma once

// Names that come from content (catalog paths, archive entries, files named by other files)
// become file paths only through these checks, so they never reach outside their root.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// A relative name of '/'-separated parts, none empty, "." or "..", with no backslash, colon or
// NUL and no leading '/'. Returns why a name is refused, or nothing when it is sound.
std::optional<std::string> CheckRelativeName(std::string_view name);

// The file that a checked name denotes under root. Refuses (returns nothing and says why) a
// name that fails CheckRelativeName or that passes through a symbolic link below root.
std::optional<std::filesystem::path> ResolveUnder(const std::filesystem::path& root,
                                                  std::string_view name, std::string* why);

// Opens the regular file that a checked name denotes under root, one part at a time from the
// root with no-follow opens, so that a link put in at any moment is refused, never followed.
// Returns the descriptor, or -1 with why; `refused` tells a refused name or link from an entry
// that is not there (or is no regular file).
int OpenUnder(const std::filesystem::path& root, std::string_view name, std::string& why,
              bool& refused);

}  // namespace engine
