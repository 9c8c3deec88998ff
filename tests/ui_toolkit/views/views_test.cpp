/*
 * Checks how a view indexes the objects below it, copies templates, times its slow updates and
 * manages its canvas parts. Tests build the object tree first and add the view last, because the
 * index is filled while AddComponent runs and is read straight afterwards. Destruction takes
 * effect later, so tests step a frame before they expect objects or components to be gone. Log
 * lines are captured from a chosen point on, which keeps messages from the setup out of the
 * counts.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/ui/canvas.h"
#include "tests/support/engine_fixture.h"
#include "ui_toolkit/views/get_view_controller_child.h"
#include "ui_toolkit/views/ui_view_controller.h"
#include "ui_toolkit/views/view_controller.h"

namespace {
using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;
using engine::Ref;
using UIToolKit::ChildrenLookup;
using UIToolKit::UIViewController;
using UIToolKit::ViewController;

// Records the frame number of every slow update, so a test can compare exactly when the calls came
// and not just how many there were.
class TestView : public ViewController {
 public:
  void SlowUpdate() override { calls.push_back(engine::Time::frameCount()); }
  std::vector<int64_t> calls;
};

class TestUIView : public UIViewController {};

class ViewsTest : public porrel::testing::EngineTest {
 protected:
  static GameObject* Make(const std::string& name, GameObject* parent,
                          const std::string& tag = "Untagged") {
    GameObject* o = GameObject::Create(name, parent);
    // The tag has to be in place before a view is added above the object, since indexing reads it
    // to tell templates and ignored objects from plain ones.
    o->SetTag(tag);
    return o;
  }
};

// [Screen]                      the view; its own bracketed name is indexed
//   [Title]                     hidden by the later [Title] below
//   Panel
//     [Play Btn]
//     [Title]
//     List
//       Row (template, at 5,5,0, scale 2)
//         [Row Label]           inside a template: not indexed
//         Cell (template)       a template of its own, moved to the root
//   Debug (ignored)
//     [Debug Btn]
//   [Nested] (its own view)
//     [Inner]                   indexed by the nested view only
struct Fixture {
  GameObject* root;
  GameObject* firstTitle;
  GameObject* secondTitle;
  GameObject* play;
  GameObject* list;
  GameObject* row;
  GameObject* cell;
  GameObject* debug;
  GameObject* nested;
  GameObject* inner;
};

// Covers the whole tree drawn above in one pass: which names are found, which are held back, and
// what happens to templates and ignored objects.
TEST_F(ViewsTest, ChildrenLookupIndexesBracketedNamesAndTemplatesOfOneTree) {
  Fixture f{};
  f.root = Make("[Screen]", nullptr);
  f.firstTitle = Make("[Title]", f.root);
  GameObject* panel = Make("Panel", f.root);
  f.play = Make("[Play Btn]", panel);
  f.secondTitle = Make("[Title]", panel);
  f.list = Make("List", panel);
  f.row = Make("Row", f.list, ChildrenLookup::TEMPLATE_TAG);
  f.row->transform()->SetLocalPosition({5, 5, 0});
  f.row->transform()->SetLocalScale({2, 2, 2});
  Make("[Row Label]", f.row);
  f.cell = Make("Cell", f.row, ChildrenLookup::TEMPLATE_TAG);
  f.debug = Make("Debug", f.root, ChildrenLookup::IGNORED_TAG);
  Make("[Debug Btn]", f.debug);
  f.nested = Make("[Nested]", f.root);
  f.inner = Make("[Inner]", f.nested);
  // The nested view exists before the root's view is added, so the root's walk already meets it
  // and leaves [Inner] to it.
  auto* nestedView = f.nested->AddComponent<TestView>();

  // Capture begins after the nested view has indexed itself, so the single entry expected below
  // belongs to the root's view.
  LogCapture log;
  auto* view = f.root->AddComponent<TestView>();
  ASSERT_TRUE(view->Initialized());
  const TestView& v = *view;

  EXPECT_EQ(v["[Screen]"], f.root);
  EXPECT_EQ(v["[Play Btn]"], f.play);
  EXPECT_EQ(v["[Title]"], f.secondTitle) << "the later one in pre-order wins";
  const LogLevel warning = LogLevel::Warning;
  EXPECT_EQ(log.Count("Duplicate child [Title]. Only the last child is cached", &warning), 1u);
  EXPECT_EQ(log.entries().size(), 1u);

  EXPECT_EQ(v["[Row Label]"], nullptr);
  EXPECT_EQ(v["[Debug Btn]"], nullptr);
  EXPECT_EQ(v["Panel"], nullptr);
  EXPECT_EQ(v["[Nested]"], f.nested) << "a nested view's own object is indexed";
  EXPECT_EQ(v["[Inner]"], nullptr) << "but not its children";
  EXPECT_EQ((*nestedView)["[Inner]"], f.inner);
  // The four are [Screen], [Play Btn], [Title] and [Nested]; the two objects named [Title] share
  // one entry.
  EXPECT_EQ(v.childrenLookup()->children().size(), 4u);

  // The ignored object is marked as destroyed during indexing but leaves the hierarchy with the
  // next frame.
  EXPECT_TRUE(f.debug->IsDestroyed());
  Frames(1);
  EXPECT_EQ(f.root->transform()->Find("Debug"), nullptr);

  // Both templates end up inactive, directly under the root and at local position zero, even Cell,
  // which began inside Row. Scale is kept, as the check on Row after the loop shows.
  for (GameObject* t : {f.row, f.cell}) {
    SCOPED_TRACE(t->name());
    EXPECT_EQ(v.GetTemplate(t->name()), t);
    EXPECT_FALSE(t->activeSelf());
    EXPECT_EQ(t->parent(), f.root);
    EXPECT_EQ(t->transform()->localPosition(), engine::Vector3{});
  }
  EXPECT_EQ(f.row->transform()->localScale(), (engine::Vector3{2, 2, 2}));
  EXPECT_TRUE(v.childrenLookup()->HasTemplate("Row"));
  EXPECT_FALSE(v.childrenLookup()->HasTemplate("[Row Label]"));
}

// A copy differs from its template in being active and untagged. Its parent is looked up by
// bracketed name in the index, and a name that is not found falls back to the view's own object
// without a failure.
TEST_F(ViewsTest, CreateFromTemplateCopiesUnderTheParentOrTheRoot) {
  GameObject* root = Make("Root", nullptr);
  GameObject* holder = Make("[Holder]", root);
  GameObject* row = Make("Row", root, ChildrenLookup::TEMPLATE_TAG);
  Make("[Row Label]", row);
  auto* view = root->AddComponent<TestView>();

  GameObject* a = view->CreateFromTemplate("Row");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->parent(), root);
  EXPECT_TRUE(a->activeInHierarchy());
  EXPECT_EQ(a->tag(), "Untagged");
  EXPECT_EQ(a->transform()->Find("[Row Label]")->gameObject()->name(), "[Row Label]");
  // Bracketed names inside a copy are not added to the index, so callers have to search the copy
  // itself.
  EXPECT_NE((*view)["[Row Label]"], a->transform()->Find("[Row Label]")->gameObject());
  EXPECT_EQ((*view)["[Row Label]"], nullptr);

  EXPECT_EQ(view->CreateFromTemplate("Row", "[Holder]")->parent(), holder);
  EXPECT_EQ(view->CreateFromTemplate("Row", "[Missing]")->parent(), root);
  EXPECT_FALSE(row->activeSelf()) << "the template itself stays put away";

  LogCapture log;
  EXPECT_EQ(view->CreateFromTemplate("Nope"), nullptr);
  const LogLevel error = LogLevel::Error;
  EXPECT_EQ(log.Count("The template name Nope cannot be found", &error), 1u);
  EXPECT_EQ(log.entries().size(), 1u);
  // The error carries the view's object as its context, so the log entry leads back to the view
  // that was asked.
  EXPECT_EQ(log.entries()[0].contextId, root->GetInstanceID());
}

// The later of two templates with one name wins, as with bracketed names. When the view's own
// object is tagged as ignored, nothing is indexed and the object goes at the next frame, taking
// the view along.
TEST_F(ViewsTest, DuplicateTemplatesKeepTheLastAndAnIgnoredRootTakesTheView) {
  GameObject* root = Make("Root", nullptr);
  Make("Row", root, ChildrenLookup::TEMPLATE_TAG);
  GameObject* second = Make("Row", root, ChildrenLookup::TEMPLATE_TAG);
  LogCapture log;
  auto* view = root->AddComponent<TestView>();
  EXPECT_EQ(view->GetTemplate("Row"), second);
  EXPECT_EQ(log.Count("Duplicate template Row. Only the last template is cached"), 1u);

  GameObject* ignored = Make("[Gone]", nullptr, ChildrenLookup::IGNORED_TAG);
  Ref<TestView> gone = ignored->AddComponent<TestView>();
  EXPECT_EQ((*gone)["[Gone]"], nullptr);
  Frames(1);
  EXPECT_FALSE(gone);
}

// The opening bracket must be the first character and the closing one the last. Nothing is
// trimmed, so a leading space makes a name invalid, while empty brackets pass.
TEST_F(ViewsTest, IsChildNameValidWantsBothBrackets) {
  struct Case {
    const char* name;
    bool valid;
  };
  for (const Case& c :
       {Case{"[Play Btn]", true}, Case{"[]", true}, Case{"[", false}, Case{"]", false},
        Case{"", false}, Case{"Play]", false}, Case{"[Play", false}, Case{" [Play]", false}}) {
    EXPECT_EQ(ChildrenLookup::IsChildNameValid(c.name), c.valid) << c.name;
  }
}

TEST_F(ViewsTest, SlowUpdateRunsOnUnscaledTime) {
  struct Case {
    const char* what;
    float rate;
    float dt;
    float timeScale;
    bool request;
    std::vector<int64_t> calls;  // frames with a slow update, of six
  };
  // At a rate of 0.3 s with frames of 0.2 s, the count reaches 0.4 in frame 2 and restarts from 0.
  // Had the extra 0.1 been carried over, frame 3 would have made a call too. With a request at a
  // rate of 0.5 s, frame 1 calls at once and two frames of 0.25 s then lead to frame 3.
  const std::vector<Case> cases = {
      {"every 0.3 s, frames of 0.2 s: the excess is dropped", 0.3f, 0.2f, 1, false, {2, 4, 6}},
      {"the same while paused", 0.3f, 0.2f, 0, false, {2, 4, 6}},
      {"a request runs at once and restarts the count", 0.5f, 0.25f, 0, true, {1, 3, 5}},
      {"a rate of 0 ignores requests", 0, 0.25f, 1, true, {}},
      {"a negative rate too", -1, 0.25f, 1, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Frame numbers have to start over for each case, because the expected calls are counted from
    // frame 1.
    engine::Engine::Reset();
    engine::Time::SetTimeScale(c.timeScale);
    auto* view = GameObject::Create("View")->AddComponent<TestView>();
    view->SetSlowUpdateRate(c.rate);
    if (c.request) view->RequestSlowUpdate();
    Frames(6, c.dt);
    EXPECT_EQ(view->calls, c.calls);
    EXPECT_TRUE(view->Started());
  }
}

// The canvas that was already there is taken over and the two missing parts are added. Removing
// the view then takes away all three, including the canvas it did not add itself.
TEST_F(ViewsTest, UIViewTakesOrAddsItsCanvasPartsAndRemovesThemWithIt) {
  GameObject* object = GameObject::Create("Screen", nullptr, engine::TransformKind::Rect);
  auto* existing = object->AddComponent<engine::Canvas>();
  Ref<TestUIView> view = object->AddComponent<TestUIView>();
  EXPECT_EQ(view->canvas(), existing);
  ASSERT_NE(view->graphicRaycaster(), nullptr);
  ASSERT_NE(view->canvasGroup(), nullptr);
  EXPECT_EQ(object->GetComponents<engine::Canvas>().size(), 1u);

  view->SetSortOrder(7);
  EXPECT_EQ(existing->sortingOrder(), 7);
  EXPECT_EQ(view->sortOrder(), 7);

  engine::Destroy(view.get());
  Frames(1);
  EXPECT_FALSE(view);
  EXPECT_EQ(object->GetComponent<engine::Canvas>(), nullptr);
  EXPECT_EQ(object->GetComponent<engine::GraphicRaycaster>(), nullptr);
  EXPECT_EQ(object->GetComponent<engine::CanvasGroup>(), nullptr);
}

TEST_F(ViewsTest, GetViewControllerChildReadsTheIndexer) {
  GameObject* root = Make("Root", nullptr);
  GameObject* play = Make("[Play Btn]", root);
  root->AddComponent<TestView>();
  GameObject* plain = Make("Plain", nullptr);
  Make("[Play Btn]", plain);

  struct Case {
    const char* what;
    GameObject* object;
    const char* childName;
    GameObject* expected;
  };
  for (const Case& c :
       {Case{"indexed", root, "[Play Btn]", play}, Case{"not indexed", root, "[Other]", nullptr},
        Case{"empty name", root, "", nullptr}, Case{"no view", plain, "[Play Btn]", nullptr},
        Case{"no object", nullptr, "[Play Btn]", nullptr}}) {
    SCOPED_TRACE(c.what);
    UIToolKit::GetViewControllerChild action;
    action.Reset();
    EXPECT_TRUE(action.gameObject.IsNone() && action.childName.IsNone() && action.result.IsNone());
    action.gameObject = engine::FsmGameObject(Ref<GameObject>(c.object));
    action.childName = c.childName;
    // The result starts out as an unrelated object, so the cases that expect null prove that
    // OnEnter overwrites an old value when it finds nothing.
    action.result = engine::FsmGameObject(Ref<GameObject>(plain));
    action.OnEnter();
    EXPECT_TRUE(action.Finished());
    EXPECT_EQ(action.result.Value().get(), c.expected);
  }
}

}  // namespace
