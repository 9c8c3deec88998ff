// The program run as its own process: its options, its one-line failures, a short run
// against the sample content and the automation channel of --control.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/control.h"
#include "engine/core/file_io.h"
#include "tests/app/porrel_process.h"

namespace {
namespace fs = std::filesystem;
using porrel::testing::Controlled;
using porrel::testing::Outcome;
using porrel::testing::PorrelTest;
using Json = Controlled::Json;

TEST_F(PorrelTest, HelpListsEveryOption) {
  const Outcome run = Run({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  for (const char* option : {"--content DIR", "--server URL", "--settings FILE", "--verbose",
                             "--headless", "--frames N", "--control", "--help"})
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
  const fs::path brokenConfiguration = dataDir() / "broken-configuration";
  fs::create_directories(brokenConfiguration);
  std::ofstream(brokenConfiguration / "catalog.json") << R"({"bundles": [], "assets": []})";
  std::ofstream(brokenConfiguration / "application.json") << R"({"application": )";
  std::ofstream(dataDir() / "plain-file") << "x";
  // FIFOs that no writer ever opens: reading them must not wait.
  const fs::path fifoContent = dataDir() / "fifo-content";
  fs::create_directories(fifoContent);
  ASSERT_EQ(mkfifo((fifoContent / "catalog.json").c_str(), 0600), 0);
  const std::string fifoSettings = (dataDir() / "fifo-settings").string();
  ASSERT_EQ(mkfifo(fifoSettings.c_str(), 0600), 0);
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
      {"a broken application configuration",
       {"--content", brokenConfiguration.string()},
       "cannot read the application configuration in " + brokenConfiguration.string() +
           ": Application configuration"},
      {"an unwritable settings file",
       {"--settings", underFile},
       "cannot write the settings file " + underFile},
      {"a folder for settings", {"--settings", dataDir().string()}, "is a folder"},
      {"a FIFO for settings",
       {"--settings", fifoSettings},
       "cannot read the settings file " + fifoSettings},
      {"a FIFO as the catalog", {"--content", fifoContent.string()}, "catalog.json"},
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
  const std::string address = LiveServerUrl() + "/";
  const Outcome quiet =
      Run({"--headless", "--frames", "5", "--settings", settings(), "--server", address});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "") << "no warning, error or sanitizer report";
  const std::string kept = engine::ReadFileBytes(settings()).value_or("");
  EXPECT_NE(kept.find(R"("porrel.server.url": ")" + address + "\""), std::string::npos) << kept;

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
    const pid_t pid =
        Start({"--headless", "--verbose", "--settings", settings(), "--server", LiveServerUrl()});
    ASSERT_TRUE(Said("[info] Running headless"));
    kill(pid, signal);
    const Outcome run = Finish(pid);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err.find("[error]"), std::string::npos) << run.err;
  }
}

// The program under --control, headless, on the fixture content: a home screen whose play
// button loads "Game Scene".
class PorrelControlTest : public PorrelTest {
 protected:
  // At most a minute of frames: a test that crashes leaves no program running on.
  Controlled StartHeadless() const {
    return StartControlled({"--headless", "--frames", "3600", "--content",
                            (porrel::testing::SourceDir() / "tests/fixtures/app").string(),
                            "--settings", settings()});
  }

  static float Number(const Json& object, const char* key) { return object.value(key, -1.0f); }

  // Laid out (the first frames run before the first layout) and ready to be played.
  static bool PlayReady(const Json& objects) {
    const Json* play = Controlled::Find(objects, "[Play Btn]");
    return play && play->value("interactable", false) && Controlled::Find(objects, "Background");
  }
};

