/*
 * Checks how level tables are read from JSON text, looked up by level number and written back.
 * Most tests parse a small table held in the test itself and compare single fields, so they need
 * neither a scene nor a file. Between them they fix three answers to odd input: absent keys take
 * defaults, malformed text or wrong types throw an error that names the place, and oversized
 * numbers are cut with a warning.
 */
#include "game/level/level_design.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "tests/support/engine_fixture.h"

namespace {
using namespace Porrel;

class LevelDesignTest : public porrel::testing::EngineTest {};

// Level 2 is left out and level 3 comes twice, for the lookup tests. Recipe 11 has no patience key
// and recipe 12 has one, so the default can be told from a value that was read.
constexpr const char* kTable = R"({"LevelDesignObjects": [
  {"Level": 1, "Goal": 100, "GridSize": 8, "Pattern": 2, "ReserveStackAmt": 1,
   "OverTimePenalty": 4, "CustomerSpawnDurationSecond": [7], "MaxCustomer": 2,
   "IngredientsSet": [{"Type": 3, "Sets": 2}, {"Type": 5, "Sets": 1}],
   "Recipes": [{"id": 11, "Probability": 2, "Score": 30, "Ingredients": [3, 3, 5]},
               {"id": 12, "Probability": 1, "Score": 50, "Ingredients": [5],
                "OverTimeDurationSecond": 20}],
   "Unknown": "ignored"},
  {"Level": 3, "Goal": 300},
  {"Level": 3, "Goal": 999}
]})";

TEST_F(LevelDesignTest, ReadsEveryKeyAndKeepsTheDefaultsOfMissingOnes) {
  const LevelDesign table = LevelDesign::FromJson(kTable);
  ASSERT_EQ(table.size(), 3u);
  const LevelDesignObject& first = table.GetLevelDesign(1);
  EXPECT_EQ(first.Goal, 100);
  EXPECT_EQ(first.GridSize, 8);
  EXPECT_EQ(first.Pattern, 2);
  EXPECT_EQ(first.MaxCustomer, 2);
  ASSERT_TRUE(first.IngredientsSet);
  EXPECT_EQ((*first.IngredientsSet)[1].Type, 5);
  EXPECT_EQ(first.GetRecipeScore(12), 50);
  EXPECT_EQ(first.GetRecipeDuration(11), 45) << "a recipe without the key waits 45 s";
  EXPECT_EQ(first.GetRecipeDuration(99), 0) << "an unknown id gives 0";
  EXPECT_EQ(first.GetRecipeScore(99), 0);
  // The list holds one value, so the random draw can give nothing but 7.
  EXPECT_EQ(first.GetRandomSpawnDuration(), 7);

  const LevelDesignObject& bare = table.GetLevelDesign(3);
  EXPECT_EQ(bare.Goal, 300) << "the earlier of two equal levels wins";
  EXPECT_EQ(bare.MaxCustomer, 3);
  EXPECT_TRUE(bare.CustomerSpawnDurationSecond.empty());
  EXPECT_FALSE(bare.Recipes);
  EXPECT_THROW(bare.GetRandomSpawnDuration(), std::out_of_range);
}

TEST_F(LevelDesignTest, AbsentLevelsFallBackToTheFirstEntry) {
  const LevelDesign table = LevelDesign::FromJson(kTable);
  // None of these numbers is in the table, whether below, between or above its levels 1 and 3, so
  // each gives the goal of the first entry, 100.
  for (int level : {0, 2, 4, 1000}) EXPECT_EQ(table.GetLevelGoal(level), 100) << level;
  const LevelDesign none = LevelDesign::FromJson(R"({"Other": 1})");
  // Without its key the list stays unset, which leaves no first entry to fall back to, so a lookup
  // throws instead of giving a default level.
  EXPECT_FALSE(none.Levels);
  EXPECT_THROW(none.GetLevelDesign(1), LevelTableError);
  EXPECT_THROW(LevelDesign().GetLevelGoal(1), LevelTableError);
}

