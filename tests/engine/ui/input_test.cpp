#include <gtest/gtest.h>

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
ENGINE_REGISTER_COMPONENT(Counter, "Tests.Counter");
ENGINE_REGISTER_METHOD(Counter, Bump);

class KeyWatcher : public Component {
 public:
  void Update() override { seen.push_back(Input::GetKeyDown(KeyCode::Escape)); }
  std::vector<bool> seen;
};

class InputTest : public porrel::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Screen::SetResolution(800, 600);
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
  }

  static GameObject* MakeCanvas(const std::string& name, int order) {
    GameObject* go = GameObject::Create(name, nullptr, TransformKind::Rect);
    go->AddComponent<Canvas>()->SetSortingOrder(order);
    go->AddComponent<GraphicRaycaster>();
    return go;
  }
  // A 200 by 100 button centred at the screen point.
  GameObject* MakeButton(GameObject* parent, const std::string& name, Vector2 at = {400, 300}) {
    GameObject* go = GameObject::Create(name, parent, TransformKind::Rect);
    go->rectTransform()->SetSizeDelta({200, 100});
    go->rectTransform()->SetPosition({at.x, at.y, 0});
    go->AddComponent<Image>();
    go->AddComponent<Button>()->onClick().AddListener([this, name] { clicks.push_back(name); });
    return go;
  }

  std::vector<std::string> clicks;
};

TEST_F(InputTest, TapHitsTheFrontMostButtonAcrossTwoCanvases) {
  GameObject* front = MakeCanvas("front", 5);  // made first: the sorting order decides
  GameObject* back = MakeCanvas("back", 0);
  GameObject* b = MakeButton(front, "b");
  MakeButton(back, "a");
  EXPECT_EQ(Input::Tap({400, 300}), b);
  front->GetComponent<Canvas>()->SetSortingOrder(-1);
  Input::Tap({450, 320});
  EXPECT_EQ(clicks, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(Input::Tap({10, 10}), nullptr) << "nothing there";
  EXPECT_EQ(Input::mousePosition(), (Vector3{10, 10, 0}));
}

TEST_F(InputTest, WithinACanvasTheLaterSiblingIsInFront) {
  GameObject* canvas = MakeCanvas("c", 0);
  MakeButton(canvas, "first");
  GameObject* second = MakeButton(canvas, "second");
  Input::Tap({400, 300});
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
  inner->AddComponent<CanvasGroup>();  // interactable itself, but not its parent group
  MakeButton(inner, "b");
  MakeButton(back, "a");

  group->SetInteractable(false);
  Input::Tap({400, 300});
  EXPECT_TRUE(clicks.empty()) << "the front button is hit, cannot click, and hides the back one";
  group->SetBlocksRaycasts(false);
  Input::Tap({400, 300});
  EXPECT_EQ(clicks, (std::vector<std::string>{"a"})) << "a group that lets rays through";
}

TEST_F(InputTest, WhatTakesNoHit) {
  GameObject* front = MakeCanvas("front", 5);
  GameObject* back = MakeCanvas("back", 0);
  MakeButton(back, "a");
  GameObject* b = MakeButton(front, "b");
  auto tapFront = [&] {
    clicks.clear();
    Input::Tap({400, 300});
    return clicks == std::vector<std::string>{"a"};
  };
  b->GetComponent<Image>()->SetRaycastTarget(false);
  EXPECT_TRUE(tapFront()) << "not a raycast target";
  b->GetComponent<Image>()->SetRaycastTarget(true);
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
  EXPECT_TRUE(clicks.empty());
}

TEST_F(InputTest, PointerEventsGoUpToTheNearestHandler) {
  GameObject* canvas = MakeCanvas("c", 0);
  GameObject* button = MakeButton(canvas, "button");
  GameObject* label = GameObject::Create("label", button, TransformKind::Rect);
  label->AddComponent<Image>();
  auto* trigger = canvas->AddComponent<EventTrigger>();
  std::vector<std::string> events;
  for (auto [type, name] : {std::pair{EventTriggerType::PointerClick, "click"},
                            std::pair{EventTriggerType::PointerDown, "down"},
                            std::pair{EventTriggerType::PointerUp, "up"}}) {
    auto entry = std::make_shared<EventTrigger::Entry>();
    entry->eventID = type;
    entry->callback.AddListener([&events, name = std::string(name)](PointerEventData& d) {
      events.push_back(name + "@" + d.hit->name());
    });
    trigger->triggers().push_back(entry);
  }
  EXPECT_EQ(Input::Tap({400, 300}), button) << "the label's parent takes the click";
  EXPECT_EQ(clicks, (std::vector<std::string>{"button"}));
  EXPECT_EQ(events, (std::vector<std::string>{"down@label", "up@label"}))
      << "the button stops the click on its way up; down and up go on to the canvas";

  auto* toggle = GameObject::Create("toggle", canvas, TransformKind::Rect)->AddComponent<Toggle>();
  toggle->gameObject()->AddComponent<Image>();
  toggle->gameObject()->rectTransform()->SetPosition({100, 100, 0});
  std::vector<bool> states;
  toggle->onValueChanged().AddListener([&](bool on) { states.push_back(on); });
  Input::Tap({100, 100});
  Input::Tap({100, 100});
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
  EXPECT_EQ(counter->count, 2);
  EXPECT_EQ(log.Count("has no method Missing"), 1u);

  GameObject* copy = Instantiate(*go, canvas->transform());
  auto& copied = copy->GetComponent<Button>()->onClick();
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
  Frames(1);
  MakeButton(MakeCanvas("c", 0), "b");
  EXPECT_EQ(Input::Tap({400, 300}), nullptr);
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(log.Count("no EventSystem"), 1u);
}

TEST_F(InputTest, BackKeyIsDownForOneFrame) {
  auto* watcher = GameObject::Create("w")->AddComponent<KeyWatcher>();
  Frames(1);
  Input::BackKey();
  Frames(2);
  EXPECT_EQ(watcher->seen, (std::vector<bool>{false, true, false}));
}

TEST_F(InputTest, GroupAlphaMultipliesDownTheTree) {
  GameObject* canvas = MakeCanvas("c", 0);
  canvas->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
  GameObject* panel = GameObject::Create("p", canvas, TransformKind::Rect);
  panel->AddComponent<CanvasGroup>()->SetAlpha(2);  // kept to 1
  auto* image = GameObject::Create("i", panel, TransformKind::Rect)->AddComponent<Image>();
  image->SetColor({1, 1, 1, 0.5f});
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

  InputField::TypeText("lost");
  EXPECT_EQ(field->text(), "") << "nothing is focused yet";
  Input::Tap({400, 500});
  EXPECT_TRUE(field->isFocused());
  InputField::TypeText("a\xC3\xA9\xE4\xB8\xAD");  // a, e acute, a Chinese character
  InputField::DeleteBackward();
  EXPECT_EQ(field->text(), "a\xC3\xA9") << "Backspace takes a whole character";
  InputField::DeleteBackward();
  InputField::DeleteBackward();
  InputField::DeleteBackward();
  EXPECT_EQ(field->text(), "");
  field->SetInteractable(false);
  InputField::TypeText("x");
  EXPECT_EQ(field->text(), "") << "a field that is not interactable takes no text";
  field->SetInteractable(true);
  Input::Tap({400, 200});
  EXPECT_FALSE(field->isFocused()) << "a tap elsewhere takes the focus";
  InputField::TypeText("x");
  EXPECT_EQ(field->text(), "");
}
}  // namespace
