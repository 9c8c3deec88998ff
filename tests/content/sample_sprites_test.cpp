// The sample pictures stay small: they are delivered with the content.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "tests/support/engine_fixture.h"

namespace porrel::testing {
namespace {
namespace fs = std::filesystem;

TEST(SampleSprites, ThePicturesStaySmall) {
  // In bytes, 49152 for one file and 524288 for them all, so 41 pictures may average about 12787
  // bytes.
  constexpr uintmax_t kLargestFile = 48 * 1024, kAll = 512 * 1024;
  uintmax_t all = 0;
  int pictures = 0;
  for (const auto& entry : fs::recursive_directory_iterator(SourceDir() / "content/base/sprites")) {
    if (entry.path().extension() != ".png") continue;
    ++pictures;
    all += entry.file_size();
    EXPECT_LE(entry.file_size(), kLargestFile) << entry.path();
  }
  // Without this floor a folder with no PNG files would pass both size checks, as nothing would be
  // measured.
  EXPECT_GT(pictures, 40) << "the sample's pictures are there";
  EXPECT_LE(all, kAll);
}

}  // namespace
}  // namespace porrel::testing
