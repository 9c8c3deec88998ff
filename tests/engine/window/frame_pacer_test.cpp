/*
 * Checks frame timing without real waiting, and the reading of window arguments and the fitting of
 * a window to a display. FramePacer gets its clock and its sleep as functions, so time moves when
 * a test adds to now, and waits are recorded in place of being slept. The options and size tests
 * are tables of inputs and expected results.
 */
#include "engine/window/frame_pacer.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/log.h"
#include "engine/window/window_options.h"
#include "engine/window/window_size.h"

namespace {
using namespace engine;

TEST(FramePacerTest, DeltasAreMeasuredAndClamped) {
  double now = 10;
  std::vector<double> slept;
  // The arguments are the rate, whether vsync is on, the clock and the sleep.
  FramePacer pacer(
      50, false, [&] { return now; }, [&](double s) { slept.push_back(s); });
  // With no earlier frame to measure from, the delta is 1 / 50 = 0.02.
  EXPECT_FLOAT_EQ(pacer.BeginFrame(), 0.02f) << "the first frame: one frame of the rate";
  now += 0.005;
  pacer.EndFrame();
  ASSERT_EQ(slept.size(), 1u);
  EXPECT_NEAR(slept[0], 0.015, 1e-9) << "waits out the rest of the frame";
  // The recorded sleep does not move the clock, so the test adds the waited 0.015 itself to
  // complete a frame of 0.02.
  now += 0.015;
  EXPECT_NEAR(pacer.BeginFrame(), 0.02, 1e-6);
  // 0.03 is already more than the 0.02 of a frame, so nothing is left to wait for.
  now += 0.03;  // a slow frame: no wait
  pacer.EndFrame();
  EXPECT_EQ(slept.size(), 1u);
  now += 5;  // a stall
  // 5.03 seconds have passed since the last BeginFrame, and the delta stops at kMaxDelta.
  EXPECT_FLOAT_EQ(pacer.BeginFrame(), static_cast<float>(FramePacer::kMaxDelta));
}

TEST(FramePacerTest, AFrameNotPresentedIsWaitedOutEvenWithVsync) {
  double now = 0;
  std::vector<double> slept;
  FramePacer pacer(
      50, true, [&] { return now; }, [&](double s) { slept.push_back(s); });
  pacer.BeginFrame();
  now += 0.005;
  // The argument tells whether the frame was presented. With vsync a present does the waiting, so
  // without one the pacer has to sleep for the remaining 0.02 - 0.005.
  pacer.EndFrame(false);
  ASSERT_EQ(slept.size(), 1u) << "no present waited for the display";
  EXPECT_NEAR(slept[0], 0.015, 1e-9);
  now += 0.015;
  pacer.BeginFrame();
  pacer.EndFrame(true);
  EXPECT_EQ(slept.size(), 1u) << "the present did";
}

TEST(FramePacerTest, VsyncWaitsNothingAndNoRateMeansSixty) {
  double now = 0;
  int sleeps = 0;
  FramePacer pacer(
      0, true, [&] { return now; }, [&](double) { ++sleeps; });
  EXPECT_EQ(pacer.rate(), FramePacer::kDefaultRate);
  pacer.BeginFrame();
  pacer.EndFrame();
  EXPECT_EQ(sleeps, 0);
}

TEST(WindowOptionsTest, ReadsScreenshotAndFrames) {
  LogCapture log;
  struct Case {
    std::vector<std::string> arguments;
    std::optional<std::string> screenshot;
    // The frame count is kScreenshotFrames when a screenshot is asked for without --frames, and 0
    // when neither is given. An unknown argument is passed over without an error, while a bad or
    // absent value logs one error and leaves the default.
    int frames;
    size_t errors;
  } cases[] = {
      {{}, std::nullopt, 0, 0},
      {{"--screenshot", "a.png"}, "a.png", WindowOptions::kScreenshotFrames, 0},
      {{"--frames", "9", "--screenshot", "a.png"}, "a.png", 9, 0},
      {{"--other", "--frames", "2"}, std::nullopt, 2, 0},
      {{"--frames", "0"}, std::nullopt, 0, 1},
      {{"--frames", "x"}, std::nullopt, 0, 1},
      {{"--screenshot"}, std::nullopt, 0, 1},
  };
  for (const Case& c : cases) {
    // The capture is shared by all cases, so it is emptied to count the errors of this one alone.
    log.Clear();
    const WindowOptions o = WindowOptions::FromArguments(c.arguments);
    EXPECT_EQ(o.screenshot, c.screenshot);
    EXPECT_EQ(o.frames, c.frames);
    EXPECT_EQ(log.Count(LogLevel::Error), c.errors);
  }
}

}  // namespace

namespace {
using namespace engine;

TEST(WindowSizeTest, FitsTheDesignsAspectInTheArea) {
  struct Case {
    int designWidth, designHeight;
    // Sizes and offsets are rounded down. On the laptop, 1080 * 1080 / 1920 = 607.5 gives a width
    // of 607, and (1920 - 607) / 2 = 656.5 gives x 656. The offset is added to the area's own
    // origin, as in 100 + (1920 - 1440) / 2 = 340. A side that would come out as 0 is raised to 1.
    DisplayArea area, fitted;
  } cases[] = {
      {1080, 1920, {0, 0, 1920, 1080}, {656, 0, 607, 1080}},    // a laptop: the height decides
      {1080, 1920, {0, 0, 1080, 1920}, {0, 0, 1080, 1920}},     // a display of the design's size
      {1080, 1920, {0, 0, 3840, 2160}, {1312, 0, 1215, 2160}},  // larger than the design
      {1080, 1920, {0, 40, 1080, 1800}, {34, 40, 1012, 1800}},  // a panel at the top
      {1080, 1920, {0, 0, 1200, 1920}, {60, 0, 1080, 1920}},    // the width has room to spare
      {800, 600, {100, 0, 1920, 1080}, {340, 0, 1440, 1080}},   // a landscape design
      {1080, 1920, {0, 0, 1, 1}, {0, 0, 1, 1}},                 // never nothing
      {1080, 1920, {5, 5, 0, 0}, {5, 5, 1080, 1920}},           // no area known: the design
      {0, 0, {0, 0, 1920, 1080}, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    const DisplayArea got = FitToArea(c.designWidth, c.designHeight, c.area);
    EXPECT_EQ(got, c.fitted) << c.designWidth << "x" << c.designHeight << " in " << c.area.width
                             << "x" << c.area.height << ": " << got.x << "," << got.y << " "
                             << got.width << "x" << got.height;
  }
}

}  // namespace
