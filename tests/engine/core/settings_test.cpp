#include "engine/core/settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/core/log.h"
#include "tests/support/engine_fixture.h"

namespace {
using namespace engine;
namespace fs = std::filesystem;

class SettingsTest : public porrel::testing::EngineTest {
 protected:
  fs::path file() const { return dataDir() / "settings.json"; }
  // Opens the same file again in place of a new process, so values that were only in memory are
  // lost and what the getters return afterwards comes from the disk.
  void Restart() { Settings::Open(file()); }
  // Binary mode keeps the bytes exactly as given, which the invalid-text case needs, and the
  // temporary stream closes the file before the function returns.
  static void Write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
  }
};

TEST_F(SettingsTest, ValuesReadBackAtOnceAndAfterARestart) {
  Settings::SetInt("porrel.current.level", 4);
  Settings::SetFloat("volume", 0.25f);
  Settings::SetString("CloudWatchSequence", "null");
  EXPECT_EQ(Settings::GetInt("porrel.current.level"), 4);
  Restart();
  EXPECT_EQ(Settings::GetInt("porrel.current.level"), 4);
  EXPECT_FLOAT_EQ(Settings::GetFloat("volume"), 0.25f);
  EXPECT_EQ(Settings::GetString("CloudWatchSequence"), "null");
  EXPECT_TRUE(Settings::HasKey("volume"));
  Settings::DeleteKey("volume");
  Restart();
  EXPECT_FALSE(Settings::HasKey("volume"));
}

TEST_F(SettingsTest, AbsentKeysAndOtherTypesGiveTheDefault) {
  Settings::SetString("s", "text");
  Settings::SetInt("i", 3);
  EXPECT_EQ(Settings::GetInt("missing", 9), 9);
  EXPECT_EQ(Settings::GetInt("s", 9), 9);
  // Numbers are not converted between types: the key holds the int 3, yet reading it as a float
  // gives the default 1.5 and not 3.0.
  EXPECT_FLOAT_EQ(Settings::GetFloat("i", 1.5f), 1.5f);
  EXPECT_EQ(Settings::GetString("i", "d"), "d");
}

TEST_F(SettingsTest, AWriteCutOffMidwayNeverLosesThePreviousValue) {
  Settings::SetInt("level", 2);
  // A crash in the middle of the next write leaves only a truncated temporary file.
  Write(file().string() + ".tmp", "{\"level\": 3, \"oth");
  // Opening reads only settings.json, so the level stays 2 although the leftover file says 3, and
  // the leftover is deleted.
  Restart();
  EXPECT_EQ(Settings::GetInt("level"), 2);
  EXPECT_FALSE(fs::exists(file().string() + ".tmp"));

  // A write that cannot finish (here: the temporary path is taken by a folder) keeps the file.
  fs::create_directory(file().string() + ".tmp");
  LogCapture log;
  // The value in memory changes to 5 even though the write fails, so the run and the disk now
  // differ. After the restart the file's 2 is back.
  Settings::SetInt("level", 5);
  EXPECT_EQ(Settings::GetInt("level"), 5) << "still readable in this run";
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  fs::remove(file().string() + ".tmp");
  Restart();
  EXPECT_EQ(Settings::GetInt("level"), 2);
}

