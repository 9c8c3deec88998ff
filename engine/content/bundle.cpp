/*
 * Reads the files of a content bundle through one interface, whether they lie in a ZIP archive in
 * memory, in one on disk or in a plain folder. The archive loaders compare the CRC first when one
 * is given, then open the archive and look through its entries, and hand out a bundle only when
 * all of that succeeded. Later reads go through the open archive, or open the file anew under the
 * folder's root. A failure comes back as null or false with the reason in why.
 */
#include "engine/content/bundle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "engine/content/safe_path.h"
#include "engine/core/file_io.h"

namespace engine {
namespace {

std::string ZipErrorText(zip_error_t* error) {
  const char* text = zip_error_strerror(error);
  return text ? text : "unknown archive error";
}

// An archive in memory, or in an open file that it reads as it needs (and closes when it goes).
class ZipBundle : public AssetBundle {
 public:
  // The archive reads straight from bytes_ without a copy of its own, so the string must stay
  // unchanged for as long as zip_ is open.
  ZipBundle(std::string label, std::string bytes)
      : AssetBundle(std::move(label)), bytes_(std::move(bytes)) {}
  ZipBundle(std::string label, FILE* file) : AssetBundle(std::move(label)), file_(file) {}
  // The archive goes first, since it still refers to bytes_ or to the stream; members are
  // destroyed only after this body. file_ is set here only when no source took the stream over, so
  // it is not closed twice.
  ~ZipBundle() override {
    if (zip_) zip_discard(zip_);
    if (file_) std::fclose(file_);
  }

  // Must succeed before Contains or Read is called, because both use zip_ without testing it.
  bool Open(std::string& why) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = nullptr;
    if (file_) {
      source = zip_source_filep_create(file_, 0, -1, &error);
      // -1: to the end of the file. The source closes the file from here on.
      if (source) file_ = nullptr;
    } else {
      source = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &error);
    }
    // On success the archive owns the source. On failure the source still belongs to this method,
    // which is why it is freed below.
    if (source) zip_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!zip_) {
      if (source) zip_source_free(source);
      // The text is copied into why before zip_error_fini, which may free the string it came from.
      why = "not a readable ZIP archive: " + ZipErrorText(&error);
      zip_error_fini(&error);
      return false;
    }
    zip_error_fini(&error);
    return CheckEntries(why);
  }

  bool Contains(std::string_view path) const override { return Locate(path) >= 0; }

  // Fills out with the whole entry or reports why not. The stated size only sets how much to
  // expect: the data must end exactly there, and an entry that proves damaged leaves out empty
  // instead of half filled.
  bool Read(std::string_view path, std::string& out, std::string& why) const override {
    const zip_int64_t index = Locate(path);
    if (index < 0) {
      why = "no entry '" + std::string(path) + "'";
      return false;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip_, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
      why = "entry '" + std::string(path) + "' cannot be read";
      return false;
    }
    // Tested before the buffer is made, so a header that states a huge size costs no memory.
    if (st.size > kMaxEntrySize) {
      why = "entry '" + std::string(path) + "' is too large";
      return false;
    }
    zip_file_t* file = zip_fopen_index(zip_, index, 0);
    if (!file) {
      why = "entry '" + std::string(path) + "' cannot be opened: " + zip_strerror(zip_);
      return false;
    }
    out.assign(st.size, '\0');
    zip_uint64_t done = 0;
    std::string damage;
    // One zip_fread may give fewer bytes than asked for, so the loop goes on from done. With 100
    // bytes stated and 60 present, done reaches 60, the next read gives 0 and the entry counts as
    // damaged.
    while (done < st.size && damage.empty()) {
      const zip_int64_t n = zip_fread(file, out.data() + done, st.size - done);
      if (n < 0)
        damage = zip_file_strerror(file);
      else if (n == 0)
        damage = "its data ends after " + std::to_string(done) + " of the " +
                 std::to_string(st.size) + " bytes its header states";
      else
        done += static_cast<zip_uint64_t>(n);
    }
    // A final read confirms the end, where the entry's CRC is checked.
    char extra;
    if (damage.empty()) {
      const zip_int64_t n = zip_fread(file, &extra, 1);
      if (n < 0)
        damage = zip_file_strerror(file);
      else if (n > 0)
        damage =
            "its data goes on past the " + std::to_string(st.size) + " bytes its header states";
    }
    const bool ok = damage.empty();
    if (!ok) why = "entry '" + std::string(path) + "' is damaged: " + damage;
    zip_fclose(file);
    if (!ok) out.clear();
    return ok;
  }

 private:
  // Gives the entry's index, or -1 both for a name that CheckRelativeName refuses and for one the
  // archive lacks. Names are compared as raw bytes, the same form that CheckEntries looked at.
  zip_int64_t Locate(std::string_view path) const {
    if (CheckRelativeName(path)) return -1;
    return zip_name_locate(zip_, std::string(path).c_str(), ZIP_FL_ENC_RAW);
  }

  // Runs once at the end of Open, and the first bad entry refuses the archive as a whole, even if
  // nobody would ever ask for that entry.
  bool CheckEntries(std::string& why) {
    const zip_int64_t count = zip_get_num_entries(zip_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      const char* raw = zip_get_name(zip_, i, ZIP_FL_ENC_RAW);
      std::string name = raw ? raw : "";
      std::string checked = name;
      if (!checked.empty() && checked.back() == '/') checked.pop_back();  // a folder entry
      if (auto problem = CheckRelativeName(checked)) {
        why = "entry '" + name + "' is refused, it would leave the bundle: " + *problem;
        return false;
      }
      // A link's mode sits in the upper half of the attributes whatever system the archive
      // says made it; Windows marks its links as reparse points in the lower half.
      constexpr zip_uint32_t kReparsePoint = 0x400;
      zip_uint8_t opsys = 0;
      zip_uint32_t attributes = 0;
      // For a Unix link with mode 0120777 the attributes are 0xA1FF0000: shifted down they give
      // 0xA1FF, and masked with S_IFMT 0xA000, which is S_IFLNK.
      if (zip_file_get_external_attributes(zip_, i, 0, &opsys, &attributes) == 0 &&
          (((attributes >> 16) & S_IFMT) == S_IFLNK ||
           (opsys != ZIP_OPSYS_UNIX && (attributes & kReparsePoint)))) {
        why = "entry '" + name + "' is refused: it is a symbolic link";
        return false;
      }
    }
    return true;
  }

  std::string bytes_;
  FILE* file_ = nullptr;  // until the source owns it
  zip_t* zip_ = nullptr;
};

