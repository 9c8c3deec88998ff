#include "engine/core/file_io.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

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
  // Non-blocking, so that a FIFO in the file's place cannot hang the open; ReadOpenFile then
  // reads only a regular file.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (opened) *opened = fd >= 0;
  if (fd < 0) return std::nullopt;
  std::optional<std::string> out;
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0) out = ReadOpenFile(fd);
  ::close(fd);
  return out;
}

namespace fs = std::filesystem;

bool WriteFileAtomically(const fs::path& path, std::string_view bytes, unsigned mode) {
  // A write past the file-size limit fails with EFBIG instead of ending the process.
  [[maybe_unused]] static const bool sizeSignalIgnored = (std::signal(SIGXFSZ, SIG_IGN), true);
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  const fs::path tmp = path.string() + ".tmp";
  // Only a file made here is written: a link or anything else planted in its place is removed
  // (not followed), and one planted again in between makes the open fail.
  ::unlink(tmp.c_str());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        static_cast<mode_t>(mode));
  if (fd < 0) return false;
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      fs::remove(tmp, ec);
      return false;
    }
    written += static_cast<size_t>(n);
  }
  // A full disk may show only here, when the data reaches it.
  const bool synced = ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!synced || !closed || std::rename(tmp.c_str(), path.c_str()) != 0) {
    fs::remove(tmp, ec);
    return false;
  }
  const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

}  // namespace engine
