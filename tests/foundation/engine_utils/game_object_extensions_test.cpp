/*
 * Checks the helpers of Tovrin::GameObjectExtensions and CanvasPositioningExtensions against a
 * running engine: which component a call picks when an object carries several, what it logs when
 * there is none, and what it returns. The tests build small object trees by hand, call a helper
 * and then read the result back from the components themselves. Log lines are read through a
 * LogCapture opened just before the calls it is meant to see. Destruction and the fitting of the
 * canvas take effect as frames pass, so tests that depend on them call Frames before looking
 * again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/text_renderer.h"
#include "foundation/engine_utils/canvas_positioning_extensions.h"
#include "foundation/engine_utils/game_object_extensions.h"
#include "tests/support/engine_fixture.h"

namespace {
namespace X = Tovrin::GameObjectExtensions;
using engine::Color;
using engine::EventTriggerType;
using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;
using engine::PointerEventData;

class GameObjectExtensionsTest : public porrel::testing::EngineTest {};

struct Clicks {
  int count = 0;
  void Click() { ++count; }
};

// Runs each helper on an object with no fitting component and compares the whole message, level
// and context. The prefix names a family and not always the helper called: both SetFont overloads
// log under SetText, SetSpriteRendeOrImage under SetImage and SetCanvasAlpha under SetAlpha.
TEST_F(GameObjectExtensionsTest, MissingComponentsWriteTheirFixedLine) {
  struct Case {
    const char* line;  // exactly, for an object named "Box"
    LogLevel level;
    std::function<void(GameObject*)> call;
  };
  engine::Sprite sprite;
  engine::Font font;
  engine::FontAsset fontAsset;
  Clicks clicks;
  const std::vector<Case> cases = {
      {"SetText: cannot find the Text component for Box ", LogLevel::Info,
       [](GameObject* o) { EXPECT_EQ(X::SetText(o, "hi"), o); }},
      {"SetText: cannot find the Text component for Box ", LogLevel::Info,
       [&](GameObject* o) { X::SetFont(o, &font); }},
      {"SetText: cannot find the Text component for Box ", LogLevel::Info,
       [&](GameObject* o) { X::SetFont(o, &fontAsset); }},
      {"SetSprite: cannot find the SpriteRenderer component for Box ", LogLevel::Warning,
       [&](GameObject* o) { X::SetSprite(o, &sprite); }},
      {"SetImage: cannot find the Graphic component for Box", LogLevel::Info,
       [&](GameObject* o) { X::SetImage(o, &sprite); }},
      {"SetImage: cannot find both Image or Sprite Renderer component for Box", LogLevel::Info,
       [&](GameObject* o) { X::SetSpriteRendeOrImage(o, &sprite); }},
      {"GetColor: cannot find the Graphic component for Box", LogLevel::Info,
       [](GameObject* o) {
         // With no graphic to read, the result is black with zero alpha, and the line is logged as
         // well.
         EXPECT_EQ(X::GetColor(o), (Color{0, 0, 0, 0}));
       }},
      {"SetColor: cannot find the Graphic component for Box", LogLevel::Info,
       [](GameObject* o) { X::SetColor(o, Color::black()); }},
      {"SetAlpha: cannot find the CanvasGroup or Graphic component for Box", LogLevel::Info,
       [](GameObject* o) { X::SetAlpha(o, 0.5f); }},
      {"SetGraphicAlpha: cannot find the Graphic component for Box", LogLevel::Info,
       [](GameObject* o) { X::SetGraphicAlpha(o, 0.5f); }},
      {"SetAlpha: cannot find the CanvasGroup component for Box", LogLevel::Info,
       [](GameObject* o) { X::SetCanvasAlpha(o, 0.5f); }},
      {"OnClick: cannot find the Button or Button component for Box", LogLevel::Info,
       [](GameObject* o) { X::OnClick(o, [] {}); }},
      {"OnClick: cannot find the Button or Button component for Box", LogLevel::Info,
       [&](GameObject* o) { X::OnClick(o, &clicks, &Clicks::Click); }},
      {"RemoveOnClick: cannot find the Button or Button component for Box", LogLevel::Info,
       [&](GameObject* o) { X::RemoveOnClick(o, &clicks, &Clicks::Click); }},
      {"ClearOnClick: cannot find the Button component for Box", LogLevel::Info,
       [](GameObject* o) { X::ClearOnClick(o); }},
      {"OnToggle: cannot find the Toggle or Toggle component for Box", LogLevel::Info,
       [](GameObject* o) { X::OnToggle(o, [](bool) {}); }},
  };
  GameObject* box = GameObject::Create("Box");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A fresh capture for each entry, so the count of one below covers just this call.
    LogCapture log;
    c.call(box);
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, c.line);
    EXPECT_EQ(entries[0].level, c.level);
    EXPECT_EQ(entries[0].contextId, box->GetInstanceID());
  }

  LogCapture log;
  // The box has no Button or Toggle either, yet nothing is logged: a null handler or target ends
  // the call without the OnClick line that a missing button would write. SetSpriteColor is quiet
  // for another reason: it finds neither image nor renderer and says nothing.
  X::SetSpriteColor(box, Color::black());
  X::OnClick(box, std::function<void()>{});
  X::OnClick(box, &clicks, static_cast<void (Clicks::*)()>(nullptr));
  X::RemoveOnClick(box, static_cast<Clicks*>(nullptr), &Clicks::Click);
  X::OnToggle(box, nullptr);
  EXPECT_TRUE(log.entries().empty()) << "no colour target and null handlers are silent";
}

TEST_F(GameObjectExtensionsTest, EachOperationTriesItsComponentsInOrder) {
  GameObject* both = GameObject::Create("Both");
  auto* plain = both->AddComponent<engine::Text>();
  auto* label = both->AddComponent<engine::TextLabel>();
  X::SetText(both, "hello");
  EXPECT_EQ(plain->text(), "hello");
  EXPECT_EQ(label->text(), "") << "only the plain text component";

  GameObject* world = GameObject::Create("World");
  auto* worldText = world->AddComponent<engine::WorldText>();
  X::SetText(world, "far");
  EXPECT_EQ(worldText->text(), "far");
  engine::FontAsset fontAsset;
  LogCapture log;
  // SetFont finds no component here that can take the font, so the object counts as having no text
  // and the SetText line is logged, although SetText itself has just worked on it.
  X::SetFont(world, &fontAsset);
  EXPECT_EQ(worldText->font(), nullptr) << "the world variant takes no font";
  EXPECT_EQ(log.Count("SetText: cannot find the Text component for World "), 1u);

  GameObject* faded = GameObject::Create("Faded");
  auto* image = faded->AddComponent<engine::Image>();
  auto* group = faded->AddComponent<engine::CanvasGroup>();
  image->SetColor({0.2f, 0.4f, 0.6f, 1});
  X::SetAlpha(faded, 0.25f);
  EXPECT_EQ(group->alpha(), 0.25f);
  EXPECT_EQ(image->color().a, 1) << "the graphic keeps its colour";
  // Passes over the group and replaces the fourth component alone, so {0.2, 0.4, 0.6, 1} becomes
  // {0.2, 0.4, 0.6, 0.5}.
  X::SetGraphicAlpha(faded, 0.5f);
  EXPECT_EQ(image->color(), (Color{0.2f, 0.4f, 0.6f, 0.5f}));
  X::SetCanvasAlpha(faded, 0.75f);
  EXPECT_EQ(group->alpha(), 0.75f);
  EXPECT_EQ(X::GetColor(faded), image->color());

  GameObject* sprited = GameObject::Create("Sprited");
  auto* renderer = sprited->AddComponent<engine::SpriteRenderer>();
  engine::Sprite sprite;
  X::SetSpriteRendeOrImage(sprited, &sprite);
  X::SetSpriteColor(sprited, Color::black());
  EXPECT_EQ(renderer->sprite(), &sprite);
  EXPECT_EQ(renderer->color(), Color::black());
  auto* spritedImage = sprited->AddComponent<engine::Image>();
  // A null sprite is a value like another: it goes to the image and does not send the call on to
  // the renderer, which still holds the sprite set above.
  X::SetSpriteRendeOrImage(sprited, nullptr);
  X::SetSpriteColor(sprited, Color::clear());
  EXPECT_EQ(spritedImage->sprite(), nullptr);
  EXPECT_EQ(spritedImage->color(), Color::clear());
  EXPECT_EQ(renderer->sprite(), &sprite) << "the image comes first";
  EXPECT_EQ(renderer->color(), Color::black());
}

TEST_F(GameObjectExtensionsTest, ClickAndToggleHandlersAreWiredAndUnwired) {
  GameObject* object = GameObject::Create("Play");
  auto* button = object->AddComponent<engine::Button>();
  Clicks member;
  int lambdaClicks = 0;
  // OnClick returns its object, which lets calls be nested. The lambda is added to the member
  // handler and does not replace it.
  X::OnClick(X::OnClick(object, &member, &Clicks::Click), [&] { ++lambdaClicks; });
  button->onClick().Invoke();
  // Removal matches the pair of object and member function. Over the two clicks the member runs
  // once and the lambda twice.
  X::RemoveOnClick(object, &member, &Clicks::Click);
  button->onClick().Invoke();
  EXPECT_EQ(member.count, 1);
  EXPECT_EQ(lambdaClicks, 2);
  X::ClearOnClick(object);
  button->onClick().Invoke();
  EXPECT_EQ(lambdaClicks, 2);

  auto* toggle = object->AddComponent<engine::Toggle>();
  std::vector<bool> states;
  X::OnToggle(object, [&](bool on) { states.push_back(on); });
  toggle->SetIsOn(false);
  EXPECT_EQ(states, std::vector<bool>{false});
}

// The search has two stages at each level: first the direct children, by name or path, then, if
// none matches, the same search inside child 0, child 1 and so on. A match deep under child 0
// therefore wins over a shallower one under child 1.
TEST_F(GameObjectExtensionsTest, FindChildLooksAtDirectChildrenFirstThenSubtreesInOrder) {
  // Root
  //   A
  //     Deep
  //       Twin      (under child 0)
  //   B
  //     Twin        (direct child of child 1)
  //   Near
  GameObject* root = GameObject::Create("Root");
  GameObject* a = GameObject::Create("A", root);
  // This Twin is three levels below the root and the one under B is two, so a breadth-first search
  // would return the other.
  GameObject* deepTwin = GameObject::Create("Twin", GameObject::Create("Deep", a));
  GameObject* b = GameObject::Create("B", root);
  GameObject::Create("Twin", b);
  GameObject* nearby = GameObject::Create("Near", root);
  // A second Near, inside child 0, which a plain depth-first search would reach before the direct
  // child.
  GameObject::Create("Near", deepTwin);
  nearby->AddComponent<engine::Button>();

  EXPECT_EQ(X::FindChild(root, "Twin"), deepTwin) << "child 0's whole subtree first";
  EXPECT_EQ(X::FindChild(root, "Near"), nearby) << "a direct child before any deeper one";
  // Root has no child Deep, so the path fails there and matches from A.
  EXPECT_EQ(X::FindChild(root, "Deep/Twin"), deepTwin) << "paths from a child";
  EXPECT_EQ(X::FindChild(root, "Missing"), nullptr);
  EXPECT_EQ(X::FindChild(root->transform(), "Twin"), deepTwin->transform());
  EXPECT_EQ(X::GetButton(root, "Near"), nearby->GetComponent<engine::Button>());
  EXPECT_EQ(X::GetButton(root, "Twin"), nullptr);
  EXPECT_EQ(X::GetButton(root, "Missing"), nullptr);
}

TEST_F(GameObjectExtensionsTest, BindVariableStoresTheChildsComponentOrSaysWhyNot) {
  GameObject* root = GameObject::Create("Root");
  auto* text = GameObject::Create("[Label]", GameObject::Create("Panel", root))
                   ->AddComponent<engine::Text>();
  GameObject::Create("[Empty]", root);

  LogCapture log;
  engine::Ref<engine::Text> bound;
  // The name is looked up below the direct children too: [Label] sits under Panel.
  X::BindVariable(root, bound, "[Label]");
  EXPECT_EQ(bound.get(), text);
  EXPECT_TRUE(log.entries().empty());

  // The two failures differ in what they leave behind. A missing child keeps the old reference,
  // while a child that lacks the component overwrites it with null.
  X::BindVariable(root, bound, "[Missing]");
  EXPECT_EQ(bound.get(), text) << "unchanged";
  X::BindVariable(root, bound, "[Empty]");
  EXPECT_EQ(bound.get(), nullptr);
  const auto entries = log.entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].message, "BIND CANNOT FIND [Missing]");
  EXPECT_EQ(entries[1].message, "BIND CANNOT FIND COMPONENT IN [Empty]");
  for (const auto& e : entries) {
    EXPECT_EQ(e.level, LogLevel::Error);
    EXPECT_EQ(e.contextId, 0);
  }
}

TEST_F(GameObjectExtensionsTest, ClearDestroysChildrenAndCanDetachThemAtOnce) {
  GameObject* kept = GameObject::Create("Kept");
  GameObject* child = GameObject::Create("Child", kept);
  // Without detaching, the child is marked destroyed but stays counted until the frame ends, so
  // code that counts children right after the call still sees 1.
  X::Clear(kept, false);
  EXPECT_TRUE(child->IsDestroyed());
  EXPECT_EQ(kept->childCount(), 1u) << "gone at the end of the frame";
  Frames(1);
  EXPECT_EQ(kept->childCount(), 0u);

  GameObject* detached = GameObject::Create("Detached");
  GameObject::Create("One", detached);
  GameObject::Create("Two", detached);
  X::Clear(detached, true);
  EXPECT_EQ(detached->childCount(), 0u);
  Frames(1);
  EXPECT_EQ(GameObject::Find("One"), nullptr);
}

TEST_F(GameObjectExtensionsTest, EventTriggerEntriesForwardAndClearByKind) {
  GameObject* object = GameObject::Create("Pad");
  std::string calls;
  auto a1 = X::AddEventTrigger(object, EventTriggerType::PointerDown, [&] { calls += "a"; });
  auto b = X::AddEventTrigger(object, EventTriggerType::PointerUp, [&] { calls += "b"; });
  // A null handler still gets an entry of its own, which is why four are counted below.
  X::AddEventTrigger(object, EventTriggerType::PointerDown, nullptr);
  auto c = X::AddEventTrigger(object, EventTriggerType::PointerClick, [&] { calls += "c"; });
  auto* trigger = object->GetComponent<engine::EventTrigger>();
  ASSERT_NE(trigger, nullptr);
  EXPECT_EQ(object->GetComponents<engine::EventTrigger>().size(), 1u);
  ASSERT_EQ(trigger->triggers().size(), 4u);

  PointerEventData data;
  trigger->OnPointerDown(data);
  trigger->OnPointerClick(data);
  EXPECT_EQ(calls, "ac") << "a null handler is skipped";

  // Clearing by kind takes both PointerDown entries, the null one included, and keeps b and c in
  // order. RemoveEventTrigger then takes a single entry by the handle that AddEventTrigger
  // returned.
  X::ClearEventTrigger(object, EventTriggerType::PointerDown);
  EXPECT_EQ(trigger->triggers(), (std::vector<X::TriggerEntry>{b, c}));
  X::RemoveEventTrigger(object, b);
  EXPECT_EQ(trigger->triggers(), (std::vector<X::TriggerEntry>{c}));

  GameObject* bare = GameObject::Create("Bare");
  // On an object without a trigger both calls do nothing, and they do not add an EventTrigger as
  // AddEventTrigger would.
  X::RemoveEventTrigger(bare, c);
  X::ClearEventTrigger(bare, EventTriggerType::PointerClick);
  EXPECT_EQ(bare->GetComponent<engine::EventTrigger>(), nullptr);
}

// The column result is the number of children whose x equals that of child 0, and each expected
// row matches the child count divided by it, rounded up. For x = 0, 100, 0, 50, 0 that is 3
// children at 0 and 5 / 3, so 2. An empty grid gives 0 and 0.
TEST_F(GameObjectExtensionsTest, GetColumnAndRowCountsFromChildZerosColumn) {
  struct Case {
    std::vector<float> xs;
    int column, row;
  };
  for (const Case& c : {Case{{0, 100, 200, 0, 100, 200}, 2, 3}, Case{{0, 100, 200}, 1, 3},
                        Case{{0, 0, 0}, 3, 1}, Case{{0, 100, 0, 50, 0}, 3, 2}, Case{{}, 0, 0}}) {
    GameObject* grid = GameObject::Create("Grid", nullptr, engine::TransformKind::Rect);
    // Switched off so that the layout does not move the cells from the positions given below; the
    // helper still finds the component.
    grid->AddComponent<engine::GridLayoutGroup>()->SetEnabled(false);
    for (float x : c.xs)
      GameObject::Create("Cell", grid, engine::TransformKind::Rect)
          ->rectTransform()
          ->SetAnchoredPosition({x, 0});
    // Started at -1 so that a 0 in the result must have been written by the call, as for the empty
    // grid and the object without one.
    int column = -1, row = -1;
    X::GetColumnAndRow(grid, column, row);
    EXPECT_EQ(column, c.column) << c.xs.size();
    EXPECT_EQ(row, c.row) << c.xs.size();
  }
  int column = -1, row = -1;
  X::GetColumnAndRow(GameObject::Create("NoGrid"), column, row);
  EXPECT_EQ(column, 0);
  EXPECT_EQ(row, 0);
}

TEST_F(GameObjectExtensionsTest, ScreenAndViewportPositionsMapOntoTheCanvas) {
  namespace C = Tovrin::CanvasPositioningExtensions;
  engine::Screen::SetResolution(800, 600);
  auto* canvas = GameObject::Create("Canvas", nullptr, engine::TransformKind::Rect)
                     ->AddComponent<engine::Canvas>();
  EXPECT_EQ(C::ScreenToCanvasPosition(canvas, {400, 300}), (engine::Vector3{0, 0, 0}));
  // The canvas origin is its centre, so the far corner of the screen, (800, 600), lies half the
  // size away, at (400, 300).
  EXPECT_EQ(C::ScreenToCanvasPosition(canvas, {800, 600}), (engine::Vector3{400, 300, 0}));
  // Viewport values are fractions of the screen: (0 - 0.5) * 800 = -400 and (0.25 - 0.5) * 600 =
  // -150. The z of 9 is dropped.
  EXPECT_EQ(C::ViewportToCanvasPosition(canvas, {0, 0.25f, 9}), (engine::Vector3{-400, -150, 0}));
  EXPECT_EQ(X::rectTransform(canvas->gameObject()), canvas->gameObject()->rectTransform());
  EXPECT_EQ(X::rectTransform(GameObject::Create("Plain")), nullptr);
}

// A world position lands on the canvas where the canvas draws what stands there: an object of
// the canvas at a place on it has that place back from its world position.
TEST_F(GameObjectExtensionsTest, WorldPositionsMapOntoTheCanvasWhereItDrawsThem) {
  namespace C = Tovrin::CanvasPositioningExtensions;
  engine::Screen::SetResolution(800, 600);
  GameObject* root = GameObject::Create("Canvas", nullptr, engine::TransformKind::Rect);
  auto* canvas = root->AddComponent<engine::Canvas>();
  GameObject* marker = GameObject::Create("Marker", root, engine::TransformKind::Rect);
  Frames(1);  // the root canvas is fitted to the screen
  for (const engine::Vector2 place :
       {engine::Vector2{0, 0}, engine::Vector2{-250, 120}, engine::Vector2{400, -300}}) {
    marker->rectTransform()->SetAnchoredPosition(place);
    const engine::Vector3 onCanvas =
        C::WorldToCanvasPosition(canvas, marker->transform()->position());
    // Through the screen's fractions and back: equal but for the last bits.
    EXPECT_NEAR(onCanvas.x, place.x, 1e-3) << place.x << ", " << place.y;
    EXPECT_NEAR(onCanvas.y, place.y, 1e-3) << place.x << ", " << place.y;
    EXPECT_EQ(onCanvas.z, 0);
  }
  EXPECT_EQ(C::WorldToCanvasPosition(canvas, {800, 600, -50}), (engine::Vector3{400, 300, 0}))
      << "depth plays no part";
}

}  // namespace
