// Customers and their orders: the draw, the cards lit from the cooked-ingredient pool, the
// serve, the patience timer and the deliveries from the lane.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "game/orders/new_customer_view_controller.h"
#include "game/orders/order_controller.h"
#include "game/random/cleanbox.h"
#include "sound/sound_manager.h"
#include "tests/game/controller/game_test.h"
#include "tests/game/scripted_random.h"

namespace {
using engine::GameObject;
using Porrel::NewCustomerViewController;
using Porrel::OrderController;
using Tovrin::SoundManager;

// Fixture level 3: two customers, one recipe (id 31, [1, 2], 100, patience 10 s), penalty
// setting 3, new customers after 2 or 4 s, six tiles of codes 1 and 2.
constexpr int kCustomerLevel = 3;
constexpr int kRecipe = 31;

// Each test picks its own moment to start the level, so it can edit the level entry first. Time
// moves only through Frames: 60 frames are one second unless a test passes its own step. Sounds
// are recorded by name for Heard to count.
class OrderTest : public porrel::testing::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so without this check
    // the lines below would go on with a game that was not set up.
    if (HasFatalFailure()) return;
    GameObject::Create("Sound")->AddComponent<SoundManager>();
    // The handler captures this and the event is static, so the subscription has to be kept and
    // removed in TearDown; otherwise a later test's sound would call into a destroyed fixture.
    heard =
        SoundManager::SoundEventPosted.Add([this](const std::string& n) { sounds.push_back(n); });
    orders = game->orderController();
    ASSERT_NE(orders, nullptr);
    // Only the level number is set here. A test calls RestartGame or StartLevel itself, after any
    // change it makes through Entry.
    client->CurrentLevel = kCustomerLevel;
  }
  void TearDown() override {
    SoundManager::SoundEventPosted.Remove(heard);
    // A test may have installed a scripted generator; dropping it here keeps its leftover draws
    // away from the next test.
    Porrel::Cleanbox::SetGeneralGenerator(nullptr);
    GameTest::TearDown();
  }

  // The level entry being played, for tests that change it before a restart.
  Porrel::LevelDesignObject& Entry(int level = kCustomerLevel) {
    // Levels count from 1 and the list from 0, so level 3 is element 2. The result is a reference
    // into the live configuration: a change takes effect when the level is next started.
    return (*client->LevelConfig.Levels)[static_cast<size_t>(level - 1)];
  }
  NewCustomerViewController* Slot(size_t i) const { return orders->tableOrders.at(i).get(); }

  // Empties the slot and gives it an order of recipe 31 with these ingredients.
  static void Give(NewCustomerViewController* slot, const std::vector<int32_t>& ingredients) {
    // Switching the slot off and on again clears the former order before the new one goes in. The
    // ingredient list has to come after SetMenu, because it replaces the recipe's own [1, 2]; the
    // price of 100 and the patience of 10 s remain those of recipe 31.
    slot->DeactiveCustomer(false);
    slot->DeactiveCustomer(true);
    slot->SetMenu(kRecipe);
    slot->UpdateIngredientList(kRecipe, ingredients);
  }
  // Which of the slot's order cards are lit.
  static std::vector<bool> Lit(const NewCustomerViewController* slot) {
    std::vector<bool> out;
    // The loop is bounded by the order's ingredients and not by the cards, so card i is read as
    // the card of ingredient i.
    for (size_t i = 0; i < slot->IngredientList.size(); ++i)
      out.push_back(slot->ingredientVCs[i]->IsCompleted());
    return out;
  }
  static GameObject* Child(const NewCustomerViewController* slot, const char* name) {
    return (*slot)[name];
  }
  static std::string TextOf(const NewCustomerViewController* slot, const char* name) {
    // The name must be that of a child carrying a Text component, since the result of both lookups
    // is used directly.
    return Child(slot, name)->GetComponent<engine::Text>()->text();
  }
  void Pool(std::vector<int32_t> codes) {
    // This replaces the whole pool instead of adding to it, and then asks for the check that
    // lights the cards, as no delivery is there to do it.
    game->CookedIngredient = std::move(codes);
    orders->CheckTableOrderReady();
  }
  int Heard(const std::string& name) const {
    return static_cast<int>(std::count(sounds.begin(), sounds.end(), name));
  }

  OrderController* orders = nullptr;
  std::vector<std::string> sounds;
  engine::Subscription heard;
};

