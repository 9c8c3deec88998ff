#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/serial/type_info.h"

namespace Porrel {

// A level table that cannot be read, or a lookup that the table cannot answer.
class LevelTableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct IngredientsSet {
  int32_t Type = 0;
  int32_t Sets = 0;

  static void Describe(engine::serial::TypeBuilder<IngredientsSet>& d) {
    d.Name("Porrel.IngredientsSet")
        .Field("Type", &IngredientsSet::Type)
        .Field("Sets", &IngredientsSet::Sets);
  }
};

struct Recipe {
  int32_t Id = 0;
  int32_t Probability = 0;
  int32_t Score = 0;
  std::optional<std::vector<int32_t>> Ingredients;
  int32_t OverTimeDurationSecond = 45;

  static void Describe(engine::serial::TypeBuilder<Recipe>& d) {
    d.Name("Porrel.Recipe")
        .Field("id", &Recipe::Id)
        .Field("Probability", &Recipe::Probability)
        .Field("Score", &Recipe::Score)
        .Field("Ingredients", &Recipe::Ingredients)
        .Field("OverTimeDurationSecond", &Recipe::OverTimeDurationSecond);
  }
};

struct LevelDesignObject {
  int32_t Level = 0;
  int32_t Goal = 0;
  std::optional<std::vector<Porrel::IngredientsSet>> IngredientsSet;
  std::optional<std::vector<Recipe>> Recipes;
  int32_t GridSize = 0;
  int32_t OverTimePenalty = 0;
  int32_t ReserveStackAmt = 0;
  int32_t Pattern = 0;
  std::vector<int32_t> CustomerSpawnDurationSecond;
  int32_t MaxCustomer = 3;

  // 0 when no recipe has the id.
  int32_t GetRecipeScore(int32_t id) const;
  int32_t GetRecipeDuration(int32_t id) const;
  // A delay drawn uniformly by the engine's generator; throws on an empty list.
  int32_t GetRandomSpawnDuration() const;
  // The entry as one line of JSON, keys in declaration order.
  std::string ToJson() const;

  static void Describe(engine::serial::TypeBuilder<LevelDesignObject>& d) {
    using L = LevelDesignObject;
    d.Name("Porrel.LevelDesignObject")
        .Field("Level", &L::Level)
        .Field("Goal", &L::Goal)
        .Field("IngredientsSet", &L::IngredientsSet)
        .Field("Recipes", &L::Recipes)
        .Field("GridSize", &L::GridSize)
        .Field("OverTimePenalty", &L::OverTimePenalty)
        .Field("ReserveStackAmt", &L::ReserveStackAmt)
        .Field("Pattern", &L::Pattern)
        .Field("CustomerSpawnDurationSecond", &L::CustomerSpawnDurationSecond)
        .Field("MaxCustomer", &L::MaxCustomer);
  }
};

// Bounds that keep a designer's typo from asking the board or the orders for absurd sizes.
struct LevelTableLimits {
  static constexpr int32_t kMaxTiles = 999;
  static constexpr int32_t kMaxGridSize = 64;
  static constexpr int32_t kMaxCustomers = 8;
  static constexpr int32_t kMaxReserveStacks = 16;
};

class LevelDesign {
 public:
  std::optional<std::vector<LevelDesignObject>> Levels;

  // Reads the table strictly: text that is not JSON, or a value of the wrong type, throws
  // LevelTableError naming the place. Sizes beyond LevelTableLimits are cut with a warning.
  static LevelDesign FromJson(std::string_view text);

  // The entry of that level, or the first entry when none matches; throws on an empty table.
  const LevelDesignObject& GetLevelDesign(int32_t level) const;
  int32_t GetLevelGoal(int32_t level) const;
  size_t size() const { return Levels ? Levels->size() : 0; }

  static void Describe(engine::serial::TypeBuilder<LevelDesign>& d) {
    d.Name("Porrel.LevelDesign").Field("LevelDesignObjects", &LevelDesign::Levels);
  }
};

}  // namespace Porrel
