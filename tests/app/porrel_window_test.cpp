// The program in its window, on the X display that xvfb-run gives the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/app/porrel_process.h"

namespace {
using porrel::testing::Controlled;
using porrel::testing::Outcome;
using porrel::testing::PorrelTest;

using PorrelWindowTest = PorrelTest;

TEST_F(PorrelWindowTest, RunsAFewFramesInTheWindowAndWritesItsScreenshot) {
  const std::string shot = (dataDir() / "porrel.png").string();
  const Outcome run = Run({"--frames", "5", "--screenshot", shot, "--verbose", "--settings",
                           settings(), "--server", LiveServerUrl()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("[info] Running in a window"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("[error]"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
  std::error_code ec;
  EXPECT_GT(std::filesystem::file_size(shot, ec), 0u) << "the PNG was written";
  EXPECT_EQ(engine::ReadFileBytes(shot).value_or("").substr(1, 3), "PNG");
}

// Without a display the window does not open: one line says so, and the exit fails.
TEST_F(PorrelWindowTest, WithoutADisplayItSaysSoAndFails) {
  const char* display = std::getenv("DISPLAY");
  const std::string kept = display ? display : "";
  unsetenv("DISPLAY");
  // X only: another video back end would look for its own display and write of it itself.
  setenv("SDL_VIDEODRIVER", "x11", 1);
  const Outcome run = Run({"--frames", "5", "--settings", settings()});
  unsetenv("SDL_VIDEODRIVER");
  if (!kept.empty()) setenv("DISPLAY", kept.c_str(), 1);
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> lines = run.errLines();
  ASSERT_EQ(lines.size(), 1u) << run.err;
  EXPECT_EQ(lines[0].rfind("porrel: cannot open the window", 0), 0u) << lines[0];
  EXPECT_EQ(run.out, "");
}

// Under --control in the window, a screenshot is the next frame shown, as a PNG of the
// screen's size: that of the full-screen background the objects list.
TEST_F(PorrelWindowTest, ControlScreenshotWritesTheNextFrameAtTheScreensSize) {
  // At most a minute of frames: a test that crashes leaves no program running on.
  Controlled program = StartControlled(
      {"--frames", "3600", "--content",
       (porrel::testing::SourceDir() / "tests/fixtures/app").string(), "--settings", settings()});
  const std::optional<Controlled::Json> shown = program.WaitFor(
      [](const Controlled::Json& objects) { return Controlled::Find(objects, "Background"); });
  ASSERT_TRUE(shown);
  const Controlled::Json& background = *Controlled::Find(*shown, "Background");

  const std::string shot = (dataDir() / "control shot.png").string();
  const std::optional<Controlled::Json> answer = program.Ask("screenshot " + shot);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->value("screenshot", ""), shot) << answer->dump();
  EXPECT_GT(answer->value("frame", 0), shown->value("frame", 0));
  const std::string png = engine::ReadFileBytes(shot).value_or("");
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // The header's width and height, big-endian, after the signature and the chunk's head.
  const auto word = [&png](size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(png[at + i]);
    return value;
  };
  EXPECT_EQ(word(16), background.value("width", 0u));
  EXPECT_EQ(word(20), background.value("height", 0u));

  ASSERT_TRUE(program.Ask("quit"));
  const Outcome run = Finish(program.pid());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
}

// A screenshot that cannot be written is an error answer, and no file, whole or partial, is
// left: a disk that fills up (the program started under a file-size limit), no such folder.
TEST_F(PorrelWindowTest, AControlScreenshotThatCannotBeWrittenIsAnErrorAndLeavesNoFile) {
  struct Case {
    const char* what;
    uint64_t sizeLimit;  // 0: none
    std::filesystem::path shot;
  };
  const Case cases[] = {
      {"a disk that fills up", 1024, dataDir() / "full.png"},
      {"no such folder", 0, dataDir() / "missing" / "shot.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<porrel::testing::FileSizeLimit> limit(std::in_place, c.sizeLimit);
    Controlled program = StartControlled(
        {"--frames", "3600", "--content",
         (porrel::testing::SourceDir() / "tests/fixtures/app").string(), "--settings", settings()});
    limit.reset();  // the program keeps the limit it started with
    ASSERT_TRUE(program.WaitFor(
        [](const Controlled::Json& objects) { return Controlled::Find(objects, "Background"); }));
    const std::optional<Controlled::Json> answer = program.Ask("screenshot " + c.shot.string());
    ASSERT_TRUE(answer);
    EXPECT_NE(answer->value("error", "").find("cannot write the screenshot"), std::string::npos)
        << answer->dump();
    EXPECT_FALSE(std::filesystem::exists(c.shot));
    EXPECT_FALSE(std::filesystem::exists(c.shot.string() + ".tmp"));
    ASSERT_TRUE(program.Ask("quit"));
    const Outcome run = Finish(program.pid());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
  }
}

}  // namespace
