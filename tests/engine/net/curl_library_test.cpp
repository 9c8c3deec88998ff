/*
 * Checks that libcurl is loaded at run time with a readable reason on failure, and that URLs are
 * then parsed and split through that one loaded library.
 */
#include "engine/net/curl_library.h"

#include <gtest/gtest.h>

#include <string>

namespace {
using namespace engine;

TEST(CurlLibraryTest, ALibraryThatIsNotLibcurlIsRefusedWithTheReason) {
  struct Case {
    const char* file;
    const char* reason;
  };
  // The first name cannot be opened at all; the second is a real library, but its lookup of
  // curl_global_init fails.
  for (const Case& c : {Case{"libporrel-no-such-library.so", "libporrel-no-such-library.so"},
                        Case{"libz.so.1", "no curl_global_init in libcurl"}}) {
    std::string why;
    EXPECT_FALSE(LoadCurlLibrary(c.file, why)) << c.file;
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
}

TEST(CurlLibraryTest, TheProgramsLibcurlIsLoadedOnceAndReadsUrls) {
  ASSERT_NE(Curl(), nullptr);
  EXPECT_EQ(Curl(), Curl());
  std::string why;
  const CurlUrl url = ParseCurlUrl("https://example.com:8443/a/b?c=1", 0, why);
  ASSERT_TRUE(url) << why;
  EXPECT_EQ(CurlUrlPart(url.get(), CURLUPART_HOST), "example.com");
  EXPECT_EQ(CurlUrlPart(url.get(), CURLUPART_PORT), "8443");
  EXPECT_EQ(CurlUrlPart(url.get(), CURLUPART_QUERY), "c=1");
  // A part the URL lacks reads as an empty string.
  EXPECT_EQ(CurlUrlPart(url.get(), CURLUPART_USER), "");
  EXPECT_FALSE(ParseCurlUrl("https://exa mple.com/", 0, why));
  EXPECT_EQ(why.rfind("Invalid URL: ", 0), 0u) << why;
}

}  // namespace
