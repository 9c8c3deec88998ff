// The program's parts in-process: what the command line gives, the frame loop's stops and
// its longest frame, and what the control channel lists.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/control.h"
#include "app/frame_loop.h"
#include "app/options.h"
#include "engine/assets/assets.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text_renderer.h"
#include "tests/support/engine_fixture.h"

namespace {
using porrel::app::Options;

// Takes the arguments without the program's name. The result holds either the options or the error
// text, so a test checks which one before it reads it.
std::variant<Options, std::string> Parse(std::vector<const char*> args) {
  return porrel::app::ParseOptions(args, "/default/content");
}

TEST(OptionsTest, BothFormsOfAValueAndTheDefaults) {
  const auto none = Parse({});
  ASSERT_TRUE(std::holds_alternative<Options>(none));
  // Refers into none, which therefore has to stay alive as long as the defaults are read.
  const Options& defaults = std::get<Options>(none);
  EXPECT_EQ(defaults.content, "/default/content");
  EXPECT_FALSE(defaults.server || defaults.settings || defaults.frames || defaults.seed);
  EXPECT_FALSE(defaults.verbose || defaults.headless || defaults.control || defaults.help);

  // Mixes "--name=value" with "--name value" on purpose, so both forms have to work side by side
  // in one command line.
  const auto all = Parse({"--content=c", "--settings", "s.json", "--server", "https://127.0.0.1:9",
                          "--frames=12", "--verbose", "--headless", "--control", "--seed", "0"});
  // The message after << is evaluated only if the check fails. Then the variant does hold the
  // text; on success std::get would throw.
  ASSERT_TRUE(std::holds_alternative<Options>(all)) << std::get<std::string>(all);
  const Options& given = std::get<Options>(all);
  EXPECT_EQ(given.content, "c");
  EXPECT_EQ(given.settings, "s.json");
  EXPECT_EQ(given.server, "https://127.0.0.1:9");
  EXPECT_EQ(given.frames, 12);
  EXPECT_EQ(given.seed, 0u);
  // 0 and 4294967295 are the two ends of the seed range and both are taken; the bad arguments
  // below go one step past each.
  EXPECT_EQ(std::get<Options>(Parse({"--seed=4294967295"})).seed, 4294967295u);
  EXPECT_TRUE(given.verbose && given.headless && given.control);
  EXPECT_TRUE(std::get<Options>(Parse({"-h"})).help);
}

TEST(OptionsTest, EveryBadArgumentIsNamed) {
  struct Case {
    std::vector<const char*> args;
    const char* error;
  };
  // An option that follows is not swallowed as a value: "--server" before "--verbose" has none.
  // Numbers have to be read to their last character, so "2x" and "7x" fail, and a number too large
  // to hold fails as well.
  for (const Case& c : std::vector<Case>{
           {{"content"}, "unknown option \"content\""},
           {{"--frames", "2x"}, "--frames needs a positive whole number, not \"2x\""},
           {{"--frames", "99999999999999999999"}, "--frames needs a positive whole number"},
           {{"--settings="}, "--settings needs a value"},
           {{"--server", "--verbose"}, "--server needs a value"},
           {{"--server", "http://"}, "--server needs an http or https address"},
           {{"--server", "http://127.0.0.1/ a"}, "--server needs an http or https address"},
           {{"--headless=1"}, "--headless takes no value"},
           {{"--control=stdin"}, "--control takes no value"},
           {{"--seed", "-1"}, "--seed needs a whole number from 0 to 4294967295, not \"-1\""},
           {{"--seed", "4294967296"}, "--seed needs a whole number from 0 to 4294967295"},
           {{"--seed", "7x"}, "--seed needs a whole number"},
       }) {
    SCOPED_TRACE(c.args[0]);
    const auto parsed = Parse(c.args);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    // rfind with position 0 looks only at the start, so this is a prefix test and a row may leave
    // out the end of a long message.
    EXPECT_EQ(std::get<std::string>(parsed).rfind(c.error, 0), 0u) << std::get<std::string>(parsed);
  }
}

// A host that counts its frames, closes after `open` of them and can stall one frame; its
// clock moves 16 ms a frame, 150 ms for the stalled one.
class CountingHost : public porrel::app::FrameHost {
 public:
  // Refusing comes before counting: with open at 3 the frames 1 to 3 begin and the fourth call
  // returns false. The count goes up before it is compared, so stalled is the number of a frame
  // counted from 1.
  bool BeginFrame() override {
    if (begun == open) return false;
    now += std::chrono::milliseconds(++begun == stalled ? 150 : 16);
    return true;
  }
  // Moves only in BeginFrame, so the measured times don't depend on how fast the test runs.
  std::chrono::steady_clock::time_point Now() const override { return now; }
  // The frame's time is noted before onEnd runs, so a frame that quits the application is in the
  // list too.
  void EndFrame() override {
    deltas.push_back(engine::Time::unscaledDeltaTime());
    if (onEnd) onEnd();
  }

