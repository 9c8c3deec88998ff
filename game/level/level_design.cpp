/*
 * Turns the JSON text of a level table into checked entries and answers lookups on them. FromJson
 * parses the text, reads it through one shared serializer whose two converters refuse loose types,
 * and then cuts oversized values, so the limits are applied to well-formed entries. A wrong value
 * travels up as a ReadError that gathers its path on the way and leaves as a LevelTableError.
 * Lookups scan their list in order, so the first match wins when ids repeat.
 */
#include "game/level/level_design.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "engine/core/json_text_file.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/serial/serializer.h"

namespace Porrel {

ENGINE_SERIAL_REGISTER(IngredientsSet);
ENGINE_SERIAL_REGISTER(Recipe);
ENGINE_SERIAL_REGISTER(LevelDesignObject);
ENGINE_SERIAL_REGISTER(LevelDesign);

namespace {
using engine::serial::Json;
using engine::serial::ReadError;

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw LevelTableError("level table: " + where + ": " + what);
}

// Every number of the table is a 32-bit integer: a fraction, text or a number out of range is
// refused, where the serializer alone would take a whole float or read text into a string.
class StrictInt32 : public engine::serial::Converter {
 public:
  bool CanConvert(const engine::serial::TypeInfo& type) const override {
    return type.type == typeid(int32_t);
  }
  void Write(const engine::serial::Serializer&, const engine::serial::TypeInfo&, const void* value,
             Json& out) const override {
    out = *static_cast<const int32_t*>(value);
  }
  void Read(const engine::serial::Serializer&, const engine::serial::TypeInfo&, const Json& in,
            void* value) const override {
    // The JSON type decides, not the value, so 2.0 is refused along with 2.5.
    if (!in.is_number_integer())
      throw ReadError(std::string("expected an integer, found ") + in.type_name());
    // Each number is compared in its own 64-bit form before it is narrowed: 4294967295 fails in
    // the unsigned branch, -3000000000 in the signed one. Reading a huge unsigned number as signed
    // could make it look negative.
    const bool fits = in.is_number_unsigned()
                          ? in.get<uint64_t>() <= uint64_t{std::numeric_limits<int32_t>::max()}
                          : in.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                                in.get<int64_t>() <= std::numeric_limits<int32_t>::max();
    if (!fits) throw ReadError("out of the 32-bit range");
    *static_cast<int32_t*>(value) = in.get<int32_t>();
  }
};

// Lists, optional ones included, must be arrays and entries objects: null is refused, where
// the serializer alone would read it as none.
class StrictShapes : public engine::serial::Converter {
 public:
  bool CanConvert(const engine::serial::TypeInfo& type) const override {
    using engine::serial::Kind;
    return type.kind == Kind::Optional || type.kind == Kind::List || type.kind == Kind::Object;
  }
  void Write(const engine::serial::Serializer& serializer, const engine::serial::TypeInfo& type,
             const void* value, Json& out) const override {
    using engine::serial::Kind;
    if (type.kind == Kind::Object) {
      out = Json::object();
      serializer.WriteFields(type, value, out);
    } else if (type.kind == Kind::List) {
      out = Json::array();
      for (size_t i = 0; i < type.size(value); ++i)
        serializer.Write(type.element(), type.at(value, i), out.emplace_back());
    } else if (const void* held = type.value(value)) {
      serializer.Write(type.element(), held, out);
    } else {
      out = nullptr;
    }
  }
  void Read(const engine::serial::Serializer& serializer, const engine::serial::TypeInfo& type,
            const Json& in, void* value) const override {
    using engine::serial::Kind;
    if (type.kind == Kind::Object) {
      Require(in, in.is_object(), "an object");
      serializer.ReadFields(in, type, value);
    } else if (type.kind == Kind::Optional) {
      // The optional fields of this table all hold lists; an optional number would be refused
      // here.
      Require(in, in.is_array(), "an array");
      serializer.Read(in, type.element(), type.emplace(value));
    } else {
      Require(in, in.is_array(), "an array");
      // Emptied first, because append would otherwise add to what the list already holds.
      type.clear(value);
      for (size_t i = 0; i < in.size(); ++i) {
        try {
          serializer.Read(in[i], type.element(), type.append(value));
        } catch (const ReadError& e) {
          // Puts the index in front of the inner path while the error passes outwards, so nested
          // lists build the path from the inside out.
          throw ReadError(e.what(), e.reason(), "[" + std::to_string(i) + "]" + e.where());
        }
      }
    }
  }

