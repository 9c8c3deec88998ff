// The program run as its own process: its options, its one-line failures and a short run
// against the sample content.
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/file_io.h"
#include "tests/app/porrel_process.h"

namespace {
namespace fs = std::filesystem;
using porrel::testing::Outcome;
using porrel::testing::PorrelTest;

TEST_F(PorrelTest, HelpListsEveryOption) {
  const Outcome run = Run({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  for (const char* option : {"--content DIR", "--server URL", "--settings FILE", "--verbose",
                             "--headless", "--frames N", "--help"})
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
}

// Each fault is one line on standard error that says what is wrong, and a failed exit.
TEST_F(PorrelTest, AFaultIsOneClearLineAndAFailedExit) {
  const fs::path broken = dataDir() / "broken";
  fs::create_directories(broken);
  std::ofstream(broken / "catalog.json") << R"({"bundles": [)";
  const fs::path noScene = dataDir() / "no-scene";
  fs::create_directories(noScene);
  std::ofstream(noScene / "catalog.json") << R"({"bundles": [], "assets": []})";
  std::ofstream(dataDir() / "plain-file") << "x";
  const std::string missing = (dataDir() / "missing").string();
  const std::string underFile = (dataDir() / "plain-file" / "settings.json").string();

  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"an unknown option", {"--windowed"}, "unknown option \"--windowed\""},
      {"a value missing", {"--content"}, "--content needs a value"},
      {"a flag with a value", {"--verbose=yes"}, "--verbose takes no value"},
      {"no frame count", {"--frames", "-3"}, "--frames needs a positive whole number"},
      {"a server that is no web address", {"--server", "file:///etc"}, "--server needs an http"},
      {"a missing content folder", {"--content", missing}, "no content folder at " + missing},
      {"a broken catalog", {"--content", broken.string()}, "catalog.json: at line 1"},
      {"no splash scene", {"--content", noScene.string()}, "cannot open \"Splash Scene\""},
      {"an unwritable settings file",
       {"--settings", underFile},
       "cannot write the settings file " + underFile},
      {"a folder for settings", {"--settings", dataDir().string()}, "is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.args;
    if (args[0] != "--settings") args.insert(args.end(), {"--settings", settings()});
    const Outcome run = Run(args);
    EXPECT_GT(run.status, 0);
    const std::vector<std::string> lines = run.errLines();
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_EQ(lines[0].rfind("porrel: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.said), std::string::npos) << lines[0];
    EXPECT_EQ(run.out, "");
  }
}

// A few frames of the sample content, quiet unless verbose; the server address is kept.
TEST_F(PorrelTest, RunsTheSampleContentForAFewFramesAndExitsCleanly) {
  const Outcome quiet = Run({"--headless", "--frames", "5", "--settings", settings(), "--server",
                             "http://127.0.0.1:8765/"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "") << "no warning, error or sanitizer report";
  const std::string kept = engine::ReadFileBytes(settings()).value_or("");
  EXPECT_NE(kept.find(R"("porrel.server.url": "http://127.0.0.1:8765/")"), std::string::npos)
      << kept;

  const Outcome verbose =
      Run({"--headless", "--frames", "3", "--verbose", "--settings", settings()});
  EXPECT_EQ(verbose.status, 0);
  EXPECT_NE(verbose.err.find("[info] Content from "), std::string::npos) << verbose.err;
  EXPECT_NE(verbose.err.find("Running headless"), std::string::npos) << verbose.err;
  EXPECT_EQ(verbose.err.find("[error]"), std::string::npos) << verbose.err;
  EXPECT_NE(engine::ReadFileBytes(settings()).value_or("").find("porrel.server.url"),
            std::string::npos)
      << "a run without --server keeps the address";
}

// An interrupt or a termination ends a run without a frame limit as a closed window would:
// cleanly, with the exit status 0.
TEST_F(PorrelTest, ASignalEndsARunCleanly) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    const pid_t pid = Start({"--headless", "--verbose", "--settings", settings()});
    ASSERT_TRUE(Said("[info] Running headless"));
    kill(pid, signal);
    const Outcome run = Finish(pid);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err.find("[error]"), std::string::npos) << run.err;
  }
}

}  // namespace