TEST_F(OrderTest, ALevelStartsWithItsCustomersInARowThatStaysPutAfterOneAndAHalfSeconds) {
  game->RestartGame();
  ASSERT_EQ(orders->tableOrders.size(), 2u);
  EXPECT_EQ(orders->MaxCustomerNum, 2);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(Slot(i)->isActive);
    EXPECT_EQ(Slot(i)->IngredientList, (std::vector<int32_t>{1, 2}));
    // The penalty is the price divided by the setting and rounded up: 100 / 3 = 33.3 becomes 34.
    EXPECT_EQ(TextOf(Slot(i), "[Positive Score]"), "$100");
    EXPECT_EQ(TextOf(Slot(i), "[Negative Score]"), "-$34");
    EXPECT_EQ(Slot(i)->DefaultTimer, 10);
  }
  auto* layout =
      orders->orderContainer->gameObject()->GetComponent<engine::HorizontalLayoutGroup>();
  Frames(2);
  EXPECT_TRUE(layout->enabled());
  EXPECT_LT(Slot(0)->transform()->position().x, Slot(1)->transform()->position().x);
  Frames(90);  // 1.5 s
  EXPECT_FALSE(layout->enabled());
  // A restart within the old level's layout time gets its own full time.
  game->RestartGame();
  Frames(60);
  game->RestartGame();
  // By now 105 frames have passed since the restart before last, more than the 90 of the layout
  // time, but only 45 since the latest one. A release left over from the earlier level would
  // already have switched the layout off. The next 46 frames bring the latest level to 91.
  Frames(45);
  EXPECT_TRUE(layout->enabled()) << "the first level's release does not reach the third";
  Frames(46);
  EXPECT_FALSE(layout->enabled());
}

TEST_F(OrderTest, RecipesAreDrawnFromTheLighterWeightsFirstAndOnlyIntoFreeSlots) {
  Entry().Recipes = std::vector<Porrel::Recipe>{{7, 5, 70, std::vector<int32_t>{1}, 45},
                                                {9, 2, 90, std::vector<int32_t>{2}, 45}};
  // The level starts before the scripted generator goes in, so its opening draws do not use up the
  // script.
  game->RestartGame();
  auto random = std::make_unique<porrel::testing::ScriptedSystemRandom>();
  // The generator is handed over by unique_ptr below; this plain pointer is kept to refill and
  // inspect the script, and is valid until another generator is set.
  auto* draws = random.get();
  Porrel::Cleanbox::SetGeneralGenerator(std::move(random));
  // Weights sorted (2, 5), total 7: a draw below 2/7 is recipe 9, above it recipe 7.
  draws->doubles = {0.2, 0.9, 0.1};
  Slot(0)->DeactiveCustomer(false);
  // Slot 1 was filled by an unscripted draw and may hold either recipe, so its menu is noted
  // instead of assumed.
  const int32_t otherMenu = Slot(1)->MenuIndex;
  orders->AddNewOrder(3);
  EXPECT_EQ(Slot(0)->MenuIndex, 9) << "the first draw fills the one free slot";
  EXPECT_EQ(Slot(1)->MenuIndex, otherMenu) << "the other two draws are dropped";
  EXPECT_TRUE(draws->doubles.empty());
  Entry().Recipes = std::vector<Porrel::Recipe>{{7, 0, 70, std::vector<int32_t>{1}, 45}};
  // One double for each of the two customers; a draw beyond the script would fail the test by
  // itself.
  draws->doubles = {0.5, 0.5};
  game->RestartGame();
  EXPECT_FALSE(Slot(0)->isActive || Slot(1)->isActive) << "nothing of weight 0 is drawn";
}

TEST_F(OrderTest, AnIngredientIsWantedAsOftenAsOneCustomerNeedsIt) {
  game->RestartGame();
  Give(Slot(0), {1, 1, 2});
  Give(Slot(1), {1, 3});
  struct Case {
    int code, allowed;
  };
  // The answer is the largest need of a single customer, not the sum: code 1 is needed twice by
  // slot 0 and once by slot 1, which gives 2 and not 3. A code that nobody wants gives 0.
  for (const Case& c : {Case{1, 2}, Case{2, 1}, Case{3, 1}, Case{4, 0}})
    EXPECT_EQ(orders->DuplicateIngredientAllowedNum(c.code), c.allowed) << "code " << c.code;
  Slot(1)->DeactiveCustomer(false);
  EXPECT_EQ(orders->DuplicateIngredientAllowedNum(3), 0) << "an emptied slot needs nothing";
}

