#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace engine {

// The whole file as bytes; none when it cannot be opened or read (`opened`, when given, tells
// which of the two failed).
std::optional<std::string> ReadFileBytes(const std::filesystem::path& file, bool* opened = nullptr);

// The bytes of an open regular file from where it stands to its end; none when the descriptor
// is not a regular file (a directory, a device) or reading fails. The descriptor stays open.
std::optional<std::string> ReadOpenFile(int fd);

}  // namespace engine