  // -1 switches a stop or a stall off, because begun never reaches it.
  int begun = 0, open = -1, stalled = -1;
  std::chrono::steady_clock::time_point now;
  std::vector<float> deltas;
  std::function<void()> onEnd;
};

// The loop drives engine::Time and heeds engine::Application, which are shared by the process, so
// each test gets the engine fixture around it.
class FrameLoopTest : public porrel::testing::EngineTest {};

TEST_F(FrameLoopTest, RunsUntilTheLimitTheHostClosesOrTheApplicationQuits) {
  CountingHost limited;
  EXPECT_EQ(porrel::app::RunFrames(limited, 4), 4);
  EXPECT_EQ(limited.deltas.size(), 4u);

  CountingHost closing;
  closing.open = 3;
  // Without a limit only the host can end this run, by refusing the fourth frame.
  EXPECT_EQ(porrel::app::RunFrames(closing, std::nullopt), 3);

  CountingHost quitting;
  // Quits at the end of frame 2. That frame still counts, and the limit of 10 is not reached.
  quitting.onEnd = [&] {
    if (quitting.begun == 2) engine::Application::Quit();
  };
  EXPECT_EQ(porrel::app::RunFrames(quitting, 10), 2);
}

TEST_F(FrameLoopTest, AStalledFrameCountsAsATenthOfASecond) {
  CountingHost host;
  // Frame 2 takes 150 ms on the host's clock but is passed on as 0.1 s. Frame 3 is 16 ms again:
  // the 50 ms cut off are not made up for later.
  host.stalled = 2;
  porrel::app::RunFrames(host, 3);
  ASSERT_EQ(host.deltas.size(), 3u);
  EXPECT_EQ(host.deltas[1], 0.1f);
  EXPECT_FLOAT_EQ(host.deltas[2], 0.016f) << "measured";
}

}  // namespace

// What the objects answer of --control lists: what a player sees or can tap, in the order the
// renderer draws, nothing else.
class ShownObjectsTest : public porrel::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Fixes the screen, so that the default point 400, 300 of MakeImage is its centre.
    engine::Screen::SetResolution(800, 600);
  }

  static engine::GameObject* MakeCanvas(const std::string& name, int order) {
    engine::GameObject* go = engine::GameObject::Create(name, nullptr, engine::TransformKind::Rect);
    go->AddComponent<engine::Canvas>()->SetSortingOrder(order);
    go->AddComponent<engine::GraphicRaycaster>();
    return go;
  }
  // A 200 by 100 image centred at the screen point.
  static engine::GameObject* MakeImage(engine::GameObject* parent, const std::string& name,
                                       engine::Vector2 at = {400, 300}) {
    engine::GameObject* go = engine::GameObject::Create(name, parent, engine::TransformKind::Rect);
    go->rectTransform()->SetSizeDelta({200, 100});
    go->rectTransform()->SetPosition({at.x, at.y, 0});
    go->AddComponent<engine::Image>();
    return go;
  }

  // Asks anew at each call, so a test sees the scene as it is at that moment.
  static nlohmann::json Shown() { return nlohmann::json::parse(porrel::app::ShownObjectsJson()); }
  // Keeps the order of the list, which is part of what the tests compare.
  static std::vector<std::string> Paths(const nlohmann::json& shown) {
    std::vector<std::string> paths;
    for (const nlohmann::json& object : shown["objects"]) paths.push_back(object["path"]);
    return paths;
  }
};

TEST_F(ShownObjectsTest, ListsBySortingOrderThenHierarchyAsTheRendererDraws) {
  engine::GameObject* front = MakeCanvas("Front", 5);  // made first: the sorting order decides
  engine::GameObject* back = MakeCanvas("Back", 0);
  MakeImage(front, "Dialog", {100, 50});
  engine::GameObject* panel = MakeImage(back, "Panel");
  MakeImage(panel, "Inner");
  MakeImage(back, "Last");
  // Back has the lower sorting order and comes first although it was made second. Inside a canvas
  // a parent is followed by its children before its next sibling: Panel, Inner, then Last.
  EXPECT_EQ(Paths(Shown()), (std::vector<std::string>{"Back/Panel", "Back/Panel/Inner", "Back/Last",
                                                      "Front/Dialog"}));
  // Dialog is the last of the four. Its x and y are the centre point it was placed at, not a
  // corner.
  const nlohmann::json dialog = Shown()["objects"][3];
  EXPECT_EQ(dialog["x"], 100);
  EXPECT_EQ(dialog["y"], 50);
  EXPECT_EQ(dialog["width"], 200);
  EXPECT_EQ(dialog["height"], 100);
  EXPECT_EQ(Shown()["frame"], engine::Time::frameCount());
}

