#include "game/level/level_design.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/json_text_file.h"
#include "engine/core/log.h"
#include "engine/core/random.h"

namespace Porrel {
namespace {
using Json = nlohmann::json;

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw LevelTableError("level table: " + where + ": " + what);
}

const char* TypeName(const Json& j) { return j.type_name(); }

int32_t AsInt(const Json& v, const std::string& where) {
  if (!v.is_number_integer()) Fail(where, std::string("expected an integer, found ") + TypeName(v));
  const bool fits = v.is_number_unsigned()
                        ? v.get<uint64_t>() <= uint64_t{std::numeric_limits<int32_t>::max()}
                        : v.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                              v.get<int64_t>() <= std::numeric_limits<int32_t>::max();
  if (!fits) Fail(where, "out of the 32-bit range");
  return v.get<int32_t>();
}

int32_t ReadInt(const Json& obj, const char* key, int32_t fallback, const std::string& where) {
  auto it = obj.find(key);
  return it == obj.end() ? fallback : AsInt(*it, where + "." + key);
}

const Json* ReadArray(const Json& obj, const char* key, const std::string& where) {
  auto it = obj.find(key);
  if (it == obj.end()) return nullptr;
  if (!it->is_array())
    Fail(where + "." + key, std::string("expected an array, found ") + TypeName(*it));
  return &*it;
}

void RequireObject(const Json& j, const std::string& where) {
  if (!j.is_object()) Fail(where, std::string("expected an object, found ") + TypeName(j));
}

std::vector<int32_t> ReadIntList(const Json& arr, const std::string& where) {
  std::vector<int32_t> out;
  for (size_t i = 0; i < arr.size(); ++i)
    out.push_back(AsInt(arr[i], where + "[" + std::to_string(i) + "]"));
  return out;
}

Recipe ReadRecipe(const Json& j, const std::string& where) {
  RequireObject(j, where);
  Recipe r;
  r.Id = ReadInt(j, "id", r.Id, where);
  r.Probability = ReadInt(j, "Probability", r.Probability, where);
  r.Score = ReadInt(j, "Score", r.Score, where);
  if (const Json* list = ReadArray(j, "Ingredients", where))
    r.Ingredients = ReadIntList(*list, where + ".Ingredients");
  r.OverTimeDurationSecond = ReadInt(j, "OverTimeDurationSecond", r.OverTimeDurationSecond, where);
  return r;
}

int32_t Capped(int32_t value, int32_t max, const char* what, int32_t level) {
  const int32_t clamped = std::clamp(value, 0, max);
  if (clamped != value)
    engine::Log::Warning("Level " + std::to_string(level) + ": " + what + " " +
                         std::to_string(value) + " is cut to " + std::to_string(clamped));
  return clamped;
}

LevelDesignObject ReadLevel(const Json& j, const std::string& where) {
  RequireObject(j, where);
  LevelDesignObject l;
  l.Level = ReadInt(j, "Level", l.Level, where);
  l.Goal = ReadInt(j, "Goal", l.Goal, where);
  if (const Json* sets = ReadArray(j, "IngredientsSet", where)) {
    l.IngredientsSet.emplace();
    for (size_t i = 0; i < sets->size(); ++i) {
      const std::string at = where + ".IngredientsSet[" + std::to_string(i) + "]";
      RequireObject((*sets)[i], at);
      IngredientsSet s;
      s.Type = ReadInt((*sets)[i], "Type", s.Type, at);
      s.Sets = ReadInt((*sets)[i], "Sets", s.Sets, at);
      l.IngredientsSet->push_back(s);
    }
  }
  if (const Json* recipes = ReadArray(j, "Recipes", where)) {
    l.Recipes.emplace();
    for (size_t i = 0; i < recipes->size(); ++i)
      l.Recipes->push_back(
          ReadRecipe((*recipes)[i], where + ".Recipes[" + std::to_string(i) + "]"));
  }
  l.GridSize = ReadInt(j, "GridSize", l.GridSize, where);
  l.OverTimePenalty = ReadInt(j, "OverTimePenalty", l.OverTimePenalty, where);
  l.ReserveStackAmt = ReadInt(j, "ReserveStackAmt", l.ReserveStackAmt, where);
  l.Pattern = ReadInt(j, "Pattern", l.Pattern, where);
  if (const Json* spawn = ReadArray(j, "CustomerSpawnDurationSecond", where))
    l.CustomerSpawnDurationSecond = ReadIntList(*spawn, where + ".CustomerSpawnDurationSecond");
  l.MaxCustomer = ReadInt(j, "MaxCustomer", l.MaxCustomer, where);
  return l;
}

void ApplyLimits(LevelDesignObject& l) {
  l.GridSize = Capped(l.GridSize, LevelTableLimits::kMaxGridSize, "GridSize", l.Level);
  l.MaxCustomer = Capped(l.MaxCustomer, LevelTableLimits::kMaxCustomers, "MaxCustomer", l.Level);
  l.ReserveStackAmt =
      Capped(l.ReserveStackAmt, LevelTableLimits::kMaxReserveStacks, "ReserveStackAmt", l.Level);
  if (!l.IngredientsSet) return;
  // The tile total is 3 x the sum of Sets, counted in 64 bits; later sets give way first.
  int64_t tilesLeft = LevelTableLimits::kMaxTiles;
  for (auto& s : *l.IngredientsSet) {
    const int64_t allowed = std::max<int64_t>(0, tilesLeft / 3);
    const int32_t sets = static_cast<int32_t>(std::clamp<int64_t>(s.Sets, 0, allowed));
    if (sets != s.Sets)
      engine::Log::Warning("Level " + std::to_string(l.Level) + ": Sets " + std::to_string(s.Sets) +
                           " of ingredient " + std::to_string(s.Type) + " is cut to " +
                           std::to_string(sets) + " (at most " +
                           std::to_string(LevelTableLimits::kMaxTiles) + " tiles)");
    s.Sets = sets;
    tilesLeft -= 3 * static_cast<int64_t>(sets);
  }
}
}  // namespace