TEST_F(OrderTest, CardsLightFromThePoolAndAServeTakesItsIngredientsOut) {
  game->RestartGame();
  Frames(1);
  Give(Slot(0), {5, 6});
  Give(Slot(1), {5, 5});
  // Sounds made while the level started and the orders were set up must not enter the counts
  // below.
  sounds.clear();
  // The pool is matched against each order separately and nothing is reserved: the single 5 lights
  // a card in both slots, but within slot 1, which wants two, it lights just one.
  Pool({5});
  EXPECT_EQ(Lit(Slot(0)), (std::vector<bool>{true, false}));
  EXPECT_EQ(Lit(Slot(1)), (std::vector<bool>{true, false})) << "one cooked 5 lights one card";
  EXPECT_FALSE(orders->hasComplete);
  // There is no Pool call after this: a new order is checked against what is already cooked, so it
  // can be ready the moment it is given.
  Give(Slot(1), {5});
  EXPECT_EQ(Lit(Slot(1)), std::vector<bool>{true});
  EXPECT_TRUE(Shown(Slot(1), "[Serve Btn]"));
  EXPECT_FALSE(Shown(Slot(0), "[Serve Btn]"));
  EXPECT_TRUE(orders->hasComplete);
  EXPECT_EQ(Heard("OrderReadySFX"), 1);
  EXPECT_FALSE(Shown(Slot(1), "[Tutorial Hand]")) << "only on level 1";

  ASSERT_TRUE(TapServe(Slot(1)));
  // The ingredients leave the pool at the tap, while the score and the emptying of the slot wait
  // for the end of the popup.
  EXPECT_TRUE(game->CookedIngredient.empty());
  EXPECT_FALSE(orders->hasComplete);
  EXPECT_EQ(Heard("OrderCompleteSFX"), 1);
  EXPECT_EQ(Heard("PleasedSFX"), 1);
  EXPECT_TRUE(Shown(Slot(1), "[Yellow Base]"));
  EXPECT_TRUE(Shown(Slot(1), "[Animation Score]"));
  EXPECT_EQ(TextOf(Slot(1), "[Animation Score]"), "+$100");
  Frames(35);  // the popup's half second
  EXPECT_EQ(game->Score, 100);
  EXPECT_FALSE(Slot(1)->isActive);
  EXPECT_FALSE(Shown(Slot(1), "[Animation Score]"));
  EXPECT_EQ(Lit(Slot(0)), (std::vector<bool>{false, false})) << "the refresh put slot 0's 5 out";
}

TEST_F(OrderTest, OnlyAnOrderThatIsCompleteAndCoveredByThePoolIsServedAndOnlyOnce) {
  game->RestartGame();
  // An empty slot: both counts of the serve test are 0.
  Slot(0)->DeactiveCustomer(false);
  // With no ingredients wanted and none cleared, comparing the counts alone would call the empty
  // slot complete. The 40 frames outlast the half-second popup, so a wrongly started serve would
  // have scored by the check.
  Slot(0)->IngrdientCleared = 0;
  Slot(0)->CompleteOrderAction();
  Frames(40);
  EXPECT_EQ(game->Score, 0);

  // Two slots lit by the same cooked ingredient: the first serve takes it.
  Give(Slot(0), {4});
  Give(Slot(1), {4});
  Pool({4});
  ASSERT_TRUE(Shown(Slot(0), "[Serve Btn]") && Shown(Slot(1), "[Serve Btn]"));
  Slot(0)->CompleteOrderAction();
  Slot(1)->CompleteOrderAction();
  // The first serve emptied the pool, so the second must be refused although its button was still
  // showing. The refused customer stays, and can be served once another 4 is cooked.
  EXPECT_TRUE(Slot(1)->isActive && !Slot(1)->serving());
  EXPECT_FALSE(Shown(Slot(1), "[Serve Btn]")) << "the slot shows that its card went";

  // A second tap during the popup.
  Frames(10);
  // This tap falls in frame 10 of a popup of about 30, when the slot is still active. It must
  // neither score nor sound again.
  Slot(0)->CompleteOrderAction();
  Frames(30);
  EXPECT_EQ(game->Score, 100) << "one serve, one score";
  EXPECT_EQ(Heard("OrderCompleteSFX"), 1);
}

