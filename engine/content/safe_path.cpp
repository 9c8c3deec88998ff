/*
 * Checks names from content as text, then walks them below a root part by part and refuses
 * symbolic links. CheckRelativeName is the gate that both other functions pass first, and their
 * loops rely on what it has ruled out. ResolveUnder gives a path, while OpenUnder gives an open
 * descriptor for the very file it checked.
 */
#include "engine/content/safe_path.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
  // The bound is <= so that a trailing slash is caught: "a/" has size 2, start becomes 2 after
  // "a", and the last pass sees an empty part. For "a/b" start ends at 4, past the size of 3.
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
    // symlink_status looks at the link itself, not its target. A part that does not exist is no
    // link, so names of missing files still resolve.
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) {
      if (why) *why = "'" + path.filename().string() + "' is a symbolic link";
      return std::nullopt;
    }
    start = end + 1;
  }
  return path;
}

int OpenUnder(const std::filesystem::path& root, std::string_view name, std::string& why,
              bool& refused) {
  refused = false;
  if (auto problem = CheckRelativeName(name)) {
    refused = true;
    why = *problem;
    return -1;
  }
  // The root is opened without O_NOFOLLOW and may itself be a link; the rule holds for the parts
  // below it.
  int dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    why = "the folder cannot be opened";
    return -1;
  }
  size_t start = 0;
  while (true) {
    const size_t end = std::min(name.find('/', start), name.size());
    const std::string part(name.substr(start, end - start));
    const bool last = end == name.size();
    // O_NONBLOCK: a FIFO in the entry's place must not hang the open.
    const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (last ? O_NONBLOCK : O_DIRECTORY);
    const int next = ::openat(dir, part.c_str(), flags);
    // Saved at once, since the fstatat and close calls below may overwrite errno.
    const int error = errno;
    // A link where a folder is expected fails as "not a folder"; ask what stands there, for the
    // message only: it was not followed either way.
    struct stat there {};
    const bool link =
        next < 0 &&
        (error == ELOOP ||
         (error == ENOTDIR && ::fstatat(dir, part.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(there.st_mode)));
    ::close(dir);
    if (next < 0) {
      refused = link;
      why = refused ? "'" + part + "' is a symbolic link" : "there is no such entry";
      return -1;
    }
    if (last) {
      struct stat st {};
      // fstat asks the open descriptor, so the answer is about the file that was opened, whatever
      // the name denotes by now. Folders and FIFOs end here.
      if (::fstat(next, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(next);
        why = "it is not a file";
        return -1;
      }
      return next;
    }
    // The parent is already closed, so one descriptor is held between steps; the caller must close
    // the one returned.
    dir = next;
    start = end + 1;
  }
}

}  // namespace engine
