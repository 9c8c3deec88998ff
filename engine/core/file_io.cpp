#include "engine/core/file_io.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

std::optional<std::string> ReadOpenFile(int fd) {
  // A directory or a device in the file's place opens, but is no file to read.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string out;
  out.reserve(static_cast<size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return out;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    out.append(buffer, static_cast<size_t>(n));
  }
}

std::optional<std::string> ReadFileBytes(const std::filesystem::path& file, bool* opened) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (opened) *opened = fd >= 0;
  if (fd < 0) return std::nullopt;
  std::optional<std::string> out = ReadOpenFile(fd);
  ::close(fd);
  return out;
}

}  // namespace engine