TEST_F(OrderTest, ANewCustomerComesAfterTheSpawnDelayOnlyWhileTheLevelRuns) {
  // The second pass pauses the level once the slot is free and stays paused until after the
  // longest delay.
  for (bool pauseAcrossTheDelay : {false, true}) {
    SCOPED_TRACE(pauseAcrossTheDelay ? "paused" : "running");
    game->RestartGame();
    Give(Slot(1), {3});
    Pool({3});
    Slot(1)->CompleteOrderAction();
    // The loop stops in the frame that empties the slot, so the spawn delay is measured from
    // there; the limit of 60 keeps a slot that never empties from hanging the test.
    for (int i = 0; i < 60 && Slot(1)->isActive; ++i) Frames(1);  // the popup ends
    ASSERT_FALSE(Slot(1)->isActive);
    if (pauseAcrossTheDelay) game->IsGameRunning = false;
    // The delay is 2 or 4 s, and the test does not know which was drawn. 119 frames stay below the
    // shorter one, and 244 in all exceed the longer, so both checks hold for either draw.
    Frames(119);  // 1.98 s
    EXPECT_FALSE(Slot(1)->isActive);
    Frames(125);  // 4.07 s
    if (pauseAcrossTheDelay) {
      game->IsGameRunning = true;
      // Five seconds are longer than either delay, so a customer who was merely postponed by the
      // pause would have arrived.
      Frames(300);
      EXPECT_FALSE(Slot(1)->isActive) << "the serve's customer is not brought later";
    } else {
      EXPECT_TRUE(Slot(1)->isActive);
      EXPECT_EQ(Slot(1)->MenuIndex, kRecipe);
    }
  }
}

TEST_F(OrderTest, PatienceRunsOnGameTimeFussesOnceAndCostsThePenalty) {
  game->RestartGame();
  NewCustomerViewController* slot = Slot(0);
  Give(slot, {1, 2});
  // The other customer would fuss at the same time and spoil the sound counts.
  Slot(1)->DeactiveCustomer(false);
  sounds.clear();
  const float dt = 0.25f;  // exact steps: the timer reaches 8 s in frame 32
  // 31 steps of 0.25 s make 7.75 s, one step short of the fuss at 8 s, which is 80% of the
  // patience of 10 s.
  Frames(31, dt);
  EXPECT_EQ(Heard("FussySFX"), 0);
  Frames(1, dt);
  EXPECT_EQ(Heard("FussySFX"), 1);
  game->IsGameRunning = false;  // paused
  // These 20 frames are worth 5 s; had they counted, the timer would have gone from 8 s past its
  // end at 10 s.
  Frames(20, dt);
  EXPECT_FLOAT_EQ(slot->CurrentTimer, 8);
  game->IsGameRunning = true;
  // Eight steps add the missing 2 s, so patience ends exactly in the last of them.
  Frames(8, dt);
  auto* meter = Child(slot, "[Meter]")->GetComponent<engine::Image>();
  EXPECT_FLOAT_EQ(meter->fillAmount(), 1);
  EXPECT_TRUE(slot->HasFailed);
  EXPECT_EQ(slot->DefaultTimer, -1);
  EXPECT_EQ(slot->smoke->triggerHistory(), std::vector<std::string>{"explode"});
  EXPECT_TRUE(Shown(slot, "[Negative Score]"));
  EXPECT_EQ(slot->FinalScore, 100) << "the penalty lands after its popup";
  Frames(6, dt);  // 1.5 s
  EXPECT_EQ(Heard("FussySFX"), 1);
  // The price of 100 less the penalty of 34 leaves 66, which is also what the late serve scores
  // below.
  EXPECT_EQ(slot->FinalScore, 66);
  EXPECT_EQ(TextOf(slot, "[Positive Score]"), "$66");
  EXPECT_FALSE(Shown(slot, "[Negative Score]"));
  EXPECT_EQ(log.Count("Set postiive score color here now"), 1u);
  // A late order is still served, angrily, for what is left.
  Pool({1, 2});
  slot->CompleteOrderAction();
  EXPECT_EQ(Heard("AngrySFX"), 1);
  EXPECT_FALSE(Shown(slot, "[Yellow Base]"));
  Frames(35);
  EXPECT_EQ(game->Score, 66);
}