// What a player sees, in drawing order, with the centres and sizes the layout gives; nothing
// inactive, nothing without a graphic.
TEST_F(PorrelControlTest, ObjectsListsWhatIsShownInDrawingOrder) {
  Controlled program = StartHeadless();
  const std::optional<Json> shown = program.WaitFor(PlayReady);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->value("scene", ""), "Splash Scene");
  std::vector<std::string> names;
  for (const Json& object : (*shown)["objects"]) names.push_back(object.value("name", ""));
  EXPECT_EQ(names, (std::vector<std::string>{"Background", "Logo", "Title", "[Play Btn]", "Label"}))
      << shown->dump();

  const Json& background = *Controlled::Find(*shown, "Background");
  const Json& logo = *Controlled::Find(*shown, "Logo");
  const Json& title = *Controlled::Find(*shown, "Title");
  const Json& play = *Controlled::Find(*shown, "[Play Btn]");
  const Json& label = *Controlled::Find(*shown, "Label");
  // The background covers the screen; the rest stand around its centre as laid out.
  const float width = Number(background, "width"), height = Number(background, "height");
  EXPECT_GT(width, 0);
  EXPECT_GT(height, 0);
  EXPECT_FLOAT_EQ(Number(background, "x"), width / 2);
  EXPECT_FLOAT_EQ(Number(background, "y"), height / 2);
  struct Place {
    const Json& object;
    float dy, width, height;
  };
  for (const Place& p : {Place{logo, 300, 200, 100}, Place{title, 150, 400, 60},
                         Place{play, -200, 300, 100}, Place{label, -200, 300, 100}}) {
    SCOPED_TRACE(p.object.dump());
    EXPECT_FLOAT_EQ(Number(p.object, "x"), width / 2);
    EXPECT_FLOAT_EQ(Number(p.object, "y"), height / 2 + p.dy);
    EXPECT_FLOAT_EQ(Number(p.object, "width"), p.width);
    EXPECT_FLOAT_EQ(Number(p.object, "height"), p.height);
  }
  EXPECT_EQ(logo.value("sprite", ""), "apple");
  EXPECT_FALSE(logo.contains("text"));
  EXPECT_EQ(title.value("text", ""), "Porrel Kitchen") << "the link tags are not shown";
  EXPECT_EQ(play.value("button", false), true);
  EXPECT_FALSE(play.contains("sprite")) << "a plain colour has no sprite";
  EXPECT_EQ(label.value("text", ""), "Play");
  EXPECT_EQ(label.value("button", true), false);
  EXPECT_EQ(label.value("interactable", true), false);
  EXPECT_EQ(play.value("path", "").substr(play.value("path", "").rfind('/') + 1), "[Play Btn]");
  EXPECT_EQ(label.value("path", ""), play.value("path", "") + "/Label");
  Quit(program);
}

// A tap at the button's centre goes through the input path a click takes: the button takes
// it and loads the next scene, which the next objects show; a tap on nothing takes nothing.
TEST_F(PorrelControlTest, TapAtAButtonsCentreClicksItAndTheNextObjectsShowTheEffect) {
  Controlled program = StartHeadless();
  const std::optional<Json> shown = program.WaitFor(PlayReady);
  ASSERT_TRUE(shown);
  const Json& play = *Controlled::Find(*shown, "[Play Btn]");

  const std::optional<Json> nothing = program.Ask("tap 2 3");
  ASSERT_TRUE(nothing);
  EXPECT_TRUE(nothing->contains("tapped") && (*nothing)["tapped"].is_null()) << nothing->dump();
  EXPECT_GE(nothing->value("frame", 0), shown->value("frame", 0));

  const std::optional<Json> tapped =
      program.Ask("tap " + play["x"].dump() + " " + play["y"].dump());
  ASSERT_TRUE(tapped);
  EXPECT_EQ(tapped->value("tapped", ""), play.value("path", "")) << tapped->dump();

  const std::optional<Json> next = program.WaitFor(
      [](const Json& objects) { return objects.value("scene", "") == "Game Scene"; });
  ASSERT_TRUE(next);
  EXPECT_EQ(Controlled::Find(*next, "[Play Btn]"), nullptr);
  const Json* board = Controlled::Find(*next, "Board");
  ASSERT_NE(board, nullptr) << next->dump();
  EXPECT_EQ(board->value("path", ""), "Canvas/Board");
  Quit(program);
}

// Every bad command is one error line, and the program answers the next command as before.
// SDL and its image, font and mixer libraries come with the window: a run without one, its
// home screen up, has none of them loaded.
TEST_F(PorrelControlTest, AHeadlessRunLoadsNoneOfTheWindowsLibraries) {
  Controlled program = StartHeadless();
  ASSERT_TRUE(program.WaitFor(PlayReady));
  std::ifstream mapsFile("/proc/" + std::to_string(program.pid()) + "/maps");
  const std::string maps{std::istreambuf_iterator<char>(mapsFile), {}};
  ASSERT_NE(maps.find("libc.so"), std::string::npos) << "the program's mappings";
  for (const char* library : {"libSDL2-2.0", "libSDL2_image", "libSDL2_ttf", "libSDL2_mixer"})
    EXPECT_EQ(maps.find(library), std::string::npos) << library;
  Quit(program);
}