// Both values are written in decimal, the form in which the catalog states its crc, so they can be
// compared with it directly.
std::string CrcMismatch(const std::string& label, uint32_t expected, uint32_t found) {
  return label + ": CRC mismatch (expected " + std::to_string(expected) + ", found " +
         std::to_string(found) + ")";
}

// Keeps only the root path and opens a file for each call, so a file changed on disk is seen by
// the next read.
class FolderBundle : public AssetBundle {
 public:
  FolderBundle(std::string label, std::filesystem::path root)
      : AssetBundle(std::move(label)), root_(std::move(root)) {}

  bool Contains(std::string_view path) const override {
    std::string why;
    bool refused = false;
    // Opening the file is the test itself, through the same function as Read, so both refuse the
    // same paths.
    const int fd = OpenUnder(root_, path, why, refused);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
  }

  bool Read(std::string_view path, std::string& out, std::string& why) const override {
    std::string problem;
    bool refused = false;
    const int fd = OpenUnder(root_, path, problem, refused);
    if (fd < 0) {
      // A path that was turned down and a file that is not there get different messages, so that a
      // bad path in content is not taken for a missing file.
      why = refused ? "entry '" + std::string(path) + "' is refused: " + problem
                    : "no entry '" + std::string(path) + "'";
      return false;
    }
    struct stat st {};
    std::optional<std::string> bytes;
    // The size is taken from the open descriptor, so it belongs to the very file that is read
    // next, even if the path is replaced meanwhile.
    const bool tooLarge =
        ::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) > kMaxEntrySize;
    if (!tooLarge) bytes = ReadOpenFile(fd);
    ::close(fd);
    if (tooLarge) {
      why = "entry '" + std::string(path) + "' is too large";
      return false;
    }
    if (!bytes) {
      why = "entry '" + std::string(path) + "' cannot be read";
      return false;
    }
    out = std::move(*bytes);
    return true;
  }

 private:
  std::filesystem::path root_;
};
}  // namespace

