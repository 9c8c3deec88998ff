#pragma once

// Which files of each project library a program holds. A plain link of a static library takes
// only the files that something in the program names, so a type that registers itself by name
// in a file nothing names would be missing in silence. The build puts this header before every
// file of a project library, with the library's name and its number of files; each file linked
// counts itself at start-up, and CheckLinkedWhole (at the first frame and at a look-up by name
// that finds nothing) ends a program that holds a library in part with one line that names it.

namespace engine::linkage {

struct LinkedLibrary {
  const char* name;
  int files;   // the library's
  int linked;  // those in this program
};

struct LinkedLibraries {
  static constexpr int kMost = 256;
  LinkedLibrary list[kMost];
  int count;
};

// Constant-initialised, so the files' counting at start-up may come in any order.
inline LinkedLibraries& Linked() {
  static LinkedLibraries all;
  return all;
}

inline bool CountLinkedFile(const char* library, int files) {
  LinkedLibraries& all = Linked();
  // A library's files mostly come one after another, so the last library is looked at first.
  for (int i = all.count - 1; i >= 0; --i) {
    if (__builtin_strcmp(all.list[i].name, library) == 0) {
      ++all.list[i].linked;
      return true;
    }
  }
  if (all.count < LinkedLibraries::kMost) all.list[all.count++] = {library, files, 1};
  return true;
}

// Ends the program (one line on standard error, exit status 1) when it holds any project
// library in part; checks once, later calls return at once. Call it only once start-up is over.
void CheckLinkedWhole();

}  // namespace engine::linkage

#if defined(PORREL_LIBRARY) && defined(PORREL_LIBRARY_FILES)
namespace {
[[maybe_unused]] const bool porrel_file_counted =
    ::engine::linkage::CountLinkedFile(PORREL_LIBRARY, PORREL_LIBRARY_FILES);
}  // namespace
#endif