TEST_F(LevelDesignTest, BadTextFailsTheWholeTableNamingThePlace) {
  struct Case {
    const char* text;
    const char* place;
  };
  // Places count list entries from 0, but lines and columns from 1: in the second text the key
  // takes columns 1 to 20, then come the colon, a space and the bracket, and the stray comma is
  // column 24. 4294967296 is 2 to the power 32, too large for a 32-bit field.
  const Case cases[] = {
      {"{\"LevelDesignObjects\": [", "not valid JSON"},
      {"{\n\"LevelDesignObjects\": [,", "at line 2, column 24"},
      {R"({"LevelDesignObjects": [{"Goal": 1e400}]})", "number overflow parsing '1e400'"},
      {"{\"LevelDesignObjects\": [\"\xff\"]}", "invalid string"},
      {"", "not valid JSON"},
      {"[]", "root"},
      {R"({"LevelDesignObjects": {}})", "root.LevelDesignObjects"},
      {R"({"LevelDesignObjects": [{"Goal": "100"}]})", "LevelDesignObjects[0].Goal"},
      {R"({"LevelDesignObjects": [{"Goal": 1.5}]})", "LevelDesignObjects[0].Goal"},
      {R"({"LevelDesignObjects": [{"Goal": 4294967296}]})", "32-bit"},
      {R"({"LevelDesignObjects": [{"Level": 1}, {"Recipes": [{"Ingredients": [1, "x"]}]}]})",
       "LevelDesignObjects[1].Recipes[0].Ingredients[1]"},
      {R"({"LevelDesignObjects": [{"IngredientsSet": [7]}]})", "IngredientsSet[0]"},
  };
  for (const Case& c : cases) {
    try {
      LevelDesign::FromJson(c.text);
      // Reached when the text was accepted; the loop then goes on, so one run reports all the bad
      // cases.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const LevelTableError& e) {
      EXPECT_NE(std::string(e.what()).find(c.place), std::string::npos) << e.what();
    }
  }
}

TEST_F(LevelDesignTest, OversizedLevelsAreCutWithAWarning) {
  engine::LogCapture log;
  const LevelDesign table = LevelDesign::FromJson(R"({"LevelDesignObjects": [
    {"Level": 1, "GridSize": 100000, "MaxCustomer": 2000000000, "ReserveStackAmt": -5,
     "IngredientsSet": [{"Type": 1, "Sets": 300}, {"Type": 2, "Sets": 2147483647},
                        {"Type": 3, "Sets": -1}]}]})");
  const LevelDesignObject& l = table.GetLevelDesign(1);
  EXPECT_EQ(l.GridSize, LevelTableLimits::kMaxGridSize);
  EXPECT_EQ(l.MaxCustomer, LevelTableLimits::kMaxCustomers);
  EXPECT_EQ(l.ReserveStackAmt, 0);
  int64_t tiles = 0;
  // Widened before the product is added up, so that a count left uncut, such as 2147483647, would
  // show as too many tiles instead of overflowing.
  for (auto& s : *l.IngredientsSet) tiles += 3 * int64_t{s.Sets};
  EXPECT_LE(tiles, LevelTableLimits::kMaxTiles);
  EXPECT_EQ((*l.IngredientsSet)[0].Sets, 300);
  // Sets are granted in list order: the first keeps its 300, or 900 tiles, and the second gets the
  // 33 sets, or 99 tiles, that still fit.
  EXPECT_EQ((*l.IngredientsSet)[1].Sets, 33);
  // One warning for each value changed: the grid size, the customers, the reserve stacks and the
  // last two set counts.
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 5u);
}

TEST_F(LevelDesignTest, SpawnDurationIsDrawnByTheEngineGenerator) {
  struct Fixed : engine::RandomGenerator {
    // Gives the highest integer allowed under an exclusive upper bound: with three durations that
    // is index 2, the value 6.
    int Range(int, int max) override { return max - 1; }
    float Range(float min, float) override { return min; }
    float value() override { return 0; }
  };
  engine::Random::SetGenerator(std::make_shared<Fixed>());
  LevelDesignObject l;
  l.CustomerSpawnDurationSecond = {4, 5, 6};
  EXPECT_EQ(l.GetRandomSpawnDuration(), 6);
}

TEST_F(LevelDesignTest, AnEntryWritesBackInDeclarationOrderOnOneLine) {
  const LevelDesign table = LevelDesign::FromJson(
      R"({"LevelDesignObjects": [{"Goal": 5, "Level": 2, "Recipes": [{"Score": 1, "id": 4}]}]})");
  // The input names Goal before Level and Score before id, so the output order cannot come from
  // the text. Unset lists are written as null, while the spawn durations, a plain list, become an
  // empty array.
  EXPECT_EQ(table.GetLevelDesign(2).ToJson(),
            R"({"Level":2,"Goal":5,"IngredientsSet":null,"Recipes":[{"id":4,"Probability":0,)"
            R"("Score":1,"Ingredients":null,"OverTimeDurationSecond":45}],"GridSize":0,)"
            R"("OverTimePenalty":0,"ReserveStackAmt":0,"Pattern":0,)"
            R"("CustomerSpawnDurationSecond":[],"MaxCustomer":3})");
}

}  // namespace
