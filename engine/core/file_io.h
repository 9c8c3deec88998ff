#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The whole file as bytes; none when it cannot be opened or read (`opened`, when given, tells
// which of the two failed).
std::optional<std::string> ReadFileBytes(const std::filesystem::path& file, bool* opened = nullptr);

// Writes the whole file or nothing: the bytes go to "<file>.tmp", are synced, then renamed over
// the file. False (and the file as it was) when any step fails.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);

}  // namespace engine