int32_t LevelDesignObject::GetRecipeScore(int32_t id) const {
  if (Recipes)
    for (const auto& r : *Recipes)
      if (r.Id == id) return r.Score;
  return 0;
}

int32_t LevelDesignObject::GetRecipeDuration(int32_t id) const {
  if (Recipes)
    for (const auto& r : *Recipes)
      if (r.Id == id) return r.OverTimeDurationSecond;
  return 0;
}

int32_t LevelDesignObject::GetRandomSpawnDuration() const {
  if (CustomerSpawnDurationSecond.empty())
    throw std::out_of_range("level " + std::to_string(Level) + " has no customer spawn durations");
  const int index = engine::Random::Range(0, static_cast<int>(CustomerSpawnDurationSecond.size()));
  return CustomerSpawnDurationSecond[static_cast<size_t>(index)];
}

std::string LevelDesignObject::ToJson() const {
  nlohmann::ordered_json j;
  j["Level"] = Level;
  j["Goal"] = Goal;
  if (IngredientsSet) {
    j["IngredientsSet"] = nlohmann::ordered_json::array();
    for (const auto& s : *IngredientsSet)
      j["IngredientsSet"].push_back({{"Type", s.Type}, {"Sets", s.Sets}});
  } else {
    j["IngredientsSet"] = nullptr;
  }
  if (Recipes) {
    j["Recipes"] = nlohmann::ordered_json::array();
    for (const auto& r : *Recipes) {
      nlohmann::ordered_json rj;
      rj["id"] = r.Id;
      rj["Probability"] = r.Probability;
      rj["Score"] = r.Score;
      rj["Ingredients"] = r.Ingredients ? nlohmann::ordered_json(*r.Ingredients) : nullptr;
      rj["OverTimeDurationSecond"] = r.OverTimeDurationSecond;
      j["Recipes"].push_back(rj);
    }
  } else {
    j["Recipes"] = nullptr;
  }
  j["GridSize"] = GridSize;
  j["OverTimePenalty"] = OverTimePenalty;
  j["ReserveStackAmt"] = ReserveStackAmt;
  j["Pattern"] = Pattern;
  j["CustomerSpawnDurationSecond"] = CustomerSpawnDurationSecond;
  j["MaxCustomer"] = MaxCustomer;
  return j.dump();
}

LevelDesign LevelDesign::FromJson(std::string_view text) {
  std::string why;
  std::optional<Json> parsed = engine::ParseJsonText<Json>(text, why);
  if (!parsed) Fail("text", "not valid JSON: " + why);
  Json root = std::move(*parsed);
  RequireObject(root, "root");
  LevelDesign table;
  if (const Json* levels = ReadArray(root, "LevelDesignObjects", "root")) {
    table.Levels.emplace();
    for (size_t i = 0; i < levels->size(); ++i) {
      LevelDesignObject l =
          ReadLevel((*levels)[i], "LevelDesignObjects[" + std::to_string(i) + "]");
      ApplyLimits(l);
      table.Levels->push_back(std::move(l));
    }
  }
  return table;
}

const LevelDesignObject& LevelDesign::GetLevelDesign(int32_t level) const {
  if (!Levels || Levels->empty()) throw LevelTableError("the level table has no entries");
  for (const auto& l : *Levels)
    if (l.Level == level) return l;
  return Levels->front();
}

int32_t LevelDesign::GetLevelGoal(int32_t level) const { return GetLevelDesign(level).Goal; }

}  // namespace Porrel
