// The sample content's level table: every level lays its board out cleanly, and every level
// can be won by a player who taps what shows on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/content/assets.h"
#include "engine/content/content.h"
#include "engine/core/log.h"
#include "game/board/board_controller.h"
#include "game/orders/order_controller.h"
#include "tests/game/controller/game_test.h"
#include "ui_toolkit/sprites/sprite_library.h"

namespace {
using Porrel::Card;
using Porrel::LevelDesignObject;

constexpr int kSampleLevels = 12;

class SampleLevelsTest : public porrel::testing::GameTest {
 protected:
  void SetUp() override {
    scene.levels = porrel::testing::SourceDir() / "content/base/levels/levels.json";
    GameTest::SetUp();
  }
  const std::vector<LevelDesignObject>& Levels() const { return *client->LevelConfig.Levels; }
  // Warnings and errors but those of the analytics, which have no server to go to here.
  size_t Faults() const {
    size_t n = 0;
    for (const engine::LogEntry& entry : log.entries())
      n += entry.level != engine::LogLevel::Info &&
           entry.message.find("HTTP client is not started") == std::string::npos;
    return n;
  }

  // Serves every order that is ready, by its button.
  int ServeReady() {
    int served = 0;
    for (const auto& slot : game->orderController()->tableOrders) {
      if (!slot || !Shown(slot.get(), "[Serve Btn]")) continue;
      EXPECT_TRUE(TapServe(slot.get()));
      ++served;
      Frames(40);
    }
    return served;
  }
  // A careful player: serves what is ready, then taps the tile that brings a triple nearest;
  // among the rest, one that a customer waits for, and then one of which most show.
  int Pick(const std::vector<Card*>& tiles) {
    ServeReady();
    const std::vector<int32_t> pans = lane->PanCodes();
    const std::vector<int32_t>& pool = game->CookedIngredient;
    std::multiset<int32_t> shown;
    for (const Card* tile : tiles) shown.insert(tile->GetIngriedentIndex());
    int best = 0, bestScore = -1;
    for (size_t i = 0; i < tiles.size(); ++i) {
      const int32_t code = tiles[i]->GetIngriedentIndex();
      const bool wanted = game->orderController()->DuplicateIngredientAllowedNum(code) >
                          std::count(pool.begin(), pool.end(), code);
      const int score = 1000 * static_cast<int>(std::count(pans.begin(), pans.end(), code)) +
                        100 * wanted +
                        10 * static_cast<int>(std::min<size_t>(shown.count(code), 3));
      if (score > bestScore) {
        best = static_cast<int>(i);
        bestScore = score;
      }
    }
    return best;
  }
};

TEST_F(SampleLevelsTest, TheTableCoversEveryPatternWithRisingGoals) {
  ASSERT_EQ(Levels().size(), static_cast<size_t>(kSampleLevels));
  std::set<int32_t> patterns;
  int withStacks = 0;
  for (size_t i = 0; i < Levels().size(); ++i) {
    const LevelDesignObject& level = Levels()[i];
    SCOPED_TRACE(level.Level);
    EXPECT_EQ(level.Level, static_cast<int32_t>(i + 1)) << "numbered from 1 without gaps";
    if (i > 0) {
      EXPECT_GT(level.Goal, Levels()[i - 1].Goal);
    }
    patterns.insert(level.Pattern);
    withStacks += level.ReserveStackAmt > 0;
    EXPECT_FALSE(level.CustomerSpawnDurationSecond.empty());
    ASSERT_TRUE(level.Recipes && !level.Recipes->empty());
    for (const Porrel::Recipe& recipe : *level.Recipes) {
      EXPECT_GT(recipe.Probability, 0);
      EXPECT_LE(recipe.Ingredients->size(), 4u) << "a customer shows four cards";
      for (int32_t code : *recipe.Ingredients) {
        const bool onBoard = std::any_of(level.IngredientsSet->begin(), level.IngredientsSet->end(),
                                         [&](const auto& set) { return set.Type == code; });
        EXPECT_TRUE(onBoard) << "recipe " << recipe.Id << " needs " << code;
      }
    }
  }
  EXPECT_EQ(patterns, (std::set<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_GE(withStacks, kSampleLevels / 2);
}

// Every ingredient and dish of the table, every cat, mood, power-up and screen picture has its
// picture in its sprite library, and the picture loads.
TEST_F(SampleLevelsTest, EveryIngredientDishCustomerAndPowerUpHasItsPicture) {
  std::set<std::string> ingredients, dishes;
  for (const LevelDesignObject& level : Levels()) {
    for (const auto& set : *level.IngredientsSet) ingredients.insert(std::to_string(set.Type));
    for (const Porrel::Recipe& recipe : *level.Recipes) dishes.insert(std::to_string(recipe.Id));
  }
  struct Case {
    const char* library;
    std::set<std::string> sprites;
  };
  const std::vector<Case> cases = {
      {"Ingredients Library", ingredients},
      {"Menu Library", dishes},
      {"Cat Sprites Library", {"1", "2", "3", "4", "5"}},
      {"Emoji Library", {"Neutral", "Happy", "Angry"}},
      {"PowerUps Library", {"Undo", "Shuffle", "Reserve"}},
      {"Screens Library",
       {"Background", "Counter", "Logo", "Gear", "Trash", "Hand", "Chat", "Mail", "Trophy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    auto library = engine::Content::LoadAssetAsync<UIToolKit::SpriteLibrary>(c.library);
    library.WaitForCompletion();
    ASSERT_EQ(library.Status(), engine::AsyncOperationStatus::Succeeded);
    EXPECT_EQ(library.Result()->GetSpriteCount(), static_cast<int>(c.sprites.size()))
        << "no picture that nothing shows";
    for (const std::string& name : c.sprites) {
      const engine::AssetReference& reference = library.Result()->GetSpriteReference(name);
      ASSERT_TRUE(reference.RuntimeKeyIsValid()) << name;
      auto sprite = engine::Content::LoadAssetAsync<engine::Sprite>(reference);
      sprite.WaitForCompletion();
      ASSERT_EQ(sprite.Status(), engine::AsyncOperationStatus::Succeeded) << name;
      EXPECT_GE(sprite.Result()->size().x, 32.0f) << name;
      engine::Content::Release(sprite);
    }
    engine::Content::Release(library);
  }
}

// Every level: all its tiles made and placed on the board, its customers seated, and not one
// warning or error on the way (a missing sprite or template would be one).
TEST_F(SampleLevelsTest, EveryLevelLaysItsBoardOut) {
  for (const LevelDesignObject& level : Levels()) {
    SCOPED_TRACE(level.Level);
    log.Clear();
    client->CurrentLevel = level.Level;
    StartLevel();
    Porrel::BoardController* board = game->boardController();
    for (int i = 0; i < 600 && board->PlacedCard < static_cast<int32_t>(board->CardList.size());
         ++i)
      Frames(1);
    int tiles = 0;
    for (const auto& set : *level.IngredientsSet) tiles += 3 * set.Sets;
    ASSERT_EQ(static_cast<int>(board->CardList.size()), tiles);
    EXPECT_EQ(board->PlacedCard, tiles);
    for (const auto& card : board->CardList) {
      EXPECT_TRUE(card->gameObject()->activeInHierarchy());
      EXPECT_NE(card->transform()->position().x, -999.0f) << "placed";
    }
    EXPECT_FALSE(Uncovered().empty());
    EXPECT_EQ(static_cast<int>(game->orderController()->tableOrders.size()), level.MaxCustomer);
    Frames(10);
    EXPECT_EQ(Faults(), 0u);
  }
}

class SampleLevelPlayTest : public SampleLevelsTest, public ::testing::WithParamInterface<int> {};

// Tiles tapped where they show, orders served by their buttons, until the level is over: the
// goal is reached and the stored level moves on.
TEST_P(SampleLevelPlayTest, IsWonByTaps) {
  const int number = GetParam();
  client->CurrentLevel = number;
  StartLevel();
  for (int round = 0; round < 10 && !game->levelEnded(); ++round) {
    Play([this](const std::vector<Card*>& tiles) { return Pick(tiles); });
    ServeReady();
    Frames(30);
  }
  EXPECT_TRUE(game->levelEnded());
  EXPECT_EQ(finishes(), 1);
  EXPECT_EQ(game->TotalTile, 0) << "the board was cleared";
  EXPECT_TRUE(game->GoalCleared) << "score " << game->Score << " of "
                                 << Levels()[static_cast<size_t>(number - 1)].Goal;
  EXPECT_EQ(client->CurrentLevel, std::min(number + 1, kSampleLevels)) << "the last one stays";
  EXPECT_EQ(Faults(), 0u);
}

INSTANTIATE_TEST_SUITE_P(SampleLevels, SampleLevelPlayTest, ::testing::Range(1, kSampleLevels + 1));

}  // namespace
