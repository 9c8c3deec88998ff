/*
 * Checks that asset bundles, whether ZIP archives or folders, give out only what lies inside them,
 * and that a refusal says why. The tests write hostile or damaged input below the test's data
 * folder, open it through AssetBundle and search the reason string for the part that matters. A
 * refused archive yields a null bundle, while a bad name or a lying entry in an opened bundle
 * makes only that Read return false. The last two tests go through Content and its handles
 * instead, to show that the same kind of reason reaches whoever asked for the asset.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <zlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/assets/assets.h"
#include "engine/content/bundle.h"
#include "engine/content/content.h"
#include "engine/content/safe_path.h"
#include "tests/engine/content/content_support.h"
#include "tests/engine/content/zip_writer.h"

namespace porrel::testing {
namespace {
using namespace engine;
namespace fs = std::filesystem;

TEST(SafePath, RefusesEveryNameThatCouldLeaveItsRoot) {
  struct Case {
    // A std::string and not a char pointer, so that the NUL case keeps all three of its
    // characters. Read as a C string it would end after "a", which is a sound name.
    std::string name;
    const char* why;  // null: sound
  };
  const Case cases[] = {
      {"a/b.png", nullptr},    {"file.name.with.dots", nullptr},
      {"", "empty"},           {"/etc/passwd", "absolute"},
      {"../up", "'..'"},       {"a/../../up", "'..'"},
      {"a/./b", "'.'"},        {"a//b", "empty part"},
      {"a/", "empty part"},    {"a\\..\\b", "backslash"},
      {"C:/windows", "colon"}, {std::string("a\0b", 3), "NUL"},
  };
  for (auto& c : cases) {
    auto problem = CheckRelativeName(c.name);
    if (!c.why) {
      EXPECT_FALSE(problem) << c.name << ": " << *problem;
    } else {
      // ASSERT, because the next line dereferences the problem: with an empty optional the test
      // has to stop here.
      ASSERT_TRUE(problem) << c.name;
      EXPECT_NE(problem->find(c.why), std::string::npos) << c.name << ": " << *problem;
    }
  }
}

class BundleTest : public EngineTest {
 protected:
  fs::path File(const std::string& name) const { return dataDir() / name; }
  // folder/sub/inside.txt, and beside the folder outside/secret.txt for links to point to.
  static void MakeFolderBesideOutside(const fs::path& folder, const fs::path& outside) {
    // Creating sub creates the folder above it too; an ofstream makes no directories itself. Each
    // stream below is a temporary that closes at the end of its statement, so the bytes are in the
    // file before a bundle is opened.
    fs::create_directories(folder / "sub");
    fs::create_directories(outside);
    std::ofstream(folder / "sub/inside.txt") << "inside";
    std::ofstream(outside / "secret.txt") << "secret";
  }
};

TEST_F(BundleTest, AnArchiveEntryThatWouldLeaveTheBundleRefusesTheWholeArchive) {
  struct Case {
    ZipEntry entry;
    const char* why;
  };
  // The four entries called "link" differ in their target or in the values after it, and each must
  // still be refused as a symbolic link.
  const Case cases[] = {
      {{"../evil.txt", "x"}, "'..' part"},
      {{"/abs.txt", "x"}, "absolute path"},
      {{"ok/../../up.txt", "x"}, "'..' part"},
      {{"dir\\..\\up.txt", "x"}, "backslash"},
      {{"link", "/etc/passwd", true}, "symbolic link"},
      {{"link", "/etc/passwd", true, 19}, "symbolic link"},
      {{"link", "/etc/passwd", true, 0}, "symbolic link"},
      {{"link", "C:\\Windows", true, 10, true}, "symbolic link"},
  };
  for (auto& c : cases) {
    const fs::path file = File("evil.zip");
    // A sound entry comes first in every archive. The null bundle below therefore shows that one
    // bad entry refuses the whole archive, and is not merely left out of it.
    WriteZip(file, {{"fine.txt", "fine"}, c.entry});
    std::string why;
    auto bundle = AssetBundle::LoadFromFile(file, std::nullopt, "bundle 'evil'", why);
    EXPECT_EQ(bundle, nullptr) << c.entry.name;
    EXPECT_NE(why.find("bundle 'evil'"), std::string::npos) << why;
    // The quotes belong to the search. Without them the entry name "link" would already be found
    // in the words "symbolic link".
    EXPECT_NE(why.find("'" + c.entry.name + "'"), std::string::npos) << why;
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
}

TEST_F(BundleTest, ArchivesAreCheckedAgainstTheirCrcAndReadEntryByEntry) {
  WriteZip(File("ui.zip"), {{"a/b.txt", "bee"}, {"c.txt", ""}});
  std::string bytes, why;
  ASSERT_TRUE(ReadWholeFile(File("ui.zip"), bytes, why));
  // The checksum covers the bytes of the whole archive file, not the contents of one entry.
  const auto crc = static_cast<uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));

  // Adding one always gives a different value, even for the largest checksum, where the unsigned
  // sum wraps to 0.
  EXPECT_EQ(AssetBundle::LoadFromMemory(bytes, crc + 1, "ui", why), nullptr);
  EXPECT_NE(why.find("CRC mismatch"), std::string::npos) << why;
  EXPECT_EQ(AssetBundle::LoadFromMemory("not an archive", std::nullopt, "ui", why), nullptr);
  EXPECT_NE(why.find("not a readable ZIP archive"), std::string::npos) << why;

  auto bundle = AssetBundle::LoadFromMemory(bytes, crc, "ui", why);
  ASSERT_NE(bundle, nullptr) << why;
  std::string out;
  EXPECT_TRUE(bundle->Read("a/b.txt", out, why));
  EXPECT_EQ(out, "bee");
  // An empty entry is a successful read. The string still holds "bee" from the read before, so the
  // check below also shows that Read replaces the old content.
  EXPECT_TRUE(bundle->Read("c.txt", out, why));
  EXPECT_EQ(out, "");
  EXPECT_FALSE(bundle->Read("missing.txt", out, why));
  EXPECT_FALSE(bundle->Contains("../a/b.txt"));
}

TEST_F(BundleTest, AnEntryWhoseSizesLieSaysWhatIsWrong) {
  const std::string text = "hello, hello, hello, hello";
  WriteZip(File("lies.zip"), {{"a.txt", text}});
  std::string bytes, why;
  ASSERT_TRUE(ReadWholeFile(File("lies.zip"), bytes, why));
  // The uncompressed size, in the local header (offset 22) and the central directory
  // (offset 24), both told alike so that the archive stays consistent.
  auto setSize = [](std::string archive, uint32_t size) {
    // Searching for the first signature of each kind is enough because the archive has a single
    // entry, whose short text contains neither signature.
    for (auto [signature, offset] : {std::pair{"PK\x03\x04", 22}, std::pair{"PK\x01\x02", 24}}) {
      const size_t at = archive.find(signature) + offset;
      // ZIP stores numbers with the low byte first: a size of 36 becomes the bytes 24 00 00 00 in
      // hexadecimal.
      for (int i = 0; i < 4; ++i) archive[at + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    }
    return archive;
  };
  const struct {
    uint32_t size;
    const char* why;
  } cases[] = {
      {static_cast<uint32_t>(text.size() + 10), "ends after 26 of the 36 bytes its header states"},
      {static_cast<uint32_t>(text.size() - 6), "goes on past the 20 bytes its header states"},
  };
  for (const auto& c : cases) {
    // The archive opens although its size is false; the lie comes out only when the entry is read.
    // setSize works on its own copy, so each case starts from the true bytes.
    auto bundle = AssetBundle::LoadFromMemory(setSize(bytes, c.size), std::nullopt, "lies", why);
    ASSERT_NE(bundle, nullptr) << why;
    std::string out;
    EXPECT_FALSE(bundle->Read("a.txt", out, why));
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    // The string is new in each round, so finding it empty shows that a failed read hands over no
    // partial content.
    EXPECT_EQ(out, "");
  }
}

TEST_F(BundleTest, FolderBundlesNeverFollowSymbolicLinks) {
  const fs::path folder = File("folder"), outside = File("outside");
  MakeFolderBesideOutside(folder, outside);
  // One link is the last part of a name and the other a folder in the middle of one. Both have to
  // be caught, since checking only the final file would let door/secret.txt through.
  fs::create_symlink(outside / "secret.txt", folder / "link.txt");
  fs::create_directory_symlink(outside, folder / "door");

  std::string why, out;
  auto bundle = AssetBundle::OpenFolder(folder, "bundle 'folder'", why);
  ASSERT_NE(bundle, nullptr) << why;
  EXPECT_TRUE(bundle->Read("sub/inside.txt", out, why));
  EXPECT_EQ(out, "inside");
  for (std::string name : {"link.txt", "door/secret.txt", "../outside/secret.txt"}) {
    EXPECT_FALSE(bundle->Contains(name)) << name;
    EXPECT_FALSE(bundle->Read(name, out, why)) << name;
    EXPECT_NE(why.find("refused"), std::string::npos) << why;
  }
}

TEST_F(BundleTest, ALinkSwappedInWhileReadingIsNeverFollowed) {
  const fs::path folder = File("race"), outside = File("race-outside");
  MakeFolderBesideOutside(folder, outside);
  fs::create_symlink(outside / "secret.txt", folder / "sub/inside.link");
  fs::create_directory_symlink(outside, folder / "sub.link");
  // Opening a FIFO for reading normally blocks until somebody opens it for writing. Nobody does
  // here, so a plain blocking open would hang the test.
  mkfifo((folder / "fifo").c_str(), 0600);
  std::string why, out;
  auto bundle = AssetBundle::OpenFolder(folder, "bundle 'race'", why);
  ASSERT_NE(bundle, nullptr) << why;
  EXPECT_FALSE(bundle->Read("fifo", out, why))
      << "a FIFO is no entry, and opening it waits for nothing";

  // Each case exchanges a name with a link to the outside, atomically and over and over.
  const std::pair<fs::path, fs::path> swaps[] = {
      {folder / "sub/inside.txt", folder / "sub/inside.link"},
      {folder / "sub", folder / "sub.link"},
  };
  for (const auto& [name, link] : swaps) {
    SCOPED_TRACE(name.filename().string());
    std::atomic<bool> stop = false;
    // The thread has its own copies of the two paths but shares the stop flag by reference, so it
    // must be joined before the flag goes out of scope.
    std::thread swapper([&, name = name, link = link] {
      while (!stop) renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
    });
    // The loop only counts, and the checks wait until after the join: leaving the test early with
    // the thread still joinable would end the whole program. How many reads are refused depends on
    // timing, so no exact number is expected.
    int inside = 0, refused = 0, leaked = 0;
    for (int i = 0; i < 4000; ++i) {
      if (!bundle->Read("sub/inside.txt", out, why))
        ++refused;
      else if (out == "inside")
        ++inside;
      else
        ++leaked;
    }
    // Set before the join, which would otherwise wait for a loop that never ends.
    stop = true;
    swapper.join();
    EXPECT_EQ(leaked, 0) << "reads from outside the bundle";
    EXPECT_GT(inside + refused, 0);
    // Leave the names as they were for the next case.
    if (fs::is_symlink(name))
      renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
  }
}

TEST_F(ContentTest, AnAssetInARefusedArchiveFailsWithTheArchivesReason) {
  // The template itself is sound. Its load fails only because another entry of the same archive is
  // refused.
  WriteZip(root() / "ui.zip", {{"templates/pan.template.json", "{}"}, {"../escape", "x"}});
  auto pan = Content::LoadAssetAsync<GameObject>("Pan");
  Frames(1);
  ASSERT_EQ(pan.Status(), AsyncOperationStatus::Failed);
  EXPECT_NE(pan.OperationException()->find("bundle 'ui' (ui.zip): entry '../escape' is refused"),
            std::string::npos)
      << *pan.OperationException();
}

// The sample content's fonts are read where Debian's font packages put them.
TEST_F(ContentTest, AnInstalledBundleIsReadUnderUsrShareAndAMissingOneNamesItsPackage) {
  // An installed bundle's path is relative to /usr/share, so the first one is
  // /usr/share/fonts/truetype/dejavu. The bundle's name doubles as the package name in the message
  // for the second.
  Write("catalog.json", R"({"bundles": [
      {"name": "fonts-dejavu-core", "provider": "local", "installed": true,
       "path": "fonts/truetype/dejavu"},
      {"name": "fonts-not-installed", "provider": "local", "installed": true,
       "path": "fonts/truetype/not-installed"}],
    "assets": [
      {"address": "Sans", "type": "Font", "bundle": "fonts-dejavu-core", "path": "DejaVuSans.ttf"},
      {"address": "Absent", "type": "Font", "bundle": "fonts-not-installed", "path": "A.ttf"}]})");
  Reinitialize();
  auto sans = Content::LoadAssetAsync<Font>("Sans");
  auto absent = Content::LoadAssetAsync<Font>("Absent");
  Frames(1);
  ASSERT_EQ(sans.Status(), AsyncOperationStatus::Succeeded) << *sans.OperationException();
  // Only a size above zero is asked for, since the font's bytes come from the machine's package
  // and not from the test.
  EXPECT_GT(sans.Result()->dataSize(), 0u);
  ASSERT_EQ(absent.Status(), AsyncOperationStatus::Failed);
  EXPECT_NE(absent.OperationException()->find(
                "bundle 'fonts-not-installed' (fonts/truetype/not-installed): there is no such "
                "file or folder under /usr/share: the package 'fonts-not-installed' installs it "
                "(scripts/setup"),
            std::string::npos)
      << *absent.OperationException();
}

}  // namespace
}  // namespace porrel::testing
