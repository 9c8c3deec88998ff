#include "engine/content/safe_path.h"

#include <system_error>

namespace engine {

std::optional<std::string> CheckRelativeName(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name.front() == '/') return "the name is an absolute path";
  for (char c : name) {
    if (c == '\\') return "the name contains a backslash";
    if (c == ':') return "the name contains a colon";
    if (c == '\0') return "the name contains a NUL character";
  }
  size_t start = 0;
  while (start <= name.size()) {
    const size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, end - start);
    if (part.empty()) return "the name has an empty part";
    if (part == "." || part == "..") return "the name has a '" + std::string(part) + "' part";
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> ResolveUnder(const std::filesystem::path& root,
                                                  std::string_view name, std::string* why) {
  if (auto problem = CheckRelativeName(name)) {
    if (why) *why = *problem;
    return std::nullopt;
  }
  std::filesystem::path path = root;
  size_t start = 0;
  while (start < name.size()) {
    const size_t end = std::min(name.find('/', start), name.size());
    path /= std::string(name.substr(start, end - start));
    std::error_code ec;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) {
      if (why) *why = "'" + path.filename().string() + "' is a symbolic link";
      return std::nullopt;
    }
    start = end + 1;
  }
  return path;
}

}  // namespace engine
