/*
 * Tests small static helpers for enum names, list rotation, nested dictionaries of untyped values,
 * tuples and string clearing. Lookups and comparisons answer a miss with false or a default value,
 * while conversions and changes that cannot be carried out throw. The enum cases rest on the name
 * table given for Status below.
 */
#include <gtest/gtest.h>

#include <memory>

#include "foundation/util/dictionary_util.h"
#include "foundation/util/enum_util.h"
#include "foundation/util/list_extensions.h"
#include "foundation/util/string_builder_extension.h"
#include "foundation/util/tuple.h"

namespace {
// The values skip 1, so a name has to be found by value and not by its place in the table.
enum class Status { SUCCESS = 0, ERR_TIMEOUT = 2, ERR_UNAUTHORIZED = 3 };
}

// A specialisation cannot sit inside the unnamed namespace, which is why that is closed above and
// opened again below.
template <>
struct engine::EnumNames<Status> {
  static std::span<const EnumEntry> Get() {
    // Static, because the returned span only points at the array.
    static const EnumEntry e[] = {{0, "SUCCESS"}, {2, "ERR_TIMEOUT"}, {3, "ERR_UNAUTHORIZED"}};
    return e;
  }
};

namespace {
using namespace Tovrin;

TEST(EnumUtil, MatchesNamesExactly) {
  EXPECT_TRUE(EnumUtil::EqualsEnum("SUCCESS", {Status::SUCCESS, Status::ERR_UNAUTHORIZED}));
  EXPECT_TRUE(
      EnumUtil::EqualsEnum("ERR_UNAUTHORIZED", {Status::SUCCESS, Status::ERR_UNAUTHORIZED}));
  EXPECT_FALSE(EnumUtil::EqualsEnum("success", {Status::SUCCESS}));
  EXPECT_FALSE(EnumUtil::EqualsEnum(std::nullopt, {Status::SUCCESS}));
  // The type is spelled out since an empty list gives nothing to deduce it from. Nothing matches
  // an empty list, so NotEqualsEnum is true.
  EXPECT_TRUE(EnumUtil::NotEqualsEnum<Status>("SUCCESS", {}));
  EXPECT_FALSE(EnumUtil::EqualsEnum<Status>("SUCCESS", {}));
  EXPECT_TRUE(EnumUtil::EqualsEnum("7", {static_cast<Status>(7)}));  // no member: its number
  EXPECT_TRUE(EnumUtil::EqualsString(Status::ERR_TIMEOUT, "ERR_TIMEOUT"));
  EXPECT_FALSE(EnumUtil::EqualsString(Status::ERR_TIMEOUT, std::nullopt));
  // Parsing is laxer than comparing: it trims blanks and takes numbers, yet still minds upper and
  // lower case.
  EXPECT_EQ(EnumUtil::ToEnum<Status>(" ERR_TIMEOUT "), Status::ERR_TIMEOUT);
  EXPECT_EQ(EnumUtil::ToEnum<Status>("3"), Status::ERR_UNAUTHORIZED);
  EXPECT_THROW(EnumUtil::ToEnum<Status>("err_timeout"), std::invalid_argument);
  EXPECT_THROW(EnumUtil::ToEnum<Status>(std::nullopt), std::invalid_argument);
}

TEST(ListExtensions, Rotations) {
  std::vector<char> list = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(ListExtensions::ShiftLeft(list, 1), (std::vector<char>{'b', 'c', 'd', 'a'}));
  EXPECT_EQ(ListExtensions::ShiftRight(list, 1), (std::vector<char>{'d', 'a', 'b', 'c'}));
  EXPECT_EQ(ListExtensions::ShiftLeft(list, 0), list);
  EXPECT_EQ(ListExtensions::ShiftRight(list, 0), list);
  EXPECT_EQ(ListExtensions::ShiftLeft(list, 4), list);
  // A shift longer than the list changes nothing. It is not reduced to 5 mod 4 = 1, which would
  // give d, a, b, c.
  EXPECT_EQ(ListExtensions::ShiftRight(list, 5), list);
  EXPECT_TRUE(ListExtensions::ShiftLeft(std::vector<char>{}, 0).empty());
  EXPECT_THROW(ListExtensions::ShiftLeft(list, -1), std::invalid_argument);
  // The calls return new lists and leave their argument as it was.
  EXPECT_EQ(list, (std::vector<char>{'a', 'b', 'c', 'd'}));
}

TEST(DictionaryUtil, ChainGet) {
  ObjectDictionary inner = {{"b", 1}};
  ObjectDictionary outer = {{"a", inner}, {"n", std::any()}};
  EXPECT_EQ(DictionaryUtil::ChainGet<int>(outer, {"a", "b"}), 1);
  EXPECT_EQ(DictionaryUtil::ChainGet<ObjectDictionary>(outer, {"a"}).size(), 1u);
  // "b" holds a number, so the walk cannot go on to "c" and ends in the default.
  EXPECT_EQ(DictionaryUtil::ChainGet<int>(outer, {"a", "b", "c"}), 0);
  EXPECT_EQ(DictionaryUtil::ChainGet<int>(outer, {}), 0);
  EXPECT_EQ(DictionaryUtil::ChainGet<int>(outer, {"x"}), 0);
  // A value of another type than the one asked for also gives the default, without a throw.
  EXPECT_EQ(DictionaryUtil::ChainGet<std::string>(outer, {"a", "b"}), "");
  EXPECT_EQ(DictionaryUtil::ChainGet<int>(outer, {"n"}), 0);
}

TEST(DictionaryUtil, CountersDefaultsAndNullValues) {
  ObjectDictionary counts;
  // A missing key counts from 0: first 3, then 3 - 1 = 2.
  EXPECT_EQ(DictionaryUtil::IncrementCount(&counts, "k", 3), 3);
  EXPECT_EQ(DictionaryUtil::IncrementCount(&counts, "k", -1), 2);
  EXPECT_EQ(DictionaryUtil::IncrementCount(nullptr, "k", 1), 0);
  counts["t"] = std::string("x");
  EXPECT_THROW(DictionaryUtil::IncrementCount(&counts, "t", 1), std::bad_any_cast);
  // The failed increment left the old value in place.
  EXPECT_EQ(std::any_cast<std::string>(counts["t"]), "x");
  counts["max"] = INT32_MAX;
  // The sum wraps around at the 32-bit limit.
  EXPECT_EQ(DictionaryUtil::IncrementCount(&counts, "max", 1), INT32_MIN);

  std::map<std::string, std::shared_ptr<int>> d;
  EXPECT_EQ(DictionaryUtil::AddIfNotNull(d, std::string("a"), std::shared_ptr<int>()), nullptr);
  EXPECT_TRUE(d.empty());
  auto one = std::make_shared<int>(1);
  EXPECT_EQ(DictionaryUtil::AddIfNotNull(d, std::string("a"), one), one);
  // A null value is skipped quietly, but a key already present is refused, even with the same
  // value.
  EXPECT_THROW(DictionaryUtil::AddIfNotNull(d, std::string("a"), one), std::invalid_argument);
  EXPECT_TRUE(DictionaryUtil::IsDefault(std::pair<int, std::string>{0, ""}));
  EXPECT_TRUE(DictionaryUtil::NotDefault(std::pair<int, std::string>{0, "x"}));
}

TEST(SmallUtilities, TupleAndBuilderClear) {
  Tuple<int, int> strip(3, 4);
  strip.Item2 = 5;
  EXPECT_EQ(strip.Item1 + strip.Item2, 8);
  Tuple<int, std::string, bool> three(1, "x", true);
  EXPECT_EQ(three.Item2, "x");
  std::string builder(2000, 'x');
  std::string& same = StringBuilderExtension::Clear(builder);
  EXPECT_EQ(&same, &builder);
  EXPECT_TRUE(builder.empty());
  // Clearing keeps the buffer, so the builder can be filled again to 2,000 characters without a
  // new allocation.
  EXPECT_GE(builder.capacity(), 2000u);
}

}  // namespace
