#include "engine/core/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "tests/support/engine_fixture.h"

namespace {
using namespace engine;
namespace fs = std::filesystem;

class SettingsTest : public porrel::testing::EngineTest {
 protected:
  fs::path file() const { return dataDir() / "settings.json"; }
  void Restart() { Settings::Open(file()); }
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
  EXPECT_FLOAT_EQ(Settings::GetFloat("i", 1.5f), 1.5f);
  EXPECT_EQ(Settings::GetString("i", "d"), "d");
}

TEST_F(SettingsTest, AWriteCutOffMidwayNeverLosesThePreviousValue) {
  Settings::SetInt("level", 2);
  // A crash in the middle of the next write leaves only a truncated temporary file.
  Write(file().string() + ".tmp", "{\"level\": 3, \"oth");
  Restart();
  EXPECT_EQ(Settings::GetInt("level"), 2);
  EXPECT_FALSE(fs::exists(file().string() + ".tmp"));

  // A write that cannot finish (here: the temporary path is taken by a folder) keeps the file.
  fs::create_directory(file().string() + ".tmp");
  LogCapture log;
  Settings::SetInt("level", 5);
  EXPECT_EQ(Settings::GetInt("level"), 5) << "still readable in this run";
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  fs::remove(file().string() + ".tmp");
  Restart();
  EXPECT_EQ(Settings::GetInt("level"), 2);
}

TEST_F(SettingsTest, ACorruptFileIsLoggedKeptAsideAndReplacedByEmptySettings) {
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
        fs::remove(e.path());
      }
    EXPECT_TRUE(keptAside) << text;
    Settings::SetInt("level", 1);
    Restart();
    EXPECT_EQ(Settings::GetInt("level"), 1) << "the replacement file works";
  }
}

}  // namespace
