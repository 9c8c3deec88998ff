/*
 * Steps screens through engine frames and checks which events they raise, in which order, what
 * state they end in and whether their object survives. RecordingScreen writes its events to a
 * shared list that outlives it, and ScreenControllerTest builds such screens and brings them to a
 * wanted state with Frames. The central table crosses the starting states with Show, Hide and
 * Close, animated and immediate; the other tests take up waits, the back key, factories, logging,
 * and closing or destroying a screen in the middle of something. Loops that build a screen per row
 * call Engine::Reset first, so that no screen carries over into the next row.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/content/content.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/flow/fsm.h"
#include "engine/flow/graph.h"
#include "engine/tween/tweens.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "tests/support/engine_fixture.h"
#include "ui_toolkit/screens/ui_screen_controller.h"
#include "ui_toolkit/screens/ui_screen_stack.h"
#include "ui_toolkit/transitions/screen_transitions.h"

namespace {
using engine::GameObject;
using engine::LogCapture;
using engine::Ref;
using UIToolKit::ScreenTransitionGroup;
using UIToolKit::UIScreenController;
using UIToolKit::UIScreenStack;
using UIToolKit::UIScreenState;
using Events = std::vector<std::string>;

// Records its events; with `fade` its opening and closing are 0.5 s fades of its canvas group.
class RecordingScreen : public UIScreenController {
 public:
  bool fade = false;
  // Opening and closing then run a 0.3 s zoom group in place of the fade.
  bool group = false;
  bool groupOnChild = false;  // the group sits on a child object, which goes first
  std::shared_ptr<int> hooks = std::make_shared<int>(0);  // hook calls, also outliving it
  // Outlives the screen, so that the events of its last frame can be read.
  std::shared_ptr<Events> events = std::make_shared<Events>();

  // Runs when MakeScreen activates the object, so the recorders are in place before a test gets
  // hold of the screen and no event is missed.
  void Awake() override {
    UIScreenController::Awake();
    // The handler keeps name as a bare pointer, which holds because the names passed below are
    // string literals. The check on screen proves that an event reports its own sender.
    auto record = [this](const char* name) {
      return [this, name](UIScreenController* screen) {
        EXPECT_EQ(screen, this);
        events->push_back(name);
      };
    };
    onScreenAppearingEvent.Add(record("appearing"));
    onScreenAppearedEvent.Add(record("appeared"));
    onScreenDisappearingEvent.Add(record("disappearing"));
    onScreenDisappearedEvent.Add(record("disappeared"));
    onScreenClosedEvent.Add(record("closed"));
  }

 protected:
  // A null sequence stands for no animation; a screen with neither fade nor group runs through
  // Appearing to Appeared in a single frame.
  std::shared_ptr<engine::Sequence> Fade(float to) {
    if (!fade) return nullptr;
    return engine::Tweens::NewSequence()->Append(engine::Tweens::Fade(canvasGroup(), to, 0.5f));
  }
  std::shared_ptr<engine::Sequence> GenerateOpenningSequence() override {
    // Set as the sequence is built, so the fade in starts from transparent even on a screen whose
    // alpha is still 1.
    if (fade) canvasGroup()->SetAlpha(0);
    return Fade(1);
  }
  std::shared_ptr<engine::Sequence> GenerateClosingSequence() override { return Fade(0); }
  // The hooks count in a shared integer, not in a plain member, so that a test can still read it
  // after the screen is gone and notice a hook that came too late.
  void OnScreenAppeared() override { ++*hooks; }
  void OnScreenDisappearing() override { ++*hooks; }
  void OnScreenDisappeared() override { ++*hooks; }
  void OnScreenClosed() override { ++*hooks; }
  ScreenTransitionGroup* GenerateOpenningTransition() override { return Group(); }
  ScreenTransitionGroup* GenerateClosingTransition() override { return Group(); }

 private:
  // Builds a new group on each call, so opening and closing do not share one. With groupOnChild
  // the group sits on a new child object while the zoom it drives stays on the screen's own
  // object, which separates the lifetime of the two.
  ScreenTransitionGroup* Group() {
    if (!group && !groupOnChild) return nullptr;
    GameObject* holder = gameObject();
    if (groupOnChild) holder = GameObject::Create("Group Holder", gameObject());
    auto* g = holder->AddComponent<ScreenTransitionGroup>();
    g->Duration = 0.3f;
    g->Add(gameObject()->AddComponent<UIToolKit::ZoomInTransition>());
    return g;
  }
};

// Disappearing and Closing are both a running fade-out; they differ in the call that began it,
// Hide or Close, and so in whether the object goes at the end.
enum class From { Appearing, Appeared, Disappearing, Disappeared, Closing };
enum class Op { Show, Hide, Close };

class ScreenControllerTest : public porrel::testing::EngineTest {
 protected:
  // Gives back a screen that is awake but has had no frame yet, so its opening animation is not
  // built. That is why tests can still set group or groupOnChild on the result before they call
  // Frames.
  static RecordingScreen* MakeScreen(const std::string& name, bool fade, int sortOrder = 0) {
    auto* object = GameObject::Create(name, nullptr, engine::TransformKind::Rect);
    object->SetActive(false);  // so the fields below are set before it wakes
    object->AddComponent<engine::Canvas>()->SetSortingOrder(
        sortOrder);  // read as it joins the stack
    auto* screen = object->AddComponent<RecordingScreen>();
    screen->fade = fade;
    object->SetActive(true);
    return screen;
  }

  // Brings a 0.5 s fade screen into the state of a row (frames of 0.1 s).
  static void Reach(RecordingScreen* screen, From from) {
    // One frame begins the 0.5 s opening and leaves it running, which is the Appearing row.
    Frames(1, 0.1f);
    if (from == From::Appearing) return;
    // Six more frames add 0.6 s, longer than the whole fade, so the screen has appeared whatever
    // part of it the first frame used.
    Frames(6, 0.1f);
    if (from == From::Appeared) return;
    if (from == From::Disappeared) {
      // An immediate hide is through by the time the call returns, so no frame has to follow.
      screen->Hide(true);
      return;
    }
    if (from == From::Closing)
      screen->Close();
    else
      screen->Hide();
    // A single 0.1 s frame keeps the 0.5 s fade-out under way for the call under test.
    Frames(1, 0.1f);
  }
};

TEST_F(ScreenControllerTest, AScreenWithoutAnimationsAppearsInItsFirstFrame) {
  RecordingScreen* screen = MakeScreen("Plain", false);
  EXPECT_EQ(screen->state(), UIScreenState::Initializing);
  // A screen counts as showing from the start, before its first frame has raised any event.
  EXPECT_TRUE(screen->showing());
  Frames(1);
  EXPECT_EQ(screen->state(), UIScreenState::Appeared);
  EXPECT_EQ(*screen->events, (Events{"appearing", "appeared"}));
}

// One row of the table: a state, a call made in it, and what must follow. The events are split by
// time: atOnce is compared before any frame runs, then atOnce followed by later once the
// animations are over.
struct StateCase {
  From from;
  Op op;
  bool immediately;
  Events atOnce;      // raised by the call itself
  Events later;       // raised once the animations have run
  UIScreenState end;  // of a screen that stays
  // Whether the object is gone after the ten frames; end is then not looked at.
  bool destroyed;
};

// Takes a fresh fading screen per row to its starting state, makes one call and compares events
// twice. For Appearing with an animated Hide: one frame has run, the list is cleared, Hide raises
// "disappearing" in the call, and the frames after it bring "disappeared".
TEST_F(ScreenControllerTest, StateTableOfShowHideAndClose) {
  using S = UIScreenState;
  const Events none;
  const Events closed{"disappearing", "disappeared", "closed"};
  const Events hidden{"disappearing", "disappeared"};
  const Events shown{"appearing", "appeared"};
  // The rows follow the enums, with the animated call before the immediate one, so the traced
  // number can be worked out: from * 6 + op * 2 + immediately. Row 17 is 2 * 6 + 2 * 2 + 1, an
  // immediate Close while Disappearing. Keep this order when adding rows, or the numbers lose that
  // meaning.
  const std::vector<StateCase> cases = {
      {From::Appearing, Op::Show, false, none, {"appeared"}, S::Appeared, false},
      {From::Appearing, Op::Show, true, {"appeared"}, none, S::Appeared, false},
      {From::Appearing, Op::Hide, false, {"disappearing"}, {"disappeared"}, S::Disappeared, false},
      {From::Appearing, Op::Hide, true, hidden, none, S::Disappeared, false},
      {From::Appearing,
       Op::Close,
       false,
       {"disappearing"},
       {"disappeared", "closed"},
       S::Disappeared,
       true},
      {From::Appearing, Op::Close, true, closed, none, S::Disappeared, true},
      {From::Appeared, Op::Show, false, none, none, S::Appeared, false},
      {From::Appeared, Op::Show, true, none, none, S::Appeared, false},
      {From::Appeared, Op::Hide, false, {"disappearing"}, {"disappeared"}, S::Disappeared, false},
      {From::Appeared, Op::Hide, true, hidden, none, S::Disappeared, false},
      {From::Appeared,
       Op::Close,
       false,
       {"disappearing"},
       {"disappeared", "closed"},
       S::Disappeared,
       true},
      {From::Appeared, Op::Close, true, closed, none, S::Disappeared, true},
      {From::Disappearing, Op::Show, false, {"appearing"}, {"appeared"}, S::Appeared, false},
      {From::Disappearing, Op::Show, true, shown, none, S::Appeared, false},
      {From::Disappearing, Op::Hide, false, none, {"disappeared"}, S::Disappeared, false},
      {From::Disappearing, Op::Hide, true, {"disappeared"}, none, S::Disappeared, false},
      {From::Disappearing, Op::Close, false, none, {"disappeared", "closed"}, S::Disappeared, true},
      {From::Disappearing, Op::Close, true, {"disappeared", "closed"}, none, S::Disappeared, true},
      {From::Disappeared, Op::Show, false, {"appearing"}, {"appeared"}, S::Appeared, false},
      {From::Disappeared, Op::Show, true, shown, none, S::Appeared, false},
      {From::Disappeared, Op::Hide, false, none, none, S::Disappeared, false},
      {From::Disappeared, Op::Hide, true, none, none, S::Disappeared, false},
      {From::Disappeared, Op::Close, false, {"closed"}, none, S::Disappeared, true},
      {From::Disappeared, Op::Close, true, {"closed"}, none, S::Disappeared, true},
      // Closing: only an immediate close hurries the running hide.
      {From::Closing, Op::Show, false, none, {"disappeared", "closed"}, S::Disappeared, true},
      {From::Closing, Op::Show, true, none, {"disappeared", "closed"}, S::Disappeared, true},
      {From::Closing, Op::Hide, false, none, {"disappeared", "closed"}, S::Disappeared, true},
      {From::Closing, Op::Hide, true, none, {"disappeared", "closed"}, S::Disappeared, true},
      {From::Closing, Op::Close, false, none, {"disappeared", "closed"}, S::Disappeared, true},
      {From::Closing, Op::Close, true, {"disappeared", "closed"}, none, S::Disappeared, true},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    const StateCase& c = cases[i];
    engine::Engine::Reset();
    RecordingScreen* screen = MakeScreen("Fade", true);
    // Turns false once the screen is destroyed, which the bare pointer could not tell.
    Ref<RecordingScreen> ref(screen);
    Reach(screen, c.from);
    // Taken before the call, as the screen may be gone when the list is read. Clearing it drops
    // the events that Reach caused, leaving those of the call under test.
    std::shared_ptr<Events> events = screen->events;
    events->clear();
    switch (c.op) {
      case Op::Show:
        screen->Show(c.immediately);
        break;
      case Op::Hide:
        screen->Hide(c.immediately);
        break;
      case Op::Close:
        screen->Close(c.immediately);
        break;
    }
    // No frame has run since the call, so this catches an event that is raised too late as well as
    // one raised too early.
    EXPECT_EQ(*events, c.atOnce);
    // Ten frames make 1.0 s, twice the length of a fade, so a running animation has ended and a
    // closed screen has been destroyed.
    Frames(10, 0.1f);
    // The whole list is compared, not just the new part, so a repeated event fails the row too.
    Events all = c.atOnce;
    all.insert(all.end(), c.later.begin(), c.later.end());
    EXPECT_EQ(*events, all);
    EXPECT_EQ(!ref, c.destroyed);
    if (ref) {
      EXPECT_EQ(ref->state(), c.end);
      // An immediate show after a fade-out runs no fade in; the screen's alpha is its own.
      const bool fadedIn = !c.immediately || c.from == From::Appearing || c.from == From::Appeared;
      // Appeared rows that faded in must end fully opaque: a fade cut short by an immediate show
      // has to jump to its end value, not stop halfway.
      if (c.end == S::Appeared && fadedIn) {
        EXPECT_FLOAT_EQ(ref->canvasGroup()->alpha(), 1);
      }
    }
  }
}

TEST_F(ScreenControllerTest, AnAbandonedTransitionGroupNeverMovesTheState) {
  RecordingScreen* screen = MakeScreen("Group", false);
  screen->group = true;
  Frames(1, 0.1f);
  // Makes sure the group is still running; hiding a screen that had already appeared would abandon
  // nothing.
  ASSERT_EQ(screen->state(), UIScreenState::Appearing);
  screen->Hide();  // abandons the opening group, whose end would say "appeared"
  // These 0.5 s outlast both 0.3 s groups, the abandoned opening one and the closing one, so a
  // late "appeared" from the first would be in the list by now.
  Frames(5, 0.1f);
  EXPECT_EQ(*screen->events, (Events{"appearing", "disappearing", "disappeared"}));
  EXPECT_EQ(screen->state(), UIScreenState::Disappeared);
  EXPECT_FLOAT_EQ(screen->transform()->localScale().x, 1);  // the zoom jumped to its end
}

// The first row meets every condition and closes; each other row takes away exactly one of them,
// so a failing row names the condition that is not honoured.
TEST_F(ScreenControllerTest, TheBackKeyClosesOnlyTheFrontScreenThatAsksForIt) {
  struct Case {
    const char* name;
    bool closeOnEscape;
    bool behindAnother;
    bool hidden;
    bool press;
    bool closes;
  };
  const Case cases[] = {
      {"front, asks, key", true, false, false, true, true},
      {"does not ask", false, false, false, true, false},
      {"behind another", true, true, false, true, false},
      {"hidden", true, false, true, true, false},
      {"no key", true, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Engine::Reset();
    RecordingScreen* screen = MakeScreen("Dialog", false, 10);
    screen->CloseOnEscape = c.closeOnEscape;
    // Sort order 20 against the dialog's 10 puts this screen in front, so the dialog asks for the
    // key but is not the one to get it.
    if (c.behindAnother) MakeScreen("Front", false, 20);
    Frames(1);
    // Hidden with no other screen around, so being out of sight is the one thing that keeps the
    // key from closing it.
    if (c.hidden) screen->Hide(true);
    Ref<RecordingScreen> ref(screen);
    if (c.press) engine::Input::BackKey();
    // The two frames leave time for the key to be handled and for the closed object to be
    // destroyed, since the check is on the object and not on its state.
    Frames(2);
    EXPECT_EQ(!ref, c.closes);
  }
}

TEST_F(ScreenControllerTest, VerboseLogsEveryAcceptedChangeAndNoRefusedOne) {
  LogCapture log;
  // A static flag shared by all screens, set before the screen is made so that its first change is
  // logged too. Engine::Reset turns it off again.
  UIScreenController::VERBOSE = true;
  RecordingScreen* screen = MakeScreen("Plain", false);
  Frames(1);
  // Both shows meet a screen that has appeared, and the second hide one that has disappeared. They
  // change nothing and so must add no line; only the first frame and the immediate hide give two
  // lines each.
  screen->Show();
  screen->Show(true);
  screen->Hide(true);
  screen->Hide();
  std::vector<std::string> lines;
  // Picks out the state lines by their prefix, so that other messages of the engine do not matter
  // here.
  for (const auto& entry : log.entries())
    if (entry.message.starts_with("Screen ")) lines.push_back(entry.message);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Screen Plain(RecordingScreen) goes into state Appearing",
                       "Screen Plain(RecordingScreen) goes into state Appeared",
                       "Screen Plain(RecordingScreen) goes into state Disappearing",
                       "Screen Plain(RecordingScreen) goes into state Disappeared",
                   }));
}

TEST_F(ScreenControllerTest, AWaitCompletesOnceAtTheNextEventAndADestroyedScreenCancelsItQuietly) {
  LogCapture log;
  RecordingScreen* screen = MakeScreen("Plain", false);
  Frames(1);
  auto appeared = screen->WaitUntilAppearedAsync();  // already appeared: waits for the next
  auto disappeared = screen->WaitUntilDisappearedAsync();
  auto closed = screen->WaitUntilClosedAsync();
  // Meets the second wait only. The first, made on a screen that had already appeared, stays open
  // until the next "appeared", and the third needs a close.
  screen->Hide(true);
  Frames(1);
  EXPECT_TRUE(disappeared.IsCompleted());
  EXPECT_FALSE(disappeared.IsFaulted());
  EXPECT_FALSE(appeared.IsCompleted());
  // The wait took its own handler off the event once it was done; one left behind would make this
  // 2.
  EXPECT_EQ(screen->onScreenDisappearedEvent.size(), 1u);  // only the recorder is left
  // Shown and hidden again within one frame: the wait must catch the event itself, because a look
  // at the state in the next frame would find the screen hidden.
  screen->Show(true);
  screen->Hide(true);
  Frames(1);
  EXPECT_TRUE(appeared.IsCompleted());
  engine::Destroy(screen->gameObject());  // gone without closing, as in a scene unload
  Frames(2);
  EXPECT_TRUE(closed.IsCompleted());
  // The wait for a close that can no longer come ends as faulted, so that its caller does not
  // hang, and the count below proves that this puts no error in the log.
  EXPECT_TRUE(closed.IsFaulted());
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}
TEST_F(ScreenControllerTest, AScreenFromALoadedTemplateGivesItBackOnceWhenItGoes) {
  LogCapture log;
  ASSERT_TRUE(engine::Content::Initialize(porrel::testing::SourceDir() / "tests/fixtures/screens"));
  auto load = engine::Content::LoadAssetAsync<GameObject>("Test Screen");
  load.WaitForCompletion();
  // The screen takes over the load handle: this test never releases it, yet it is invalid after
  // the close.
  auto* screen = UIScreenController::CreateScreenFromAddressable<RecordingScreen>(load);
  ASSERT_NE(screen, nullptr);
  EXPECT_NE((*screen)["[Play Btn]"], nullptr);
  // Watches the template without keeping it loaded, as its turning false below shows.
  engine::Ref<GameObject> loaded = load.Result();
  Frames(1);
  EXPECT_TRUE(loaded) << "held while the screen lives";
  screen->Close(true);
  Frames(1);
  EXPECT_FALSE(load.IsValid());
  EXPECT_FALSE(loaded) << "unloaded with the screen's handle";
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

// Looks a template up by bundle and name, then checks the refusals and finally how long the
// template is held.
TEST_F(ScreenControllerTest, AScreenFromABundleIsTheTemplateItHoldsUnderThatName) {
  LogCapture log;
  ASSERT_TRUE(engine::Content::Initialize(porrel::testing::SourceDir() / "tests/fixtures/screens"));
  auto* screen =
      UIScreenController::CreateScreenFromBundle<RecordingScreen>("screens", "Test Screen");
  ASSERT_NE(screen, nullptr);
  EXPECT_NE((*screen)["[Play Btn]"], nullptr);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);

  // Another bundle, something that is no template, nothing of that name.
  for (const auto& [bundle, name] : std::vector<std::pair<std::string, std::string>>{
           {"elsewhere", "Test Screen"}, {"screens", "Screen Flow"}, {"screens", "Nothing"}}) {
    // The three kinds of miss look the same to the caller: a null screen and one line naming both
    // the path and the bundle.
    EXPECT_EQ(UIScreenController::CreateScreenFromBundle<RecordingScreen>(bundle, name), nullptr);
    EXPECT_EQ(log.Count("Cannot find screen prefab at " + name + " inside bundle " + bundle), 1u);
  }
  // The screen holds its template while it lives, and gives it back when it goes.
  auto probe = engine::Content::LoadAssetAsync<GameObject>("Test Screen");
  engine::Ref<GameObject> loaded = probe.WaitForCompletion();
  // The probe was needed only to get a reference to the template. Once it is given back, the
  // screen's own hold is what keeps the template loaded.
  engine::Content::Release(probe);
  Frames(1);
  EXPECT_TRUE(loaded) << "held while the screen lives";
  screen->Close(true);
  Frames(1);
  EXPECT_FALSE(loaded) << "given back with the screen";
}

// The pure virtual method leaves this type impossible to create, yet the factory has to compile
// for it and refuse it when called.
class AbstractScreen : public UIScreenController {
  virtual void Draw() = 0;
};

TEST_F(ScreenControllerTest, FactoriesRefuseFailedLoadsAbstractTypesAndMissingResources) {
  LogCapture log;
  ASSERT_TRUE(engine::Content::Initialize(porrel::testing::SourceDir() / "tests/fixtures/screens"));
  auto failed = engine::Content::LoadAssetAsync<GameObject>("No Such Screen");
  // Lets the load of the unknown address fail first, so that the factory is given a finished,
  // failed handle.
  Frames(1);
  EXPECT_EQ(UIScreenController::CreateScreenFromAddressable<RecordingScreen>(failed), nullptr);
  // The type is refused before the path is looked up: the expected errors hold no "Cannot find"
  // line for Screens/Any.
  EXPECT_EQ(UIScreenController::CreateScreenFromResource<AbstractScreen>("Screens/Any"), nullptr);
  EXPECT_EQ(UIScreenController::CreateScreenFromResource<RecordingScreen>("Screens/None"), nullptr);
  std::vector<std::string> errors;
  for (const auto& e : log.entries())
    if (e.level == engine::LogLevel::Error) errors.push_back(e.message);
  EXPECT_EQ(errors, (std::vector<std::string>{"Invalid addressable handle",
                                              "AbstractScreen is an abstract screen type",
                                              "Cannot find screen prefab at Screens/None"}));
}

// Destroys a screen while its animation runs and checks that nothing is raised afterwards. The
// rows vary who would report the end: a sequence, a group on the screen's object, or a group on a
// child object.
TEST_F(ScreenControllerTest, ADestroyedScreenGetsNoCallbackFromItsAnimation) {
  enum class Animation { Sequence, Group, GroupOnAChild };
  struct Case {
    const char* name;
    Animation animation;
    bool closing;  // destroyed while its closing runs, else while it opens
  };
  const Case cases[] = {
      {"sequence", Animation::Sequence, false},
      {"group", Animation::Group, false},
      {"group on a child", Animation::GroupOnAChild, false},
      {"group on a child, closing", Animation::GroupOnAChild, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Engine::Reset();
    // The fade is on for the sequence row alone; the other rows animate with a group, chosen
    // before the first frame builds it.
    RecordingScreen* screen = MakeScreen("Going", c.animation == Animation::Sequence);
    screen->group = c.animation == Animation::Group;
    screen->groupOnChild = c.animation == Animation::GroupOnAChild;
    Frames(1, 0.1f);
    ASSERT_EQ(screen->state(), UIScreenState::Appearing);
    Events expected{"appearing"};
    if (c.closing) {
      // Brings the time to 0.6 s, past the 0.3 s opening group, so the screen has appeared and
      // Close starts a closing group of its own.
      Frames(5, 0.1f);
      screen->Close();
      expected = {"appearing", "appeared", "disappearing"};
    }
    // Both shared pointers are copied while the screen still exists; after the destroy they are
    // the only way to read what it recorded.
    std::shared_ptr<Events> events = screen->events;
    const std::shared_ptr<int> hooks = screen->hooks;
    const int hooksBefore = *hooks;
    // Mid-animation, as in a scene unload; the group's end would move the screen on.
    engine::Destroy(screen->gameObject());
    Frames(1, 0.1f);  // under AddressSanitizer a late completion would reach freed memory
    EXPECT_EQ(*events, expected);
    // A further second, by which time any of the animations would have ended and reported it.
    Frames(10, 0.1f);
    EXPECT_EQ(*events, expected);
    EXPECT_EQ(*hooks, hooksBefore) << "nor any hook";
  }
}

TEST_F(ScreenControllerTest, TheVerboseActionSwitchesTheLogging) {
  auto graph = engine::FlowGraphAsset::FromText(R"({"start": "On", "states": [{"name": "On",
      "actions": [{"type": "UIToolKit.UIScreenController.ToggleUIScreenVerbose",
                   "fields": {"verbose": true}}]}]})",
                                                "verbose.graph.json");
  auto fsm = engine::Fsm::Create(*graph, nullptr);
  // The start state runs its action inside this call, so the flag can be read without a frame.
  fsm->Start();
  EXPECT_TRUE(UIScreenController::VERBOSE);
  // Reset has to put the static flag back, or one test's logging would carry on into the next.
  engine::Engine::Reset();
  EXPECT_FALSE(UIScreenController::VERBOSE);
}

TEST_F(ScreenControllerTest, AHandlerThatClosesTheScreenAtOnceEndsTheHideItInterrupted) {
  RecordingScreen* screen = MakeScreen("Dialog", true);
  // 0.7 s, longer than the fade in, so that Close starts from a screen that has fully appeared.
  Frames(7, 0.1f);
  // As when a dialog's cancel opens the next dialog, which closes this one at once.
  screen->onScreenDisappearingEvent.Add(
      [screen](UIScreenController*) { screen->CloseImmediately(); });
  std::shared_ptr<Events> events = screen->events;
  events->clear();
  // Close raises "disappearing", whose handler closes the screen at once, and that inner call runs
  // through to "closed" before the outer one goes on. The outer call must then notice and stop:
  // going on would start a fade-out and raise the last two events again.
  screen->Close();
  EXPECT_EQ(engine::Tweens::activeCount(), 0u) << "no fade-out for a screen closed already";
  Frames(10, 0.1f);
  EXPECT_EQ(*events, (Events{"disappearing", "disappeared", "closed"}));
}

}  // namespace

namespace {

// Closing happens once, however many paths ask for it: a second close, at once or not, of a
// screen that closed already raises nothing.
TEST_F(ScreenControllerTest, ASecondCloseOfAClosedScreenRaisesNothing) {
  for (const bool secondImmediately : {false, true}) {
    SCOPED_TRACE(secondImmediately);
    engine::Engine::Reset();
    RecordingScreen* screen = MakeScreen("Dialog", true);
    Frames(7, 0.1f);
    std::shared_ptr<Events> events = screen->events;
    const std::shared_ptr<int> hooks = screen->hooks;
    events->clear();
    // Raises all three events before it returns. No frame follows until after the second close, so
    // that one meets a screen already closed but not yet cleared away.
    screen->CloseImmediately();
    // The event list alone would not show a hook that ran a second time, so the count is kept as
    // well.
    const int hooksAfterClose = *hooks;
    screen->Close(secondImmediately);
    Frames(10, 0.1f);
    EXPECT_EQ(*events, (Events{"disappearing", "disappeared", "closed"}));
    EXPECT_EQ(*hooks, hooksAfterClose);
  }
}

}  // namespace
