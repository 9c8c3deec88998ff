/*
 * Sends simulated taps, typed text and the back key into the UI and checks which object answers.
 * The fixture makes one EventSystem on an 800 by 600 screen, and its buttons append their names to
 * a shared list, so the order of the names shows where the taps went. Tests that need the hit
 * order without clicking call EventSystem::RaycastAll instead. Changes to canvases, groups and
 * transforms are followed by a hit test with no frame between, so it has to see the tree as it
 * stands; destroyed objects and key presses are given a frame first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "tests/support/engine_fixture.h"

namespace {
using namespace engine;

// Counts the calls that templates wire to it by name.
class Counter : public Component {
 public:
  void Bump() { ++count; }
  int count = 0;
};
// A persistent call stores its method as a string, so both the class and Bump are registered for
// the name to be found at run time.
ENGINE_REGISTER_COMPONENT(Counter, "Tests.Counter");
ENGINE_REGISTER_METHOD(Counter, Bump);

// Adds one entry per Update, so the index in seen is the number of frames since the component was
// added.
class KeyWatcher : public Component {
 public:
  void Update() override { seen.push_back(Input::GetKeyDown(KeyCode::Escape)); }
  std::vector<bool> seen;
};

class InputTest : public porrel::testing::EngineTest {
 protected:
  // The screen's centre is (400, 300), which is also the default place of MakeButton, so a tap
  // there meets every button left at its default.
  void SetUp() override {
    EngineTest::SetUp();
    Screen::SetResolution(800, 600);
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
  }

  // The canvas has no parent and carries its own raycaster; without one its graphics would take no
  // hits.
  static GameObject* MakeCanvas(const std::string& name, int order) {
    GameObject* go = GameObject::Create(name, nullptr, TransformKind::Rect);
    go->AddComponent<Canvas>()->SetSortingOrder(order);
    go->AddComponent<GraphicRaycaster>();
    return go;
  }
  // A 200 by 100 button centred at the screen point.
  GameObject* MakeButton(GameObject* parent, const std::string& name, Vector2 at = {400, 300}) {
    // With the default centre the button covers x 300 to 500 and y 250 to 350. The Image is what a
    // ray can hit, and the Button is what answers the click. The position is set in world space
    // after parenting, so it holds whatever the parent's own place is. The listener keeps a
    // pointer to the fixture, so the button must not be clicked after the test object is gone.
    GameObject* go = GameObject::Create(name, parent, TransformKind::Rect);
    go->rectTransform()->SetSizeDelta({200, 100});
    go->rectTransform()->SetPosition({at.x, at.y, 0});
    go->AddComponent<Image>();
    go->AddComponent<Button>()->onClick().AddListener([this, name] { clicks.push_back(name); });
    return go;
  }

  // Names of the clicked buttons in click order, shared by all canvases of a test.
  std::vector<std::string> clicks;
};

TEST_F(InputTest, TapHitsTheFrontMostButtonAcrossTwoCanvases) {
  GameObject* front = MakeCanvas("front", 5);  // made first: the sorting order decides
  GameObject* back = MakeCanvas("back", 0);
  GameObject* b = MakeButton(front, "b");
  MakeButton(back, "a");
  EXPECT_EQ(Input::Tap({400, 300}), b);
  // Order -1 now lies below the back canvas's 0, so the next tap must go to "a" although no frame
  // has run since the change. That tap at (450, 320) is off centre but still inside both buttons.
  front->GetComponent<Canvas>()->SetSortingOrder(-1);
  Input::Tap({450, 320});
  EXPECT_EQ(clicks, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(Input::Tap({10, 10}), nullptr) << "nothing there";
  // The pointer position follows the tap even when nothing was hit.
  EXPECT_EQ(Input::mousePosition(), (Vector3{10, 10, 0}));
}

TEST_F(InputTest, WithinACanvasTheLaterSiblingIsInFront) {
  GameObject* canvas = MakeCanvas("c", 0);
  MakeButton(canvas, "first");
  GameObject* second = MakeButton(canvas, "second");
  Input::Tap({400, 300});
  // The first sibling is drawn first and so lies behind; the same tap now reaches the other
  // button.
  second->transform()->SetAsFirstSibling();
  Input::Tap({400, 300});
  EXPECT_EQ(clicks, (std::vector<std::string>{"second", "first"}));
}

TEST_F(InputTest, CanvasGroupThatIsNotInteractableMissesAndBlocks) {
  GameObject* front = MakeCanvas("front", 5);
  GameObject* back = MakeCanvas("back", 0);
  GameObject* panel = GameObject::Create("panel", front, TransformKind::Rect);
  auto* group = panel->AddComponent<CanvasGroup>();
  GameObject* inner = GameObject::Create("inner", panel, TransformKind::Rect);
  // The flag is combined down the tree: this group's own true does not outweigh the false set on
  // the panel above it.
  inner->AddComponent<CanvasGroup>();  // interactable itself, but not its parent group
  MakeButton(inner, "b");
  MakeButton(back, "a");

  group->SetInteractable(false);
  Input::Tap({400, 300});
  EXPECT_TRUE(clicks.empty()) << "the front button is hit, cannot click, and hides the back one";
  // The group stays not interactable. Only its blocking is switched off, so the ray passes the
  // front button and the back one gets the click.
  group->SetBlocksRaycasts(false);
  Input::Tap({400, 300});
  EXPECT_EQ(clicks, (std::vector<std::string>{"a"})) << "a group that lets rays through";
}

TEST_F(InputTest, WhatTakesNoHit) {
  GameObject* front = MakeCanvas("front", 5);
  GameObject* back = MakeCanvas("back", 0);
  MakeButton(back, "a");
  GameObject* b = MakeButton(front, "b");
  // Returns true when the tap passed the front button and clicked the back one alone. The list is
  // cleared first so that each call judges its own tap.
  auto tapFront = [&] {
    clicks.clear();
    Input::Tap({400, 300});
    return clicks == std::vector<std::string>{"a"};
  };
  b->GetComponent<Image>()->SetRaycastTarget(false);
  EXPECT_TRUE(tapFront()) << "not a raycast target";
  // Each condition is undone before the next is set, so a passing check can be put down to one
  // cause.
  b->GetComponent<Image>()->SetRaycastTarget(true);
  // A zero x scale leaves the button a width of 200 * 0 = 0, so no point can lie inside it.
  b->transform()->SetLocalScale({0, 1, 1});
  EXPECT_TRUE(tapFront()) << "squashed to nothing";
  b->transform()->SetLocalScale({1, 1, 1});
  b->GetComponent<Image>()->SetEnabled(false);
  EXPECT_TRUE(tapFront()) << "disabled graphic";
  b->GetComponent<Image>()->SetEnabled(true);
  front->GetComponent<GraphicRaycaster>()->SetEnabled(false);
  EXPECT_TRUE(tapFront()) << "a canvas without raycaster";
  front->GetComponent<GraphicRaycaster>()->SetEnabled(true);
  b->GetComponent<Button>()->SetInteractable(false);
  EXPECT_FALSE(tapFront()) << "a button that is not interactable still takes the hit";
  // The check before it would also hold if "b" had been clicked; the empty list shows that neither
  // button was.
  EXPECT_TRUE(clicks.empty());
}

TEST_F(InputTest, PointerEventsGoUpToTheNearestHandler) {
  GameObject* canvas = MakeCanvas("c", 0);
  GameObject* button = MakeButton(canvas, "button");
  // The label lies on top of the button and has an Image, so it is the object hit, but it has no
  // click handler of its own.
  GameObject* label = GameObject::Create("label", button, TransformKind::Rect);
  label->AddComponent<Image>();
  // The trigger sits on the canvas, two levels above the label, and sees just those events that no
  // nearer object has taken.
  auto* trigger = canvas->AddComponent<EventTrigger>();
  std::vector<std::string> events;
  for (auto [type, name] : {std::pair{EventTriggerType::PointerClick, "click"},
                            std::pair{EventTriggerType::PointerDown, "down"},
                            std::pair{EventTriggerType::PointerUp, "up"}}) {
    auto entry = std::make_shared<EventTrigger::Entry>();
    entry->eventID = type;
    // The name is copied into the listener as a string, while events is held by reference and has
    // to outlive the taps below. The hit object's name is recorded, not the trigger's, which is
    // why "down@label" is expected.
    entry->callback.AddListener([&events, name = std::string(name)](PointerEventData& d) {
      events.push_back(name + "@" + d.hit->name());
    });
    trigger->triggers().push_back(entry);
  }
  // Tap returns the object that handled the click, not the graphic under the pointer.
  EXPECT_EQ(Input::Tap({400, 300}), button) << "the label's parent takes the click";
  EXPECT_EQ(clicks, (std::vector<std::string>{"button"}));
  EXPECT_EQ(events, (std::vector<std::string>{"down@label", "up@label"}))
      << "the button stops the click on its way up; down and up go on to the canvas";

  auto* toggle = GameObject::Create("toggle", canvas, TransformKind::Rect)->AddComponent<Toggle>();
  toggle->gameObject()->AddComponent<Image>();
  // At (100, 100) the toggle is clear of the button, which starts at x 300, so these taps add
  // nothing to clicks.
  toggle->gameObject()->rectTransform()->SetPosition({100, 100, 0});
  std::vector<bool> states;
  toggle->onValueChanged().AddListener([&](bool on) { states.push_back(on); });
  Input::Tap({100, 100});
  Input::Tap({100, 100});
  // The listener gets the value after the flip: a new toggle is on, so the first tap reports false
  // and the second true.
  EXPECT_EQ(states, (std::vector<bool>{false, true}));
}

TEST_F(InputTest, PersistentCallsRunByNameAndSurviveInstantiate) {
  LogCapture log;
  GameObject* canvas = MakeCanvas("c", 0);
  GameObject* go = MakeButton(canvas, "b");
  auto* counter = go->AddComponent<Counter>();
  auto& onClick = go->GetComponent<Button>()->onClick();
  onClick.persistentCalls.push_back({counter, "Bump"});
  onClick.persistentCalls.push_back({counter, "Missing"});
  onClick.persistentCalls.push_back({go, "Bump"});  // the object stands for its components
  Input::Tap({400, 300});
  // The first and third calls each add one. The unknown method between them is logged and skipped,
  // and does not stop the calls after it.
  EXPECT_EQ(counter->count, 2);
  EXPECT_EQ(log.Count("has no method Missing"), 1u);

  // Targets inside the copied object are redirected to the copy: the component target becomes the
  // copy's own Counter and the object target the copy itself. Otherwise clicking the copy would
  // count on the original.
  GameObject* copy = Instantiate(*go, canvas->transform());
  auto& copied = copy->GetComponent<Button>()->onClick();
  // The listener left behind is the lambda that MakeButton added.
  EXPECT_EQ(copied.listenerCount(), 0u) << "run-time listeners stay behind";
  ASSERT_EQ(copied.GetPersistentEventCount(), 3u);
  EXPECT_EQ(copied.persistentCalls[0].target.get(), copy->GetComponent<Counter>());
  EXPECT_EQ(copied.persistentCalls[2].target.get(), copy);
  onClick.RemoveAllListeners();
  EXPECT_EQ(onClick.GetPersistentEventCount(), 3u) << "persistent calls are not run-time ones";
}

TEST_F(InputTest, WithoutEventSystemTapsGoNowhere) {
  LogCapture log;
  Destroy(EventSystem::current()->gameObject());
  // A frame runs after Destroy so that the event system is gone before the tap.
  Frames(1);
  MakeButton(MakeCanvas("c", 0), "b");
  EXPECT_EQ(Input::Tap({400, 300}), nullptr);
  EXPECT_TRUE(clicks.empty());
  // The button is under the point, so the tap fails for want of an event system alone, and this is
  // logged once.
  EXPECT_EQ(log.Count("no EventSystem"), 1u);
}

TEST_F(InputTest, BackKeyIsDownForOneFrame) {
  auto* watcher = GameObject::Create("w")->AddComponent<KeyWatcher>();
  Frames(1);
  // The press is made between frames and is seen in the next one: the first Update recorded false,
  // the second records true, and the third is false again.
  Input::BackKey();
  Frames(2);
  EXPECT_EQ(watcher->seen, (std::vector<bool>{false, true, false}));
}

// A board of tiles in three overlapping layers, each tile with a canvas and raycaster of its
// own, as the game's tiles have.
struct Board {
  // 37 * 9 * 3 gives the 999 tiles. Centre, FrontAt and the loop that builds the board all rely on
  // a tile's index giving its layer, row and column.
  static constexpr int kColumns = 37, kRows = 9, kLayers = 3, kSize = 20;
  std::vector<GameObject*> tiles;
  // Each layer is shifted by half a tile both ways. Index 334 is layer 1, cell 1, so its centre is
  // x = 30 + 20 + 10 = 60 and y = 30 + 0 + 10 = 40.
  static Vector2 Centre(int index) {
    const int layer = index / (kColumns * kRows), cell = index % (kColumns * kRows);
    return {static_cast<float>(30 + (cell % kColumns) * kSize + layer * kSize / 2),
            static_cast<float>(30 + (cell / kColumns) * kSize + layer * kSize / 2)};
  }
  // The last tile made whose square holds the point: the front-most one.
  int FrontAt(Vector2 p) const {
    // Later siblings lie in front, so the search runs from the end and stops at the first match.
    // Destroyed tiles are null and skipped. The comparison is strict, so a point exactly on an
    // edge belongs to no tile; the result is -1 when no tile holds the point.
    for (int i = static_cast<int>(tiles.size()) - 1; i >= 0; --i) {
      if (!tiles[i]) continue;
      const Vector2 c = Centre(i);
      if (std::abs(p.x - c.x) < kSize / 2.0f && std::abs(p.y - c.y) < kSize / 2.0f) return i;
    }
    return -1;
  }
};

TEST_F(InputTest, ATapOnA999TileBoardAsksEachGraphicOnce) {
  GameObject* root = MakeCanvas("board", 0);
  Board board;
  for (int i = 0; i < Board::kColumns * Board::kRows * Board::kLayers; ++i) {
    GameObject* tile = GameObject::Create("t" + std::to_string(i), root, TransformKind::Rect);
    tile->rectTransform()->SetSizeDelta({Board::kSize, Board::kSize});
    const Vector2 c = Board::Centre(i);
    tile->rectTransform()->SetPosition({c.x, c.y, 0});
    tile->AddComponent<Canvas>();
    tile->AddComponent<GraphicRaycaster>();
    tile->AddComponent<Image>();
    board.tiles.push_back(tile);
  }
  ASSERT_EQ(board.tiles.size(), 999u);
  const size_t graphics = Graphic::All().size();
  // Tile edges lie at multiples of 10 and none of these coordinates does, so no answer hangs on an
  // edge. The point (36, 36) is in two layers and its front tile is 333; (775, 215) is in the last
  // tile, 998; (5, 5) is off the board.
  const Vector2 points[] = {{36, 36}, {41, 41}, {401, 101}, {405, 95}, {775, 215}, {5, 5}};
  for (int round = 0; round < 2; ++round) {
    for (Vector2 p : points) {
      SCOPED_TRACE(testing::Message() << "round " << round << " at " << p.x << "," << p.y);
      // The counter runs on across raycasts, so the cost of one is the difference. It may not
      // exceed the number of graphics, although every tile has a raycaster of its own.
      const uint64_t before = GraphicRaycaster::graphicsAsked();
      const std::vector<RaycastResult> hits = EventSystem::RaycastAll(p);
      EXPECT_LE(GraphicRaycaster::graphicsAsked() - before, graphics);
      const int front = board.FrontAt(p);
      if (front < 0) {
        EXPECT_TRUE(hits.empty());
        continue;
      }
      ASSERT_FALSE(hits.empty());
      EXPECT_EQ(hits.front().gameObject, board.tiles[front]);
      // Strictly falling depths mean that the hits run front to back and that no graphic is listed
      // twice.
      for (size_t i = 1; i < hits.size(); ++i) EXPECT_GT(hits[i - 1].depth, hits[i].depth);
    }
    // The tree changes: the front tile under the first point goes, so the one below shows.
    const int gone = board.FrontAt(points[0]);
    Destroy(board.tiles[gone]);
    // The slot is emptied, not erased, because Centre works from the index. In the first round
    // tile 333 goes, so the second round expects tile 0 at (36, 36).
    board.tiles[gone] = nullptr;
    Frames(1);
  }
}

// A tap works out each rectangle, scale and local point from its parents' and keeps them for
// that tap only: what changed since the last tap is seen, agreeing with RectContainsPoint.
TEST_F(InputTest, ATapSeesWhatMovedOrResizedSinceTheLastOne) {
  GameObject* canvas = MakeCanvas("canvas", 0);
  GameObject* panel = GameObject::Create("panel", canvas, TransformKind::Rect);
  panel->rectTransform()->SetSizeDelta({300, 200});
  panel->rectTransform()->SetPosition({400, 300, 0});
  GameObject* holder = GameObject::Create("holder", panel);  // a plain transform between
  GameObject* inPlain = MakeButton(holder, "inPlain", {150, 150});
  GameObject* stretched = GameObject::Create("stretched", panel, TransformKind::Rect);
  RectTransform* rect = stretched->rectTransform();
  // Anchors on opposite corners with no size delta make this rectangle equal to the panel's, so it
  // follows the panel's size as well as its place.
  rect->SetAnchorMin({0, 0});
  rect->SetAnchorMax({1, 1});
  rect->SetSizeDelta({0, 0});
  rect->SetAnchoredPosition({0, 0});
  stretched->AddComponent<Image>();
  struct Case {
    const char* change;
    std::function<void()> apply;
  };
  // The changes add up: nothing is put back between cases, so each one starts from the state its
  // predecessors left.
  const Case cases[] = {
      {"as made", [] {}},
      {"the panel moves",
       [&] {
         panel->transform()->SetPosition({200, 200, 0});
       }},
      {"the panel grows",
       [&] {
         panel->rectTransform()->SetSizeDelta({500, 400});
       }},
      {"the holder moves",
       [&] {
         holder->transform()->SetLocalPosition({-100, 0, 0});
       }},
      {"the panel is squashed",
       [&] {
         panel->transform()->SetLocalScale({0, 1, 1});
       }},
      {"the panel comes back turned",
       [&] {
         panel->transform()->SetLocalScale({1, 1, 1});
         panel->transform()->SetLocalEulerAngles({0, 0, 30});
       }},
      {"the stretched one is moved under the holder",
       [&] { stretched->transform()->SetParent(holder->transform(), false); }},
  };
  const Vector2 points[] = {{400, 300}, {150, 150}, {60, 60},  {500, 390},
                            {640, 480}, {120, 180}, {260, 300}};
  for (const Case& c : cases) {
    c.apply();
    for (Vector2 p : points) {
      SCOPED_TRACE(testing::Message() << c.change << " at " << p.x << "," << p.y);
      // RectContainsPoint judges each rectangle alone, and the second test overrides the first
      // because "stretched" is in front. That still holds after the last case, where it joins the
      // holder's children behind "inPlain" in sibling order.
      GameObject* expected = nullptr;
      if (RectContainsPoint(*inPlain->rectTransform(), p)) expected = inPlain;
      if (RectContainsPoint(*rect, p)) expected = stretched;  // later in the hierarchy
      const std::vector<RaycastResult> hits = EventSystem::RaycastAll(p);
      EXPECT_EQ(hits.empty() ? nullptr : hits.front().gameObject, expected);
    }
  }
}

// What the cached canvases and raycasters must follow when the tree changes.
TEST_F(InputTest, HitsFollowCanvasAndRaycasterChanges) {
  GameObject* back = MakeCanvas("back", 0);
  GameObject* front = MakeCanvas("front", 5);
  GameObject* a = MakeButton(back, "a");
  GameObject* b = MakeButton(front, "b");
  // Asks for the front hit without sending a click, so no listener runs.
  auto hit = [] {
    const std::vector<RaycastResult> hits = EventSystem::RaycastAll({400, 300});
    return hits.empty() ? nullptr : hits.front().gameObject;
  };
  EXPECT_EQ(hit(), b);
  front->GetComponent<GraphicRaycaster>()->SetEnabled(false);
  EXPECT_EQ(hit(), a) << "a canvas without a raycaster takes no hits";
  front->GetComponent<GraphicRaycaster>()->SetEnabled(true);
  EXPECT_EQ(hit(), b);
  b->transform()->SetParent(back->transform());
  EXPECT_EQ(hit(), b) << "the later sibling on the back canvas";
  // The result carries the order of the canvas the button is under now, 0, not the 5 of the one it
  // left.
  EXPECT_EQ(EventSystem::RaycastAll({400, 300}).front().sortingOrder, 0);
  b->transform()->SetAsFirstSibling();
  EXPECT_EQ(hit(), a);
  back->GetComponent<Canvas>()->SetEnabled(false);
  EXPECT_EQ(hit(), nullptr) << "no canvas above either button";
  back->GetComponent<Canvas>()->SetEnabled(true);
  // The button becomes a canvas nested in the back one. Overriding the sorting makes its own order
  // count, and it needs its own raycaster to go on taking hits.
  b->AddComponent<Canvas>()->SetOverrideSorting(true);
  b->GetComponent<Canvas>()->SetSortingOrder(9);
  b->AddComponent<GraphicRaycaster>();
  EXPECT_EQ(hit(), b) << "its own canvas, sorted above";
  b->SetActive(false);
  EXPECT_EQ(hit(), a);
}

TEST_F(InputTest, GroupAlphaMultipliesDownTheTree) {
  GameObject* canvas = MakeCanvas("c", 0);
  canvas->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
  GameObject* panel = GameObject::Create("p", canvas, TransformKind::Rect);
  panel->AddComponent<CanvasGroup>()->SetAlpha(2);  // kept to 1
  auto* image = GameObject::Create("i", panel, TransformKind::Rect)->AddComponent<Image>();
  image->SetColor({1, 1, 1, 0.5f});
  // 0.5 from the canvas, 1 from the panel and 0.5 from the image's colour give 0.25; without the
  // limit of 1 the panel's 2 would give 0.5.
  EXPECT_FLOAT_EQ(image->combinedAlpha(), 0.25f);
}

TEST_F(InputTest, TypedTextGoesToTheFieldATapFocused) {
  GameObject* canvas = MakeCanvas("Canvas", 0);
  GameObject* fieldObject = GameObject::Create("field", canvas, TransformKind::Rect);
  fieldObject->rectTransform()->SetSizeDelta({200, 50});
  fieldObject->rectTransform()->SetPosition({400, 500, 0});
  fieldObject->AddComponent<Image>();
  auto* field = fieldObject->AddComponent<InputField>();
  MakeButton(canvas, "elsewhere", {400, 200});

  // TypeText names no field: the text goes to whichever field has the focus, and is dropped when
  // none has.
  InputField::TypeText("lost");
  EXPECT_EQ(field->text(), "") << "nothing is focused yet";
  Input::Tap({400, 500});
  EXPECT_TRUE(field->isFocused());
  InputField::TypeText("a\xC3\xA9\xE4\xB8\xAD");  // a, e acute, a Chinese character
  // The string is 1 + 2 + 3 bytes long, and this deletion has to remove the last three together to
  // leave valid UTF-8.
  InputField::DeleteBackward();
  EXPECT_EQ(field->text(), "a\xC3\xA9") << "Backspace takes a whole character";
  InputField::DeleteBackward();
  InputField::DeleteBackward();
  // Two characters were left, so this third deletion meets an empty field and must leave it empty.
  InputField::DeleteBackward();
  EXPECT_EQ(field->text(), "");
  field->SetInteractable(false);
  InputField::TypeText("x");
  EXPECT_EQ(field->text(), "") << "a field that is not interactable takes no text";
  field->SetInteractable(true);
  // The button covers y 150 to 250 and the field y 475 to 525, so the tap is clearly outside the
  // field.
  Input::Tap({400, 200});
  EXPECT_FALSE(field->isFocused()) << "a tap elsewhere takes the focus";
  InputField::TypeText("x");
  EXPECT_EQ(field->text(), "");
}
}  // namespace