// A file of very many keys loads in one pass (key by key it would take minutes); a repeated
// key keeps its first place and its last value, and a write keeps the order of the file.
TEST_F(SettingsTest, AFileOfVeryManyKeysLoadsAndKeepsItsOrder) {
  constexpr int kKeys = 200'000;
  std::string text = "{";
  for (int i = 0; i < kKeys; ++i)
    text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ",";
  text += "\"k0\": \"last\"}";
  Write(file(), text);
  LogCapture log;
  Restart();
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
  EXPECT_EQ(Settings::GetString("k0"), "last");
  EXPECT_EQ(Settings::GetInt("k" + std::to_string(kKeys - 1)), kKeys - 1);
  Settings::SetInt("added", 1);
  std::ifstream in(file());
  const std::string written(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(written.rfind("{\n \"k0\": \"last\",\n \"k1\": 1,", 0), 0u) << written.substr(0, 40);
  EXPECT_NE(written.find("\"added\": 1\n}"), std::string::npos);
}

TEST_F(SettingsTest, ACorruptFileIsLoggedKeptAsideAndReplacedByEmptySettings) {
  // Four kinds of damage: JSON that is cut off, a root that is not an object, a nested object as a
  // value, and bytes that are not valid text.
  for (const std::string text :
       {"{\"level\": 3", "[1, 2]", "{\"nested\": {\"a\": 1}}", "\xff\xfe"}) {
    Write(file(), text);
    LogCapture log;
    Restart();
    EXPECT_EQ(log.Count(LogLevel::Error), 1u) << text;
    EXPECT_FALSE(Settings::HasKey("level")) << text;
    bool keptAside = false;
    for (auto& e : fs::directory_iterator(dataDir()))
      if (e.path().filename().string().starts_with("settings.json.corrupt")) {
        keptAside = true;
        // Removing the copy lets the next round prove that its own damaged file was kept aside,
        // and not find the one from this round.
        fs::remove(e.path());
      }
    EXPECT_TRUE(keptAside) << text;
    Settings::SetInt("level", 1);
    Restart();
    EXPECT_EQ(Settings::GetInt("level"), 1) << "the replacement file works";
  }
}

// Files arranged against the settings: each write fails or succeeds without touching anything
// but the settings file, and the log says what happened.
TEST_F(SettingsTest, PlantedFilesAndFailingDisksNeverTrickAWrite) {
  const fs::path tmp = file().string() + ".tmp";
  const fs::path target = dataDir() / "victim.txt";
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::function<void()> act;
    const char* logged;  // the error line's text; none when the write succeeds
    int storedLevel;     // "level" in the file afterwards
  };
  const Case cases[] = {
      {"a planted link as the temporary file", [&] { fs::create_symlink(target, tmp); },
       [] { Settings::SetInt("level", 7); }, nullptr, 7},
      {"a write past the file-size limit", [] {},
       [] {
         porrel::testing::FileSizeLimit limit(64);
         Settings::SetString("long", std::string(1000, 'x'));
       },
       "could not be written", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(target, "keep me");
    Settings::DeleteAll();
    Settings::SetInt("level", 2);
    c.arrange();
    LogCapture log;
    c.act();
    EXPECT_EQ(log.Count(LogLevel::Error), c.logged ? 1u : 0u);
    if (c.logged) {
      EXPECT_TRUE(log.Contains(c.logged));
    }
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
    Restart();
    EXPECT_EQ(Settings::GetInt("level"), c.storedLevel);
    std::error_code ec;
    fs::remove(tmp, ec);
  }
}

TEST_F(SettingsTest, ACorruptFileThatCannotBeMovedAsideIsLoggedAsSuch) {
  Write(file(), "{broken");
  // Directories with something inside, under every name the broken file could be moved to
  // during this test, make the move fail as a read-only disk would.
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  // The names end in the time in seconds. Covering the second before and the next 30 keeps every
  // candidate name taken even if the clock moves on between here and the restart.
  for (auto t = now - 1; t <= now + 30; ++t)
    fs::create_directories(file().string() + ".corrupt-" + std::to_string(t) + "/x");
  LogCapture log;
  Restart();
  ASSERT_EQ(log.Count(LogLevel::Error), 1u);
  const std::string line = log.entries().front().message;
  EXPECT_NE(line.find("could not be kept aside"), std::string::npos) << line;
  EXPECT_EQ(line.find("kept aside as"), std::string::npos) << line;
  EXPECT_FALSE(Settings::HasKey("broken"));
}

}  // namespace
