// The program's parts in-process: what the command line gives, and the frame loop's stops and
// its longest frame.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "app/frame_loop.h"
#include "app/options.h"
#include "engine/core/application.h"
#include "engine/core/time.h"
#include "tests/support/engine_fixture.h"

namespace {
using porrel::app::Options;

std::variant<Options, std::string> Parse(std::vector<const char*> args) {
  return porrel::app::ParseOptions(args, "/default/content");
}

TEST(OptionsTest, BothFormsOfAValueAndTheDefaults) {
  const auto none = Parse({});
  ASSERT_TRUE(std::holds_alternative<Options>(none));
  const Options& defaults = std::get<Options>(none);
  EXPECT_EQ(defaults.content, "/default/content");
  EXPECT_FALSE(defaults.server || defaults.settings || defaults.frames);
  EXPECT_FALSE(defaults.verbose || defaults.headless || defaults.help);

  const auto all = Parse({"--content=c", "--settings", "s.json", "--server", "https://127.0.0.1:9",
                          "--frames=12", "--verbose", "--headless"});
  ASSERT_TRUE(std::holds_alternative<Options>(all)) << std::get<std::string>(all);
  const Options& given = std::get<Options>(all);
  EXPECT_EQ(given.content, "c");
  EXPECT_EQ(given.settings, "s.json");
  EXPECT_EQ(given.server, "https://127.0.0.1:9");
  EXPECT_EQ(given.frames, 12);
  EXPECT_TRUE(given.verbose && given.headless);
  EXPECT_TRUE(std::get<Options>(Parse({"-h"})).help);
}

TEST(OptionsTest, EveryBadArgumentIsNamed) {
  struct Case {
    std::vector<const char*> args;
    const char* error;
  };
  for (const Case& c : std::vector<Case>{
           {{"content"}, "unknown option \"content\""},
           {{"--frames", "2x"}, "--frames needs a positive whole number, not \"2x\""},
           {{"--frames", "99999999999999999999"}, "--frames needs a positive whole number"},
           {{"--settings="}, "--settings needs a value"},
           {{"--server", "--verbose"}, "--server needs a value"},
           {{"--server", "http://"}, "--server needs an http or https address"},
           {{"--server", "http://127.0.0.1/ a"}, "--server needs an http or https address"},
           {{"--headless=1"}, "--headless takes no value"},
       }) {
    SCOPED_TRACE(c.args[0]);
    const auto parsed = Parse(c.args);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_EQ(std::get<std::string>(parsed).rfind(c.error, 0), 0u) << std::get<std::string>(parsed);
  }
}

// A host that counts its frames, closes after `open` of them and can stall one frame; its
// clock moves 16 ms a frame, 150 ms for the stalled one.
class CountingHost : public porrel::app::FrameHost {
 public:
  bool BeginFrame() override {
    if (begun == open) return false;
    now += std::chrono::milliseconds(++begun == stalled ? 150 : 16);
    return true;
  }
  std::chrono::steady_clock::time_point Now() const override { return now; }
  void EndFrame() override {
    deltas.push_back(engine::Time::unscaledDeltaTime());
    if (onEnd) onEnd();
  }

  int begun = 0, open = -1, stalled = -1;
  std::chrono::steady_clock::time_point now;
  std::vector<float> deltas;
  std::function<void()> onEnd;
};

class FrameLoopTest : public porrel::testing::EngineTest {};

TEST_F(FrameLoopTest, RunsUntilTheLimitTheHostClosesOrTheApplicationQuits) {
  CountingHost limited;
  EXPECT_EQ(porrel::app::RunFrames(limited, 4), 4);
  EXPECT_EQ(limited.deltas.size(), 4u);

  CountingHost closing;
  closing.open = 3;
  EXPECT_EQ(porrel::app::RunFrames(closing, std::nullopt), 3);

  CountingHost quitting;
  quitting.onEnd = [&] {
    if (quitting.begun == 2) engine::Application::Quit();
  };
  EXPECT_EQ(porrel::app::RunFrames(quitting, 10), 2);
}

TEST_F(FrameLoopTest, AStalledFrameCountsAsATenthOfASecond) {
  CountingHost host;
  host.stalled = 2;
  porrel::app::RunFrames(host, 3);
  ASSERT_EQ(host.deltas.size(), 3u);
  EXPECT_EQ(host.deltas[1], 0.1f);
  EXPECT_FLOAT_EQ(host.deltas[2], 0.016f) << "measured";
}

}  // namespace