 private:
  static void Require(const Json& in, bool holds, const char* shape) {
    if (!holds) throw ReadError(std::string("expected ") + shape + ", found " + in.type_name());
  }
};

const engine::serial::Serializer& TableSerializer() {
  // Built once, on first use, and shared by FromJson and ToJson, so both go through the same
  // converters.
  static const engine::serial::Serializer serializer(
      {std::make_shared<StrictInt32>(), std::make_shared<StrictShapes>()});
  return serializer;
}

int32_t Capped(int32_t value, int32_t max, const char* what, int32_t level) {
  // The lower bound counts too: with a limit of 64, 100 becomes 64 and -5 becomes 0, both with a
  // warning.
  const int32_t clamped = std::clamp(value, 0, max);
  if (clamped != value)
    engine::Log::Warning("Level " + std::to_string(level) + ": " + what + " " +
                         std::to_string(value) + " is cut to " + std::to_string(clamped));
  return clamped;
}

// Bounds sizes only; Goal, Pattern, OverTimePenalty, the recipes and the spawn durations stay as
// read.
void ApplyLimits(LevelDesignObject& l) {
  l.GridSize = Capped(l.GridSize, LevelTableLimits::kMaxGridSize, "GridSize", l.Level);
  l.MaxCustomer = Capped(l.MaxCustomer, LevelTableLimits::kMaxCustomers, "MaxCustomer", l.Level);
  l.ReserveStackAmt =
      Capped(l.ReserveStackAmt, LevelTableLimits::kMaxReserveStacks, "ReserveStackAmt", l.Level);
  if (!l.IngredientsSet) return;
  // The tile total is 3 x the sum of Sets, counted in 64 bits; later sets give way first.
  int64_t tilesLeft = LevelTableLimits::kMaxTiles;
  for (auto& s : *l.IngredientsSet) {
    // 999 tiles allow 333 sets. With entries of 300 and 50 sets, the first uses 900 tiles, the
    // second is cut to 99 / 3 = 33, and later ones get 0. A negative count becomes 0, so it cannot
    // free room for others.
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

// A 0 can mean an unknown id or a recipe stored with 0; callers cannot tell them apart.
int32_t LevelDesignObject::GetRecipeDuration(int32_t id) const {
  if (Recipes)
    for (const auto& r : *Recipes)
      if (r.Id == id) return r.OverTimeDurationSecond;
  return 0;
}

int32_t LevelDesignObject::GetRandomSpawnDuration() const {
  // This is std::out_of_range, not LevelTableError, so a handler for the table's own error does
  // not catch it.
  if (CustomerSpawnDurationSecond.empty())
    throw std::out_of_range("level " + std::to_string(Level) + " has no customer spawn durations");
  const int index = engine::Random::Range(0, static_cast<int>(CustomerSpawnDurationSecond.size()));
  return CustomerSpawnDurationSecond[static_cast<size_t>(index)];
}

std::string LevelDesignObject::ToJson() const { return TableSerializer().ToText(*this); }

LevelDesign LevelDesign::FromJson(std::string_view text) {
  std::string why;
  std::optional<Json> parsed = engine::ParseJsonText<Json>(text, why);
  if (!parsed) Fail("text", "not valid JSON: " + why);
  Json root = std::move(*parsed);
  LevelDesign table;
  try {
    // Reads into a local table, so a failure leaves the caller without a half-filled one.
    TableSerializer().Read(root, engine::serial::TypeOf<LevelDesign>(), &table);
  } catch (const ReadError& e) {
    // The table's own fields are named from the root, the entries' fields from their list.
    const std::string& where = e.where();
    // An empty path means the root value itself has the wrong shape. Otherwise a path with an
    // index loses its first character: .LevelDesignObjects[2].GridSize is reported as
    // LevelDesignObjects[2].GridSize, while .LevelDesignObjects becomes root.LevelDesignObjects.
    if (where.empty()) Fail("root", e.reason());
    Fail(where.find('[') == std::string::npos ? "root" + where : where.substr(1), e.reason());
  }
  // Comes after the whole read, since the tile total depends on all sets of a level and the
  // warnings name its number.
  if (table.Levels)
    for (LevelDesignObject& level : *table.Levels) ApplyLimits(level);
  return table;
}

// Matches the Level field, not the position, so entries may stand in any order. The result refers
// into Levels and is valid only while that list is unchanged and the table lives.
const LevelDesignObject& LevelDesign::GetLevelDesign(int32_t level) const {
  if (!Levels || Levels->empty()) throw LevelTableError("the level table has no entries");
  for (const auto& l : *Levels)
    if (l.Level == level) return l;
  return Levels->front();
}

int32_t LevelDesign::GetLevelGoal(int32_t level) const { return GetLevelDesign(level).Goal; }

}  // namespace Porrel
