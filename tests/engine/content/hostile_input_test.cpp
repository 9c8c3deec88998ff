#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/content/content.h"
#include "engine/content/json_reader.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/file_io.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "tests/engine/content/content_support.h"

namespace porrel::testing {
namespace {
using namespace engine;

// Files that are broken in the ways an attacker or a failing disk breaks them.
struct Damage {
  const char* what;
  std::string text;  // empty with `folder`: a directory in the file's place
  bool json;         // only for readers of JSON
  bool folder = false;
  bool nesting = false;
  const char* says = "";  // what the error must hold: the place or the offending token
  bool fifo = false;      // a FIFO in the file's place, which no writer ever opens
};

std::vector<Damage> Damages() {
  const std::string deep =
      std::string(kMaxJsonDepth + 1, '[') + std::string(kMaxJsonDepth + 1, ']');
  return {
      {"number overflow", R"({"name": 1e400})", true, false, false, "1e400"},
      {"negative overflow", R"({"fields": {"value": -1e400}})", true, false, false, "-1e400"},
      {"truncation", R"({"name": "T", "chil)", true, false, false, "line 1, column"},
      {"wrong types", R"([1, "two", null])", true},
      {"invalid UTF-8", "{\"name\": \"\xff\xfe\"}", true, false, false, "line 1, column"},
      {"nesting past the limit", "{\"x\": " + deep + "}", true, false, true},
      {"empty file", "", false},
      {"truncated binary", "\x89PNG\r\n\x1a\n\0\0", false},
      {"directory in its place", "", false, true},
      {"FIFO in its place", "", false, false, false, "", true},
  };
}

class HostileInputTest : public ContentTest {
 protected:
  void Place(const std::string& relative, const Damage& d) {
    const auto file = root() / relative;
    std::filesystem::remove_all(file);
    if (d.folder)
      std::filesystem::create_directories(file / "inner");
    else if (d.fifo)
      ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    else
      Write(relative, d.text);
  }
};

// Each reader that content loads: its file under the content root and a load of it.
struct ContentReader {
  const char* path;
  bool json;
  std::function<AsyncOperationHandle<>()> load;
};

AsyncOperationHandle<> LoadAsset(const char* address) {
  return Content::LoadAssetAsync<Object>(address);
}

TEST_F(HostileInputTest, EveryContentReaderGivesOneErrorNamingTheFileAndItsLoadCompletes) {
  std::string catalog = ReadFileBytes(root() / "catalog.json").value();
  catalog.replace(catalog.find("\"assets\": ["), 11,
                  R"("assets": [{"address": "G", "type": "FlowGraph", "bundle": "base",
                                 "path": "graphs/g.graph.json"},)");
  Write("catalog.json", catalog);
  Write("base/graphs/g.graph.json", R"({"name": "G", "states": [{"name": "S"}]})");
  const ContentReader readers[] = {
      {"base/broken/template.template.json", true, [] { return LoadAsset("Broken"); }},
      {"base/data/b.asset.json", true, [] { return LoadAsset("Counter B"); }},
      {"base/materials/glow.material.json", true, [] { return LoadAsset("Glow"); }},
      {"base/atlases/icons.atlas.json", true, [] { return LoadAsset("Icons"); }},
      {"base/graphs/g.graph.json", true, [] { return LoadAsset("G"); }},
      {"base/scenes/test.scene.json", true,
       [] { return AsyncOperationHandle<>(Content::LoadSceneAsync("Test Scene")); }},
      {"base/sprites/star.png", false, [] { return LoadAsset("Star"); }},
      {"base/audio/beep.wav", false, [] { return LoadAsset("Beep"); }},
      {"base/fonts/tiny.ttf", false, [] { return LoadAsset("Tiny Font"); }},
      {"ui.zip", false, [] { return LoadAsset("Pan"); }},
  };
  for (const ContentReader& reader : readers) {
    for (const Damage& d : Damages()) {
      if (d.json && !reader.json) continue;
      SCOPED_TRACE(std::string(reader.path) + ", " + d.what);
      Reinitialize();
      Place(reader.path, d);
      LogCapture log;
      auto load = reader.load();
      Frames(2);
      ASSERT_EQ(load.Status(), AsyncOperationStatus::Failed);
      const std::string& message = *load.OperationException();
      const std::string name = std::filesystem::path(reader.path).filename().string();
      EXPECT_NE(message.find(name), std::string::npos) << message;
      EXPECT_NE(message.find(d.says), std::string::npos) << message;
      // A defect of a file is logged once; a file that is not there is only the load's failure.
      EXPECT_LE(log.Count(LogLevel::Error), 1u) << message;
      if (log.Count(LogLevel::Error) == 1) {
        EXPECT_EQ(log.entries().back().message, message);
      }
      Content::Release(load);
    }
  }
}

TEST_F(HostileInputTest, AFileThatWaitsForCompletionFailsInsteadOfThrowing) {
  Write("base/data/b.asset.json", R"({"type": "Tests.Counter", "fields": {"value": 1e400}})");
  LogCapture log;
  auto load = Content::LoadAssetAsync<Counter>("Counter B");
  EXPECT_NO_THROW(load.WaitForCompletion());
  ASSERT_EQ(load.Status(), AsyncOperationStatus::Failed);
  EXPECT_NE(load.OperationException()->find("data/b.asset.json: at line 1, column 51"),
            std::string::npos)
      << *load.OperationException();
}

// The readers of single files outside bundles: each refuses a damaged file with one error line
// that names it.
struct FileReader {
  const char* name;
  const char* file;
  // Whether deep nesting is a defect for it: the application configuration reads named members
  // only, so depth costs it nothing.
  bool refusesNesting;
  std::function<bool(const std::filesystem::path&)> read;  // true when it accepted the file
};

TEST_F(HostileInputTest, EveryFileReaderGivesOneErrorNamingTheFile) {
  const FileReader readers[] = {
      {"catalog", "catalog.json", true,
       [](const std::filesystem::path& root) {
         Engine::Reset();
         return Content::Initialize(root);
       }},
      {"settings", "settings.json", true,
       [](const std::filesystem::path& root) {
         Settings::Open(root / "settings.json");  // always opens, with empty settings at worst
         return false;
       }},
      {"application configuration", "app.json", false,
       [](const std::filesystem::path& root) {
         return Application::LoadConfiguration(root / "app.json");
       }},
  };
  for (const FileReader& reader : readers) {
    for (const Damage& d : Damages()) {
      if (d.nesting && !reader.refusesNesting) continue;
      SCOPED_TRACE(std::string(reader.name) + ", " + d.what);
      Place(reader.file, d);
      LogCapture log;
      EXPECT_FALSE(reader.read(root()));
      ASSERT_EQ(log.Count(LogLevel::Error), 1u);
      const std::string line = log.entries().back().message;
      EXPECT_NE(line.find(reader.file), std::string::npos) << line;
      EXPECT_NE(line.find(d.says), std::string::npos) << line;
    }
  }
}

}  // namespace
}  // namespace porrel::testing