TEST_F(PorrelControlTest, ABadCommandIsOneErrorAndTheProgramGoesOn) {
  Controlled program = StartHeadless();
  struct Case {
    std::string command, said;
  };
  const std::vector<Case> cases = {
      {"", "unknown command \"\""},
      {"jump 3", "unknown command \"jump 3\""},
      {"OBJECTS", "unknown command"},
      {"objects now", "objects takes nothing after it"},
      {"quit please", "quit takes nothing after it"},
      {"tap", "tap needs two numbers"},
      {"tap 10", "tap needs two numbers"},
      {"tap 10 20 30", "tap needs two numbers"},
      {"tap ten 20", "tap needs two numbers"},
      {"tap 10 20px", "tap needs two numbers"},
      {"tap nan 20", "tap needs two numbers"},
      {"tap 10 1e999", "tap needs two numbers"},
      {"screenshot", "screenshot needs a file name"},
      {"screenshot " + (dataDir() / "shot.png").string(), "needs the window"},
      {std::string(porrel::app::Control::kMaxLine + 1, 'x'), "at most"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command.substr(0, 40));
    const std::optional<Json> answer = program.Ask(c.command);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->size(), 1u) << answer->dump();
    EXPECT_NE(answer->value("error", "").find(c.said), std::string::npos) << answer->dump();
    const std::optional<Json> objects = program.Ask("objects");
    ASSERT_TRUE(objects);
    EXPECT_TRUE(objects->contains("objects")) << objects->dump();
  }
  EXPECT_FALSE(fs::exists(dataDir() / "shot.png"));
  Quit(program);
}

// A controller that writes far faster than the program runs commands: a flood of lines and then
// quit, all at once through a pipe. What waits inside the program is bounded, so its peak
// memory is about that of a run given quit alone; every line has its answer, in its turn (run,
// or dropped while too many wait), and quit is taken and ends the program.
TEST_F(PorrelControlTest, AFloodOfCommandsIsBoundedAndQuitIsStillTaken) {
  struct Flood {
    size_t answers = 0, dropped = 0;
    std::string last;
    long peakKiB = 0;
    int status = -1;
  };
  auto flood = [&](size_t lines) {
    Flood result;
    int commands[2], answers[2];
    if (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(answers, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "no pipes";
      return result;
    }
    porrel::app::ProgramStreams streams;
    streams.input = commands[0];
    streams.output = answers[1];
    streams.errorFile = err();
    // Under the address sanitizer freed memory is held back for a while; the peak then shows
    // what is held, not what went through.
    std::vector<std::string> environment = Environment();
    if (const char* asan = std::getenv("ASAN_OPTIONS"))
      environment.push_back(std::string("ASAN_OPTIONS=") + asan + ":quarantine_size_mb=1");
    const pid_t pid = porrel::app::StartProgram(
        PORREL_PROGRAM,
        {"--control", "--headless", "--frames", "3600", "--content",
         (porrel::testing::SourceDir() / "tests/fixtures/app").string(), "--settings", settings()},
        streams, environment);
    ::close(commands[0]);
    ::close(answers[1]);
    std::thread writer([&, fd = commands[1]] {
      const std::string batch = [] {
        std::string b;
        for (int i = 0; i < 1000; ++i) b += "tap -1 -1\n";
        return b;
      }();
      bool open = true;
      for (size_t sent = 0; open && sent < lines; sent += 1000)
        open = ::write(fd, batch.data(), batch.size()) == static_cast<ssize_t>(batch.size());
      if (open) open = ::write(fd, "quit\n", 5) == 5;
      ::close(fd);
    });
    std::string pending;
    char buffer[1 << 16];
    for (ssize_t n; (n = ::read(answers[0], buffer, sizeof buffer)) > 0;) {
      pending.append(buffer, static_cast<size_t>(n));
      size_t start = 0;
      for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
        ++result.answers;
        const std::string_view line(pending.data() + start, end - start);
        if (line.find("is dropped") != std::string_view::npos) ++result.dropped;
        result.last = std::string(line);
      }
      pending.erase(0, start);
    }
    ::close(answers[0]);
    writer.join();
    int status = 0;
    rusage usage{};
    if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status))
      result.status = WEXITSTATUS(status);
    result.peakKiB = usage.ru_maxrss;
    return result;
  };

  const Flood alone = flood(0);
  ASSERT_EQ(alone.status, 0);
  constexpr size_t kLines = 1'000'000;
  const Flood flooded = flood(kLines);
  EXPECT_EQ(flooded.status, 0);
  EXPECT_EQ(flooded.answers, kLines + 1);
  EXPECT_EQ(Json::parse(flooded.last).value("quit", false), true) << flooded.last;
  // Closures of a million lines waiting for the main thread took over 80 MiB.
  EXPECT_LT(flooded.peakKiB - alone.peakKiB, 32 * 1024)
      << "peak " << flooded.peakKiB << " KiB against " << alone.peakKiB << " KiB; "
      << flooded.dropped << " lines dropped";
  const std::string errors = engine::ReadFileBytes(err()).value_or("");
  EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
}

}  // namespace