TEST_F(ShownObjectsTest, LeavesOutWhatNoPlayerSeesOrTaps) {
  engine::GameObject* canvas = MakeCanvas("Canvas", 0);
  MakeImage(canvas, "Shown");
  MakeImage(canvas, "Inactive")->SetActive(false);
  // The child is active itself and has an image; it is left out only because its parent is
  // inactive.
  engine::GameObject* hiddenParent = MakeImage(canvas, "Hidden parent");
  MakeImage(hiddenParent, "Child");
  hiddenParent->SetActive(false);
  MakeImage(canvas, "Disabled")->GetComponent<engine::Image>()->SetEnabled(false);
  // A width of 0 leaves no area to see or tap, whatever the height.
  MakeImage(canvas, "Squashed")->rectTransform()->SetSizeDelta({0, 100});
  // Both settings are needed to drop it: alpha 0 hides the image, and without the raycast target
  // it takes no taps.
  engine::GameObject* faded = MakeImage(canvas, "Faded");
  faded->GetComponent<engine::Image>()->SetColor({1, 1, 1, 0});
  faded->GetComponent<engine::Image>()->SetRaycastTarget(false);
  // Transparent, but it takes taps: a player can tap it.
  MakeImage(canvas, "Tap area")->GetComponent<engine::Image>()->SetColor({1, 1, 1, 0});
  // A label without text draws nothing, and with its raycast target off it can't be tapped either,
  // though it has a size.
  engine::GameObject* noText =
      engine::GameObject::Create("Empty text", canvas, engine::TransformKind::Rect);
  noText->rectTransform()->SetSizeDelta({200, 100});
  noText->AddComponent<engine::TextLabel>()->SetRaycastTarget(false);
  engine::GameObject::Create("No graphic", canvas, engine::TransformKind::Rect);
  // Has an image and a size but no canvas above it, so nothing draws it.
  engine::GameObject* outside =
      engine::GameObject::Create("Outside", nullptr, engine::TransformKind::Rect);
  outside->rectTransform()->SetSizeDelta({200, 100});
  outside->AddComponent<engine::Image>();
  EXPECT_EQ(Paths(Shown()), (std::vector<std::string>{"Canvas/Shown", "Canvas/Tap area"}));
}

TEST_F(ShownObjectsTest, TellsButtonsTheirStateTextsAndSprites) {
  engine::GameObject* canvas = MakeCanvas("Canvas", 0);
  engine::GameObject* play = MakeImage(canvas, "Play");
  play->AddComponent<engine::Button>();
  engine::GameObject* locked = MakeImage(canvas, "Locked");
  locked->AddComponent<engine::Button>()->SetInteractable(false);
  engine::GameObject* label =
      engine::GameObject::Create("Label", play, engine::TransformKind::Rect);
  label->rectTransform()->SetSizeDelta({200, 100});
  auto* text = label->AddComponent<engine::TextLabel>();
  // The link tag is markup: the list gives the text as a player reads it, "Play now".
  text->SetText("<link=\"x\">Play</link> now");
  // Each channel is scaled to 255 and rounded: 1 gives FF, 0.5 gives 127.5 and so 80, 0 gives 00,
  // and the alpha 0.25 gives 63.75 and so 40.
  text->SetColor({1, 0.5f, 0, 0.25f});
  // The test owns the sprite and the image is given a bare pointer, so the sprite has to live
  // until the list has been made.
  const auto sprite = std::make_unique<engine::Sprite>();
  sprite->SetName("star");
  play->GetComponent<engine::Image>()->SetSprite(sprite.get());

  const nlohmann::json shown = Shown();
  // Label was made after Locked but belongs to Play, so the hierarchy puts it before Locked.
  ASSERT_EQ(Paths(shown),
            (std::vector<std::string>{"Canvas/Play", "Canvas/Play/Label", "Canvas/Locked"}));
  EXPECT_EQ(shown["objects"][0]["button"], true);
  EXPECT_EQ(shown["objects"][0]["interactable"], true);
  EXPECT_EQ(shown["objects"][0]["sprite"], "star");
  EXPECT_FALSE(shown["objects"][0].contains("text"));
  EXPECT_EQ(shown["objects"][1]["text"], "Play now");
  EXPECT_EQ(shown["objects"][1]["color"], "#FF800040") << "the text's own colour";
  // "Play now" in the headless font at the default 36: each character 18 wide, from the
  // label's top left corner.
  EXPECT_EQ(shown["objects"][1]["textBounds"], nlohmann::json::parse("[300, 314, 144, 36]"))
      << shown["objects"][1].dump();
  // An object that is only an image has no colour or text entry at all, so a reader has to look
  // for the key first; "button" is present either way.
  EXPECT_FALSE(shown["objects"][0].contains("color"));
  EXPECT_EQ(shown["objects"][1]["button"], false);
  EXPECT_EQ(shown["objects"][2]["button"], true);
  EXPECT_EQ(shown["objects"][2]["interactable"], false);
}
