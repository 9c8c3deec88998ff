/*
 * Checks the behaviour that screens share through their template, using a small test screen. The
 * main test is a table: Play carries out the steps of a row and records completed opens and
 * closings, then the loop compares these with the current screen, the drawn texts and the logged
 * errors. The screen numbers its instances as they wake, which tells a reused screen from a new
 * one. The other tests follow one screen through its fade and through a lookup of a child it
 * lacks.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/content/content.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "tests/screens/test_screen.h"
#include "tests/support/engine_fixture.h"

namespace {
using engine::GameObject;
using engine::LogCapture;
using porrel::testing::TestScreenController;
using UIToolKit::UIScreenState;
using Strings = std::vector<std::string>;

class ScreenTemplateTest : public porrel::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Uses a small content folder of its own instead of the sample content.
    ASSERT_TRUE(
        engine::Content::Initialize(porrel::testing::SourceDir() / "tests/fixtures/screens"));
  }
};

// One open race: steps, then what came of them.
struct Race {
  const char* name;
  Strings steps;
  Strings completions;  // "<option>@<instance>" for every onComplete, in order
  int current;          // the instance that is Current at the end, 0 for none
  std::string option;   // its option
  Strings drawn;        // the options drawn, in order
  // Play adds one handler for each completed open, so a screen that completed two opens would
  // count twice when it closes.
  int closed;           // closed events
  int errors;
};

// A screen made in a frame's dispatch phase has its first frame in the next one.
// Steps: "open:x" and "force:x" open with option x (forced: forceReopen); "missing:x" opens
// an address that does not load; "frame" runs one frame; "close" closes Current with its fade,
// "closeNow" at once; "place" copies the template outside Open.
void Play(const Race& race, Strings& completions, int& closed) {
  // Steps run in order with no frame between them unless "frame" says so, which is what lets opens
  // overlap. "close" and "closeNow" need a current screen, so a row must have opened one and run a
  // frame before them. An unknown verb does nothing.
  for (const std::string& step : race.steps) {
    const size_t colon = step.find(':');
    const std::string verb = step.substr(0, colon);
    // "open:a" gives the verb "open" and the argument "a". Without a colon the argument must be
    // set to empty explicitly, since npos + 1 wraps to 0 and would yield the whole step.
    const std::string arg = colon == std::string::npos ? "" : step.substr(colon + 1);
    // `arg` is copied because the callback can run in a later frame, after this step's locals are
    // gone. The two results are held by reference and must outlive the screens, so the caller owns
    // them.
    auto record = [&completions, &closed, arg](TestScreenController* screen) {
      completions.push_back(arg + "@" + std::to_string(screen->number));
      screen->onScreenClosedEvent.Add([&closed](UIToolKit::UIScreenController*) { ++closed; });
    };
    if (verb == "open" || verb == "force")
      TestScreenController::Open({arg, nullptr}, verb == "force", record);
    else if (verb == "missing")
      TestScreenController::Open("Missing Screen", {arg, nullptr}, false, record);
    else if (verb == "frame")
      engine::Engine::Tick(0.1f);
    else if (verb == "close")
      TestScreenController::Current()->Close();
    else if (verb == "closeNow")
      TestScreenController::Current()->CloseImmediately();
    else if (verb == "place") {
      auto load = engine::Content::LoadAssetAsync<GameObject>("Test Screen");
      // Waits for the load, so the copy is made within this step. It takes no callback and so
      // leaves no completion.
      load.WaitForCompletion();
      UIToolKit::UIScreenController::CreateScreenFromAddressable<TestScreenController>(load);
    }
  }
}

TEST_F(ScreenTemplateTest, OpenRaces) {
  // In the second row both opens are forced before a frame runs: "a" completes on instance 1, "b"
  // closes it and completes on instance 2. Instance 1 never reached its first frame, so only "b"
  // is drawn and one closing is counted. In the sixth row the failed load finds the screen that
  // "a" made, so "b" completes on instance 1 and no error is logged.
  const Race races[] = {
      {"two opens while loading: one instance, the later option",
       {"open:a", "open:b", "frame"},
       {"a@1", "b@1"},
       1,
       "b",
       {"b"},
       0,
       0},
      {"two forced opens while loading: the later replaces the earlier",
       {"force:a", "force:b", "frame"},
       {"a@1", "b@2"},
       2,
       "b",
       {"b"},
       1,
       0},
      {"open of a live screen: no load, drawn again at once",
       {"open:a", "frame", "frame", "open:b"},
       {"a@1", "b@1"},
       1,
       "b",
       {"a", "b"},
       0,
       0},
      {"forced open of a live screen: closed during the call, then loaded",
       {"open:a", "frame", "frame", "force:b", "frame"},
       {"a@1", "b@2"},
       2,
       "b",
       {"a", "b"},
       1,
       0},
      {"open while the live one fades out: closed at once, a new one made",
       {"open:a", "frame", "frame", "close", "open:b", "frame"},
       {"a@1", "b@2"},
       2,
       "b",
       {"a", "b"},
       1,
       0},
      {"a failed load after another open made the screen",
       {"open:a", "missing:b", "frame"},
       {"a@1", "b@1"},
       1,
       "b",
       {"b"},
       0,
       0},
      {"a failed load", {"missing:a", "frame"}, {}, 0, "", {}, 0, 1},
      {"a second copy destroys itself",
       {"open:a", "frame", "place", "frame"},
       {"a@1"},
       1,
       "a",
       {"a"},
       0,
       0},
      {"a closed screen is absent",
       {"open:a", "frame", "frame", "closeNow", "frame"},
       {"a@1"},
       0,
       "",
       {"a"},
       1,
       0},
  };
  for (const Race& race : races) {
    SCOPED_TRACE(race.name);
    // The instance numbers and drawn texts are static in the screen class, while each row expects
    // numbers from 1 and only its own texts.
    engine::Engine::Reset();
    ASSERT_TRUE(
        engine::Content::Initialize(porrel::testing::SourceDir() / "tests/fixtures/screens"));
    // Created after the content is loaded, so only messages from the steps and the last frame are
    // counted.
    LogCapture log;
    Strings completions;
    int closed = 0;
    Play(race, completions, closed);
    // One more frame, so that a screen made by the row's last "frame" step gets its first frame
    // and draws.
    engine::Engine::Tick(0.1f);
    EXPECT_EQ(completions, race.completions);
    TestScreenController* current = TestScreenController::Current();
    EXPECT_EQ(current ? current->number : 0, race.current);
    if (current) {
      EXPECT_EQ(current->option.text, race.option);
    }
    EXPECT_EQ(TestScreenController::drawn, race.drawn);
    EXPECT_EQ(closed, race.closed);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), static_cast<size_t>(race.errors));
    // The row with a failed load must name the address that was asked for, not just log some
    // error.
    if (race.errors) {
      EXPECT_EQ(log.Count("Cannot load TestScreen from addressable bundle Missing Screen"), 1u);
    }
  }
}

TEST_F(ScreenTemplateTest, SharedMembersAndTheFade) {
  TestScreenController::Open({"a", nullptr});
  Frames(1, 0.1f);  // loaded, and its first frame: made in the dispatch, it starts there
  TestScreenController* screen = TestScreenController::Current();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->templateVersion(), "v0.2");
  EXPECT_EQ(TestScreenController::CREATION_STRATEGY,
            UIToolKit::ScreenCreationStrategy::FROM_ADDRESSABLE);
  EXPECT_EQ(screen->state(), UIScreenState::Appearing);
  engine::Time::SetTimeScale(0);  // the fade runs on real time
  Frames(3, 0.1f);                // 0.4 s of the 0.5 s fade
  EXPECT_EQ(screen->state(), UIScreenState::Appearing);
  // The fifth frame of 0.1 s, counting the one that loaded the screen, completes the 0.5 s.
  Frames(1, 0.1f);
  EXPECT_EQ(screen->state(), UIScreenState::Appeared);
  EXPECT_EQ(screen->canvasGroup()->alpha(), 1);
  screen->Hide();
  // Five frames are 0.5 s, enough for the whole fade-out, with scaled time still stopped.
  Frames(5, 0.1f);
  EXPECT_EQ(screen->state(), UIScreenState::Disappeared);
  EXPECT_EQ(screen->canvasGroup()->alpha(), 0);
  // No frame runs before the check, so the alpha must be set within the call.
  screen->Show(true);
  EXPECT_EQ(screen->canvasGroup()->alpha(), 1) << "shown at once after its fade-out";
  // Forgets the current screen although nothing has closed it.
  TestScreenController::InitializeStatic();
  EXPECT_EQ(TestScreenController::Current(), nullptr);
}

TEST_F(ScreenTemplateTest, AChildTheTemplateLacksIsSkippedWithOneWarning) {
  // Captures from before the open, so a warning given while the screen loads would be counted too.
  LogCapture log;
  TestScreenController::Open({"a", nullptr});
  Frames(1);
  TestScreenController::Current()->DrawMissingBadge();
  // Draw would have recorded the option's text "a", so this entry shows that the method went on
  // after the missing child.
  EXPECT_EQ(TestScreenController::drawn.back(), "uses 1");
  EXPECT_EQ(log.Count("Screen Test Screen has no child [Badge]"), 1u);
  // Counts warnings of any text, so a second one with other wording would fail here.
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);
}

}  // namespace
