#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The whole file as bytes; none when it cannot be opened or read, or is no regular file (a
// FIFO in its place is not waited on; `opened`, when given, tells which of the two failed).
std::optional<std::string> ReadFileBytes(const std::filesystem::path& file, bool* opened = nullptr);

// The bytes of an open regular file from where it stands to its end; none when the descriptor
// is not a regular file (a directory, a device) or reading fails. The descriptor stays open.
std::optional<std::string> ReadOpenFile(int fd);

// Writes the whole file or nothing: the bytes go to a fresh "<file>.tmp" (never through a link
// planted there), are synced, then renamed over the file. False (and the file as it was) when
// any step fails, a write past the file-size limit included.
// `mode`: the new file's permissions before the umask (private unless said).
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                         unsigned mode = 0600);

}  // namespace engine