// The opened flag only picks the message, telling a file that could not be opened from one that
// failed while being read. On failure out stays as it was.
bool ReadWholeFile(const std::filesystem::path& file, std::string& out, std::string& why) {
  bool opened = false;
  std::optional<std::string> bytes = ReadFileBytes(file, &opened);
  if (!bytes) {
    why = (opened ? "cannot read '" : "cannot open '") + file.string() + "'";
    return false;
  }
  out = std::move(*bytes);
  return true;
}

std::unique_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::string bytes,
                                                         std::optional<uint32_t> crc,
                                                         std::string label, std::string& why) {
  if (crc) {
    uLong actual = crc32(0L, Z_NULL, 0);
    size_t done = 0;
    while (done < bytes.size()) {
      // zlib takes the length as a 32-bit uInt, so larger data goes in pieces of at most 1 GiB:
      // 2.5 GiB makes two full pieces and one of half a GiB.
      const size_t n = std::min<size_t>(bytes.size() - done, 1u << 30);
      actual =
          crc32(actual, reinterpret_cast<const Bytef*>(bytes.data() + done), static_cast<uInt>(n));
      done += n;
    }
    if (static_cast<uint32_t>(actual) != *crc) {
      why = CrcMismatch(label, *crc, static_cast<uint32_t>(actual));
      return nullptr;
    }
  }
  // libzip takes no bytes for an archive without entries.
  if (bytes.empty()) {
    why = label + ": not a readable ZIP archive: the file is empty";
    return nullptr;
  }
  auto bundle = std::make_unique<ZipBundle>(label, std::move(bytes));
  std::string problem;
  if (!bundle->Open(problem)) {
    why = label + ": " + problem;
    return nullptr;
  }
  return bundle;
}

std::unique_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::filesystem::path& file,
                                                       std::optional<uint32_t> crc,
                                                       std::string label, std::string& why) {
  // The archive stays in its file, read as entries are asked for, so that a large bundle
  // costs no memory of its size. Opened without waiting, so that a pipe in its place cannot
  // hold the caller; the check below refuses it.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    why = label + ": cannot open '" + file.string() + "'";
    return nullptr;
  }
  struct stat st {};
  // Closes fd, so it may be used only while fd is still owned here, which ends once fdopen
  // succeeds.
  auto fail = [&](std::string problem) -> std::unique_ptr<AssetBundle> {
    ::close(fd);
    why = label + ": " + problem;
    return nullptr;
  };
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    return fail("cannot read '" + file.string() + "'");
  if (st.st_size == 0) return fail("not a readable ZIP archive: the file is empty");
  if (crc) {
    uLong actual = crc32(0L, Z_NULL, 0);
    // The checksum is computed through a 1 MiB buffer, so checking a large archive needs no more
    // memory than a small one.
    std::string buffer(1 << 20, '\0');
    for (;;) {
      const ssize_t n = ::read(fd, buffer.data(), buffer.size());
      if (n == 0) break;
      // A signal can interrupt the read before any byte arrives; that is no defect of the file, so
      // the read is repeated.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return fail("cannot read '" + file.string() + "': " + std::strerror(errno));
      actual = crc32(actual, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(n));
    }
    if (static_cast<uint32_t>(actual) != *crc) {
      ::close(fd);
      why = CrcMismatch(label, *crc, static_cast<uint32_t>(actual));
      return nullptr;
    }
  }
  // The CRC pass leaves the offset at the end of the file, so it is set back first. From a
  // successful fdopen on, the stream owns fd; if it fails, fd is still open and fail closes it.
  FILE* stream = ::lseek(fd, 0, SEEK_SET) == 0 ? ::fdopen(fd, "rb") : nullptr;
  if (!stream) return fail("cannot read '" + file.string() + "'");
  auto bundle = std::make_unique<ZipBundle>(label, stream);
  std::string problem;
  if (!bundle->Open(problem)) {
    why = label + ": " + problem;
    return nullptr;
  }
  return bundle;
}

std::unique_ptr<AssetBundle> AssetBundle::OpenFolder(const std::filesystem::path& folder,
                                                     std::string label, std::string& why) {
  std::error_code ec;
  // With ec given, a path that cannot be examined does not throw but is reported like a missing
  // folder.
  if (!std::filesystem::is_directory(folder, ec)) {
    why = label + ": no folder '" + folder.string() + "'";
    return nullptr;
  }
  return std::make_unique<FolderBundle>(std::move(label), folder);
}

}  // namespace engine