TEST_F(OrderTest, AFailingSoundIsOneWarningAndTheTimerAndTheOrderGoOn) {
  game->RestartGame();
  NewCustomerViewController* slot = Slot(0);
  Give(slot, {1, 2});
  Slot(1)->DeactiveCustomer(false);
  // The recorder from SetUp stays subscribed beside this throwing handler, so Heard still shows
  // that the sound was posted. The event is static: the handler must be removed at the end, and an
  // ASSERT in between would return past that removal.
  const auto broken = SoundManager::SoundEventPosted.Add(
      [](const std::string&) { throw std::runtime_error("the sound system broke"); });
  const engine::LogLevel warning = engine::LogLevel::Warning;
  const float dt = 0.25f;
  Frames(31, dt);
  // Counts are compared with the value just before the step, so warnings logged earlier do not
  // matter.
  size_t warnings = log.Count(warning);
  Frames(1, dt);  // 8 s: the fuss
  EXPECT_EQ(Heard("FussySFX"), 1);
  EXPECT_EQ(log.Count(warning), warnings + 1);
  Frames(8, dt);
  EXPECT_TRUE(slot->HasFailed) << "the timer ran on to its end";
  warnings = log.Count(warning);
  Pool({1, 2});
  EXPECT_TRUE(Shown(slot, "[Serve Btn]")) << "the order is ready though its sound failed";
  EXPECT_EQ(log.Count(warning), warnings + 1);
  SoundManager::SoundEventPosted.Remove(broken);
}

TEST_F(OrderTest, ThePenaltyFollowsTheSettingAndStaysWithItsOwnOrder) {
  struct Case {
    int setting, penalty;
  };
  // A setting of 1 takes the whole price; zero and negative settings mean no penalty instead of a
  // division.
  for (const Case& c : {Case{3, 34}, Case{1, 100}, Case{0, 0}, Case{-5, 0}}) {
    SCOPED_TRACE(c.setting);
    Entry().OverTimePenalty = c.setting;
    game->RestartGame();
    EXPECT_EQ(Slot(0)->PenaltyScore, c.penalty);
    EXPECT_EQ(TextOf(Slot(0), "[Negative Score]"), "-$" + std::to_string(c.penalty));
  }
  // An order whose patience ran out, served before its penalty landed: the next order in the
  // slot keeps its full price.
  Entry().OverTimePenalty = 3;
  (*Entry().Recipes)[0].OverTimeDurationSecond = 0;
  game->RestartGame();
  Frames(1);
  NewCustomerViewController* slot = Slot(0);
  ASSERT_TRUE(slot->HasFailed) << "no patience fails in the first running frame";
  // The order has failed, but its penalty waits for a popup of 1.5 s. Serving now gets in before
  // it, hence the full 100 in the score and not 66.
  Pool({1, 2});
  slot->CompleteOrderAction();
  Frames(35);
  EXPECT_EQ(game->Score, 100);
  (*Entry().Recipes)[0].OverTimeDurationSecond = 45;
  Give(slot, {1, 2});
  // With the 35 frames of the serve this makes 95 since the failure, or 1.58 s, so the old order's
  // penalty would have landed by now. The patience of 45 s keeps the new order from failing on its
  // own.
  Frames(60);
  EXPECT_EQ(slot->FinalScore, 100);
  EXPECT_NE(TextOf(slot, "[Positive Score]"), "$66");
}

TEST_F(OrderTest, AReadyOrderHoldsTheEndBackAndARestartForgetsIt) {
  StartLevel();
  Give(Slot(0), {1});
  Pool({1});
  ASSERT_TRUE(orders->hasComplete);
  // No tiles left would normally end the level; the ready order is the one thing that holds it
  // open.
  game->TotalTile = 0;
  game->MVPCheckEndGame();
  Frames(10);
  EXPECT_EQ(finishes(), 0) << "an order waits to be served";
  Slot(0)->CompleteOrderAction();
  Frames(40);
  EXPECT_EQ(finishes(), 1) << "the serve's own end check ends the level";
  EXPECT_EQ(game->Score, 100);
  EXPECT_TRUE(game->GoalCleared);

  // Winning moved the player on to the next level, so the number is put back before the second
  // half.
  client->CurrentLevel = kCustomerLevel;
  StartLevel();
  Give(Slot(0), {2});
  Pool({2});
  ASSERT_TRUE(orders->hasComplete);
  game->RestartGame();
  EXPECT_FALSE(orders->hasComplete);
}

