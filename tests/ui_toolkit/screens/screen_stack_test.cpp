/*
 * Checks which screen the stack calls its top, how screens join and leave it, and what it logs
 * when it refuses a call. Most tests build PlainScreen objects through MakeScreen, which decides
 * whether a screen registers itself as it wakes or is left for the test to add. The stack is
 * reached through the static UIScreenStack::current, which comes into being on demand and is
 * replaced when a new scene loads. One test compares the stack with a simple model over many
 * random steps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "tests/support/engine_fixture.h"
#include "ui_toolkit/screens/ui_screen_controller.h"
#include "ui_toolkit/screens/ui_screen_stack.h"

namespace {
using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;
using UIToolKit::UIScreenController;
using UIToolKit::UIScreenStack;

class PlainScreen : public UIScreenController {};

class ScreenStackTest : public porrel::testing::EngineTest {
 protected:
  // With useStack false the screen stays out of the stack when it wakes, so a test can choose the
  // order of the adds itself. The flag must be set while the object is still inactive, because
  // waking reads it.
  static PlainScreen* MakeScreen(int sortOrder, bool useStack = true) {
    auto* object = GameObject::Create("Screen " + std::to_string(sortOrder), nullptr,
                                      engine::TransformKind::Rect);
    object->SetActive(false);
    object->AddComponent<engine::Canvas>()->SetSortingOrder(
        sortOrder);  // read as it joins the stack
    auto* screen = object->AddComponent<PlainScreen>();
    screen->UseScreenStack = useStack;
    object->SetActive(true);
    return screen;
  }
};

TEST_F(ScreenStackTest, TopIsTheLargestSortOrderAndThenTheLaterCreated) {
  PlainScreen* five = MakeScreen(5, false);
  PlainScreen* twenty = MakeScreen(20, false);
  PlainScreen* ten = MakeScreen(10, false);
  // The largest order goes in neither first nor last, so the top cannot be right by position
  // alone.
  for (PlainScreen* s : {five, twenty, ten}) UIScreenStack::Add(s);
  EXPECT_EQ(UIScreenStack::Top(), twenty);
  EXPECT_EQ(twenty->transform()->parent(), UIScreenStack::current->transform());
  EXPECT_TRUE(UIScreenStack::Remove(twenty));
  EXPECT_EQ(UIScreenStack::Top(), ten);

  engine::Engine::Reset();
  PlainScreen* first = MakeScreen(3, false);
  PlainScreen* later = MakeScreen(3, false);
  // Added in reverse of creation: with equal sort orders the later created screen wins, not the
  // later added one.
  UIScreenStack::Add(later);
  UIScreenStack::Add(first);
  EXPECT_EQ(UIScreenStack::Top(), later);
}

TEST_F(ScreenStackTest, RandomAddsAndRemovesKeepTheGreatestOnTop) {
  // A fixed seed makes a failing step come back on every run.
  std::mt19937 random(20261227);
  for (int round = 0; round < 20; ++round) {
    engine::Engine::Reset();
    std::vector<PlainScreen*> registered;
    std::vector<PlainScreen*> spare;
    // Orders run from 0 to 5 over 24 screens, so ties are certain and the second rule, by
    // creation, is tested too.
    for (int i = 0; i < 24; ++i) spare.push_back(MakeScreen(static_cast<int>(random() % 6), false));
    for (int step = 0; step < 200; ++step) {
      // Adds about two times in three, adds when nothing is registered and removes when nothing is
      // spare. A screen is in one of the two lists at any time, so they are never both empty and
      // neither modulus below is zero.
      const bool add = registered.empty() || (!spare.empty() && random() % 3 != 0);
      if (add) {
        const size_t i = random() % spare.size();
        UIScreenStack::Add(spare[i]);
        registered.push_back(spare[i]);
        spare.erase(spare.begin() + static_cast<long>(i));
      } else {
        const size_t i = random() % registered.size();
        ASSERT_TRUE(UIScreenStack::current->RemoveItem(registered[i]));
        spare.push_back(registered[i]);
        registered.erase(registered.begin() + static_cast<long>(i));
      }
      ASSERT_EQ(UIScreenStack::current->Count(), registered.size());
      // The model answer, found by a plain search: largest sort order first, then the larger
      // instance id, which stands for the later created screen.
      auto front = std::max_element(registered.begin(), registered.end(), [](auto* a, auto* b) {
        if (a->sortOrder() != b->sortOrder()) return a->sortOrder() < b->sortOrder();
        return a->GetInstanceID() < b->GetInstanceID();
      });
      ASSERT_EQ(UIScreenStack::Top(), registered.empty() ? nullptr : *front) << "step " << step;
    }
  }
}

TEST_F(ScreenStackTest, ScreensRegisterWhenTheyWakeAndLeaveWhenDestroyed) {
  PlainScreen* back = MakeScreen(1);
  PlainScreen* front = MakeScreen(2);
  ASSERT_TRUE(UIScreenStack::current);
  EXPECT_EQ(UIScreenStack::current->gameObject()->name(), "UIScreenStack");
  EXPECT_EQ(UIScreenStack::current->Count(), 2u);
  // Inside its destroy step the screen already reads as destroyed; it is found all the same.
  engine::Destroy(front->gameObject());
  Frames(1);
  EXPECT_EQ(UIScreenStack::current->Count(), 1u);
  EXPECT_EQ(UIScreenStack::Top(), back);
}

// The old scene's stack still answers until the frame ends; a screen that wakes in the frame
// of the load must not join it and go with it.
TEST_F(ScreenStackTest, AScreenWakingInTheFrameOfASceneLoadJoinsANewStackAndStays) {
  MakeScreen(1);
  const engine::Ref<UIScreenStack> old = UIScreenStack::current;
  ASSERT_TRUE(old);
  engine::Ref<PlainScreen> next;
  engine::SceneManager::RegisterScene("Next Scene",
                                      [&next](engine::Scene&) { next = MakeScreen(2); });
  // The scene is built inside this call, so next is already set when it returns and two stacks
  // exist until the frame ends.
  ASSERT_TRUE(engine::SceneManager::LoadScene("Next Scene"));
  ASSERT_TRUE(next.IsAlive());
  EXPECT_NE(UIScreenStack::current.get(), old.get());
  Frames(1);
  EXPECT_FALSE(old) << "the old stack went with its scene";
  ASSERT_TRUE(next) << "the new screen stays";
  EXPECT_EQ(UIScreenStack::Top(), next.get());
  EXPECT_EQ(UIScreenStack::current->Count(), 1u);
  EXPECT_EQ(UIScreenStack::current->gameObject()->scene()->name(), "Next Scene");
}

TEST_F(ScreenStackTest, PopTakesTheFrontScreenAndLeavesTheOthersInOrder) {
  PlainScreen* a = MakeScreen(1);
  PlainScreen* b = MakeScreen(3);
  PlainScreen* c = MakeScreen(2);
  EXPECT_EQ(UIScreenStack::current->PopItem(), b);
  EXPECT_EQ(UIScreenStack::Top(), c);
  EXPECT_EQ(UIScreenStack::current->Count(), 2u);
  // The popped screen stays alive and visible; what becomes of it is up to the caller.
  EXPECT_TRUE(b->showing());  // popping neither hides nor closes
  (void)a;
}

TEST_F(ScreenStackTest, LogLinesOfTheRefusedCalls) {
  LogCapture log;
  // Removing nothing from no stack counts as success, writes no line and makes no stack, while Pop
  // below does make one.
  EXPECT_TRUE(UIScreenStack::Remove(nullptr));  // no stack yet
  EXPECT_FALSE(UIScreenStack::Pop());
  ASSERT_TRUE(UIScreenStack::current);  // made by Pop
  EXPECT_EQ(log.Count("Cannot pop the UIScreenlist as it is already empty"), 1u);

  PlainScreen* screen = MakeScreen(1);
  // The screen registered itself on waking, so this is the second add; it is refused and the count
  // stays at 1.
  UIScreenStack::Add(screen);
  EXPECT_EQ(log.Count("The screen Screen 1 is already in the list"), 1u);
  EXPECT_EQ(UIScreenStack::current->Count(), 1u);

  UIScreenStack::Add(nullptr);
  EXPECT_FALSE(UIScreenStack::current->RemoveItem(nullptr));
  // One line from Add and one from RemoveItem.
  EXPECT_EQ(log.Count("ScreenController is null"), 2u);

  PlainScreen* closing = MakeScreen(2, false);
  closing->Close();
  UIScreenStack::Add(closing);
  EXPECT_EQ(log.Count("Cannot push closing screen Screen 2 in the list"), 1u);
  EXPECT_FALSE(UIScreenStack::current->RemoveItem(closing));  // never registered: no line
  std::vector<LogLevel> levels;
  for (const auto& e : log.entries()) levels.push_back(e.level);
  // In order: the empty pop, the double add as mere information, the two nulls and the closing
  // screen. Since all entries are listed, this also proves that the other calls logged nothing.
  EXPECT_EQ(levels, (std::vector<LogLevel>{LogLevel::Warning, LogLevel::Info, LogLevel::Warning,
                                           LogLevel::Warning, LogLevel::Warning}));
}

TEST_F(ScreenStackTest, TwoMissingScreensCompareLevelAndAMissingOneIsBehind) {
  UIScreenStack::Create();
  PlainScreen* live = MakeScreen(1, false);
  PlainScreen* gone = MakeScreen(9, false);
  // No frame follows, so the pointer is passed on while the screen already reads as destroyed. Its
  // order of 9 would beat 1, yet it ranks behind the live screen, just as null does.
  engine::Destroy(gone->gameObject());
  const UIScreenStack& stack = *UIScreenStack::current;
  EXPECT_EQ(stack.Compare(nullptr, gone), 0);
  EXPECT_EQ(stack.Compare(gone, live), -1);
  EXPECT_EQ(stack.Compare(live, nullptr), 1);
}

TEST_F(ScreenStackTest, ShowScreenControllersSwitchesEveryCanvas) {
  PlainScreen* a = MakeScreen(1);
  PlainScreen* b = MakeScreen(2);
  // Turns the canvases off without taking the screens out of the stack, so the later call can
  // still reach them all.
  UIScreenStack::ShowScreenControllers(false);
  EXPECT_FALSE(a->canvas()->enabled());
  EXPECT_FALSE(b->canvas()->enabled());
  UIScreenStack::ShowScreenControllers(true);
  EXPECT_TRUE(a->canvas()->enabled());
  EXPECT_EQ(UIScreenStack::current->Count(), 2u);
}

}  // namespace
