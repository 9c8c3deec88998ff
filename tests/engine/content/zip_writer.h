#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace porrel::testing {

struct ZipEntry {
  std::string name;
  std::string data;
  bool symlink = false;
  unsigned char system = 3;   // the "made by" system of a link: 3 Unix, 19 macOS, 10 NTFS
  bool reparsePoint = false;  // a Windows link: marked in the lower, DOS half of the attributes
};

// Writes a ZIP archive, entries as given: names are not checked, so that tests can make
// archives that try to leave their bundle.
void WriteZip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries);
// Archives every file under folder, named by its path relative to folder.
void ZipFolder(const std::filesystem::path& folder, const std::filesystem::path& file);

}  // namespace porrel::testing