TEST_F(OrderTest, TwoServesInsideOneScorePopupEndTheLevelOnceAfterBoth) {
  // Each serve brings 100, so the goal is reached only if both scores land before the level ends.
  Entry().Goal = 200;
  StartLevel();
  Give(Slot(0), {1});
  Give(Slot(1), {2});
  Pool({1, 2});
  game->TotalTile = 0;
  std::vector<bool> endedAtScore;
  game->SetScoreEvent.Add([&](int32_t) { endedAtScore.push_back(game->levelEnded()); });
  EXPECT_TRUE(TapServe(Slot(0)));
  // The second serve starts 5 frames into the first one's popup. The first popup therefore ends
  // while the second is still running, and its end check must wait.
  Frames(5);
  EXPECT_TRUE(TapServe(Slot(1)));
  Frames(80);
  EXPECT_EQ(finishes(), 1);
  EXPECT_EQ(game->Score, 200);
  EXPECT_EQ(endedAtScore, (std::vector<bool>{false, false})) << "no score after the end";
  EXPECT_TRUE(game->GoalCleared);
  EXPECT_EQ(client->CurrentLevel, kCustomerLevel + 1);
}

// A cooked ingredient that comes during a serve's popup finds the other customer's cards still
// lit by what the serve took. The serve's refresh sees that order incomplete again; its ready
// mark must go too, or the level, with no tile left and nothing to serve, would never end.
TEST_F(OrderTest, TheServesRefreshDropsAReadyMarkThatNoOrderBacks) {
  StartLevel();
  Give(Slot(0), {1, 3});
  Give(Slot(1), {1, 3});
  Pool({1, 3});
  ASSERT_TRUE(Shown(Slot(0), "[Serve Btn]") && Shown(Slot(1), "[Serve Btn]"));
  game->TotalTile = 0;
  EXPECT_TRUE(TapServe(Slot(0)));
  Frames(5);
  // The serve has emptied the pool, so this 1 is all it holds: enough for the first card of slot 1
  // but not for its 3.
  game->DeliverCooked(1);
  Frames(80);
  EXPECT_EQ(Lit(Slot(1)), (std::vector<bool>{true, false}));
  EXPECT_FALSE(Shown(Slot(1), "[Serve Btn]"));
  EXPECT_FALSE(orders->hasComplete);
  EXPECT_EQ(finishes(), 1) << "no tile and nothing to serve: the level ends";
}

TEST_F(OrderTest, ACookedIngredientGoesToTheCustomersWhoNeedItElseToTheTrash) {
  game->RestartGame();
  engine::Transform* table = GameObject::Find("OrderTable")->transform();
  engine::Transform* trash = GameObject::Find("[TrashCan]")->transform();
  struct Case {
    const char* what;
    std::vector<int32_t> first, second, pool;
    int flying;  // to the customers; 0: to the trash
    std::vector<int32_t> poolAfter;
  };
  // A delivery is wanted while the pool holds fewer than the largest need of one customer. Needed
  // twice with one cooked, another 3 flies and the pool becomes {3, 3}. Wanted by two customers, a
  // copy flies to both, yet the pool gains a single 3. Needed once with one already cooked, it
  // goes to the trash.
  for (const Case& c : {
           Case{"nobody needs it", {1, 2}, {1, 2}, {}, 0, {}},
           Case{"one needs it twice, one is cooked", {3, 3}, {1}, {3}, 1, {3, 3}},
           Case{"two need it", {3}, {3, 1}, {}, 2, {3}},
           Case{"the pool holds what is needed", {3}, {3}, {3}, 0, {3}},
       }) {
    SCOPED_TRACE(c.what);
    lane->InstantiateStove(7);
    // A tile count far above 0 keeps the level from ending during the case.
    game->TotalTile = 99;
    game->CookedIngredient = c.pool;
    Give(Slot(0), c.first);
    Give(Slot(1), c.second);
    const int tableBefore = table->childCount();
    // Three of the same code cook one ingredient.
    for (int i = 0; i < 3; ++i) lane->ActivateStove(3);
    // The loop stops as soon as something lands under the table or the trash can, to catch it in
    // flight. The trash can has one child of its own, hence the comparison with 1 here and the
    // subtraction below.
    for (int i = 0; i < 120 && table->childCount() == tableBefore && trash->childCount() == 1; ++i)
      Frames(1);
    EXPECT_EQ(table->childCount() - tableBefore, c.flying);
    EXPECT_EQ(trash->childCount() - 1, c.flying == 0 ? 1 : 0);
    // The lane is busy only during a flight to customers; a flight to the trash does not hold it
    // up.
    EXPECT_EQ(lane->AnimDone, c.flying == 0);
    Frames(60);
    EXPECT_TRUE(lane->AnimDone);
    EXPECT_EQ(game->CookedIngredient, c.poolAfter);
    EXPECT_EQ(table->childCount(), tableBefore) << "the cooked ingredients are gone";
    EXPECT_EQ(trash->childCount(), 1);
  }
}

