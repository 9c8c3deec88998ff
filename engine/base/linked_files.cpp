/*
 * Compares, for each library in the table Linked() holds, the files counted at start-up with the
 * files it has, and ends the process if any falls short.
 */
#include "engine/base/linked_files.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace engine::linkage {

void CheckLinkedWhole() {
  // The static's initialiser does the work, so the walk runs on the first call only.
  static const bool whole = [] {
    std::string partial;
    const LinkedLibraries& all = Linked();
    for (int i = 0; i < all.count; ++i) {
      const LinkedLibrary& library = all.list[i];
      if (library.linked >= library.files) continue;
      partial += std::string(partial.empty() ? "" : ", ") + library.name + " (" +
                 std::to_string(library.linked) + " of " + std::to_string(library.files) +
                 " files)";
    }
    if (partial.empty()) return true;
    std::fprintf(stderr,
                 "This program holds project libraries in part: %s; types that register "
                 "themselves in the files left out are missing. Make it with porrel_program() "
                 "(cmake/porrel.cmake), which links every project library whole.\n",
                 partial.c_str());
    // _Exit runs no exit handlers or static destructors, hence the explicit flush before it.
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
  }();
  (void)whole;
}

}  // namespace engine::linkage
