/*
 * Builds ZIP archives for tests through libzip. ZipFolder reads a folder's regular files into
 * memory as entries and hands them to WriteZip, which replaces the target file and throws when
 * opening, adding or closing fails.
 */
#include "tests/engine/content/zip_writer.h"

#include <sys/stat.h>
#include <zip.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace porrel::testing {

void WriteZip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries) {
  int error = 0;
  zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) throw std::runtime_error("cannot create " + file.string());
  for (auto& e : entries) {
    // The final 0 leaves the buffer with the caller, and libzip reads it only in zip_close, so the
    // entries must stay unchanged until then.
    zip_source_t* source = zip_source_buffer(zip, e.data.data(), e.data.size(), 0);
    const zip_int64_t index = zip_file_add(zip, e.name.c_str(), source, ZIP_FL_ENC_RAW);
    if (index < 0) throw std::runtime_error("cannot add " + e.name + ": " + zip_strerror(zip));
    // A Unix mode belongs in the upper 16 bits: S_IFLNK | 0777 is 0xA1FF, stored as 0xA1FF0000.
    if (e.symlink)
      zip_file_set_external_attributes(
          zip, index, 0, e.system,
          e.reparsePoint ? 0x400u : static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
  }
  if (zip_close(zip) != 0) throw std::runtime_error("cannot write " + file.string());
}

void ZipFolder(const std::filesystem::path& folder, const std::filesystem::path& file) {
  std::vector<ZipEntry> entries;
  for (auto& item : std::filesystem::recursive_directory_iterator(folder)) {
    if (!item.is_regular_file()) continue;
    std::ifstream in(item.path(), std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    entries.push_back(
        {std::filesystem::relative(item.path(), folder).generic_string(), data.str()});
  }
  WriteZip(file, entries);
}

}  // namespace porrel::testing
