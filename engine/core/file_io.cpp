#include "engine/core/file_io.h"

#include <fstream>
#include <sstream>

namespace engine {

std::optional<std::string> ReadFileBytes(const std::filesystem::path& file, bool* opened) {
  std::ifstream in(file, std::ios::binary);
  if (opened) *opened = static_cast<bool>(in);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(buffer).str();
}

}  // namespace engine