TEST_F(OrderTest, ARestartDropsTheOldLevelsServesAndDeliveries) {
  struct Case {
    const char* what;
    bool serve;
  };
  for (const Case& c : {Case{"a serve's popup", true}, Case{"a delivery in flight", false}}) {
    SCOPED_TRACE(c.what);
    game->RestartGame();
    game->TotalTile = 99;
    if (c.serve) {
      Give(Slot(0), {1});
      Pool({1});
      Slot(0)->CompleteOrderAction();
    } else {
      Give(Slot(0), {2});
      for (int i = 0; i < 3; ++i) lane->ActivateStove(2);
      // AnimDone turns false when the delivery takes off; the assertion below makes sure that the
      // restart really meets one in flight.
      for (int i = 0; i < 120 && lane->AnimDone; ++i) Frames(1);
      ASSERT_FALSE(lane->AnimDone);
    }
    Frames(5);
    game->RestartGame();
    // 400 frames are 6.67 s, long enough for the old popup or delivery to have ended, yet short of
    // the new customers' patience of 10 s.
    Frames(400);
    EXPECT_EQ(game->Score, 0);
    EXPECT_TRUE(game->CookedIngredient.empty());
    EXPECT_TRUE(lane->AnimDone);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_TRUE(Slot(i)->isActive) << "slot " << i;
      EXPECT_EQ(Slot(i)->IngredientList, (std::vector<int32_t>{1, 2}));
    }
  }
}

TEST_F(OrderTest, TheFirstCompleteOrderOfLevelOneShowsTheTutorialHand) {
  // Level 1 borrows the recipes of level 3, so the pool of 1 and 2 completes its single customer's
  // order.
  Entry(1).Recipes = Entry().Recipes;
  Entry(1).MaxCustomer = 1;
  client->CurrentLevel = 1;
  game->RestartGame();
  EXPECT_FALSE(Shown(Slot(0), "[Tutorial Hand]"));
  Pool({1, 2});
  EXPECT_TRUE(Shown(Slot(0), "[Tutorial Hand]"));
}

// The level played as a player would: tiles tapped on the screen, cooked ingredients served
// to the customers by tapping their serve buttons, until the tiles are gone.
TEST_F(OrderTest, ALevelIsWonByServingItsCustomers) {
  StartLevel();
  int served = 0;
  // The limit on rounds ends the test with failed checks, not a hang, if the level never finishes.
  for (int round = 0; round < 20 && !game->levelEnded(); ++round) {
    Play([](const auto&) { return 0; });
    for (size_t i = 0; i < orders->tableOrders.size(); ++i) {
      if (!Shown(Slot(i), "[Serve Btn]")) continue;
      EXPECT_TRUE(TapServe(Slot(i)));
      ++served;
      // Waits out the score popup before the next slot is looked at.
      Frames(40);
    }
  }
  // Six tiles at three to an ingredient give one 1 and one 2, which is one order of recipe 31; the
  // second customer goes without.
  EXPECT_EQ(served, 1) << "one of each ingredient was cooked";
  EXPECT_EQ(finishes(), 1);
  EXPECT_EQ(game->Score, 100);
  EXPECT_TRUE(game->GoalCleared);
  EXPECT_EQ(client->CurrentLevel, kCustomerLevel + 1);
  EXPECT_EQ(Sent("LAST_COMPLETED_LEVEL_3"), 1);
}

}  // namespace
