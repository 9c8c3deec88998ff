#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace porrel::testing {

struct ZipEntry {
  std::string name;
  std::string data;
  bool symlink = false;
};

// Writes a ZIP archive, entries as given: names are not checked, so that tests can make
// archives that try to leave their bundle.
void WriteZip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries);
// Archives every file under folder, named by its path relative to folder.
void ZipFolder(const std::filesystem::path& folder, const std::filesystem::path& file);

}  // namespace porrel::testing
