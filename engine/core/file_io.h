#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace engine {

// The whole file as bytes; none when it cannot be opened or read (`opened`, when given, tells
// which of the two failed).
std::optional<std::string> ReadFileBytes(const std::filesystem::path& file, bool* opened = nullptr);

}  // namespace engine
