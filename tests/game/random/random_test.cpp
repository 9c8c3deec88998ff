/*
 * Checks the random helpers of Cleanbox, the weighted RandomPicker and the slot-reusing
 * RandomAccessBag against exact expected results. The Cleanbox and picker tests share static
 * state: a test either sets DeterministicState itself or hands over a scripted generator, which
 * must be filled before it is moved away. Draws are then consumed in script order, so an expected
 * result depends on how many draws the code makes and when. The bag tests need no engine fixture
 * and follow slots and free strips through runs of Set and Free, where each step builds on the one
 * before.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/random.h"
#include "game/random/cleanbox.h"
#include "game/random/random_access_bag.h"
#include "game/random/random_picker.h"
#include "tests/game/scripted_random.h"
#include "tests/support/engine_fixture.h"

namespace {
using namespace Porrel;
using porrel::testing::SourceDir;

class RandomTest : public porrel::testing::EngineTest {};

using Scripted = porrel::testing::ScriptedSystemRandom;

TEST_F(RandomTest, DeterministicGeneratorMatchesItsPublishedValues) {
  // The expected values below form one unbroken run from 456, so an extra draw anywhere in it
  // would shift all that follow.
  EXPECT_EQ(Cleanbox::DeterministicState, 456);
  const double first = Cleanbox::DeterministicRandomValue();
  EXPECT_EQ(Cleanbox::DeterministicState, 691790433);
  // The value returned is the new state over 2147483647: 691790433 / 2147483647 gives 0.32214...
  EXPECT_EQ(first, 0.32214002372796646);
  for (double state : {92217728.0, 2086040512.0, 244578560.0}) {
    Cleanbox::DeterministicRandomValue();
    EXPECT_EQ(Cleanbox::DeterministicState, state);
  }
  // Double rounding, not integer arithmetic, defines the sequence.
  Cleanbox::DeterministicState = 2147483000;
  Cleanbox::DeterministicRandomValue();
  EXPECT_EQ(Cleanbox::DeterministicState, 34188288);
  // A fractional state is kept and not truncated: the .5 is still there in the next state.
  Cleanbox::DeterministicState = 0.5;
  EXPECT_EQ(Cleanbox::DeterministicRandomValue(), 0.25693791348344547);
  EXPECT_EQ(Cleanbox::DeterministicState, 551769967.5);
}

TEST_F(RandomTest, DeterministicGeneratorAgreesWithAnIndependentOracle) {
  for (double seed : {456.0, 0.123456789, 0.999999}) {
    char hex[64];
    std::snprintf(hex, sizeof hex, "%a", seed);  // exact, for the oracle
    const std::string cmd =
        "python3 " + (SourceDir() / "tests/support/oracles/deterministic_random.py").string() +
        " " + hex + " 2000";
    // popen succeeds once a shell starts, even if the script then fails. The exit status and the
    // line count after the loop catch that.
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr) << cmd;
    Cleanbox::DeterministicState = seed;
    char line[64];
    int n = 0;
    while (std::fgets(line, sizeof line, pipe)) {
      const double expected = std::strtod(line, nullptr);
      // Each value follows from the state before it, so one mismatch would spoil the rest; the
      // assertion stops at the first.
      ASSERT_EQ(Cleanbox::DeterministicRandomValue(), expected) << "value " << n << " from " << hex;
      ++n;
    }
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(n, 2000);
  }
}

TEST_F(RandomTest, ShuffleDrawsTwoIndicesPerSwapAndLeavesAnEmptyListAlone) {
  auto rnd = std::make_unique<Scripted>();
  // Read in pairs: the first swaps places 0 and 2, giving 30, 20, 10; the second swaps place 1
  // with itself.
  rnd->ints = {0, 2, 1, 1};
  Cleanbox::SetGeneralGenerator(std::move(rnd));
  std::vector<int> codes = {10, 20, 30};
  Cleanbox::Shuffle(codes, 2);
  EXPECT_EQ(codes, (std::vector<int>{30, 20, 10}));
  std::vector<int> empty;
  Cleanbox::Shuffle(empty, 300);
  EXPECT_TRUE(empty.empty());
}

TEST_F(RandomTest, WeightedPickFollowsTheWeightsAndTiesGoToTheLaterItem) {
  std::vector<WeightedItem<std::string>> items = {{1, "a"}, {0, "never"}, {3, "c"}};
  RandomPicker<std::string> picker(items);
  EXPECT_EQ(picker.totalWeight(), 4);
  struct Case {
    double r;
    const char* expected;
  };
  auto rnd = std::make_unique<Scripted>();
  // With a total of 4, 0.2499 lands at 0.9996, inside the first weight of 1. 0.25 lands exactly on
  // 1, where "a" ends, and the zero weight of "never" has no width to hit, so "c" is picked.
  const std::vector<Case> cases = {{0.0, "a"}, {0.2499, "a"}, {0.25, "c"}, {0.9999, "c"}};
  for (auto& c : cases) rnd->doubles.push_back(c.r);
  Cleanbox::SetGeneralGenerator(std::move(rnd));
  for (auto& c : cases) EXPECT_EQ(picker.Pick(), std::optional<std::string>(c.expected)) << c.r;

  std::vector<WeightedItem<std::string>> zero = {{0, "x"}, {0, "y"}}, none;
  Cleanbox::SetGeneralGenerator(nullptr);
  EXPECT_EQ(RandomPicker<std::string>(zero).Pick(), std::nullopt);
  // The requested count is kept even with nothing to pick from: three empty results, not an empty
  // list.
  const auto many = RandomPicker<std::string>(none).PickMany(3);
  EXPECT_EQ(many.size(), 3u);
  for (auto& m : many) EXPECT_EQ(m, std::nullopt);
  EXPECT_TRUE(RandomPicker<std::string>(none).PickMany(0).empty());
}

TEST_F(RandomTest, WithinIncludesItsBounds) {
  EXPECT_TRUE(Cleanbox::Within(0, 0, 0, 0, 10, 10));
  EXPECT_TRUE(Cleanbox::Within(10, 10, 0, 0, 10, 10));
  EXPECT_FALSE(Cleanbox::Within(0, 11, 0, 0, 10, 10));
}

}  // namespace

namespace {
using Bag = Porrel::RandomAccessBag<const char*>;
using Strips = std::vector<std::pair<int32_t, int32_t>>;

// Turns the free strips into pairs of first slot and length, so that {6, 2} means slots 6 and 7.
Strips StripsOf(const Bag& bag) {
  Strips out;
  for (const auto& s : bag.freeIndexStrips()) out.emplace_back(s.Item1, s.Item2);
  return out;
}

// EXPECT_EQ compares const char* by address, so these named pointers stand for identities and not
// for their text.
const char* const a = "a";
const char* const b = "b";
const char* const c = "c";
const char* const d = "d";

TEST(RandomAccessBagTest, SlotsAreReusedLowestFirstAndTheBagDoublesWhenFull) {
  Bag bag(2);
  EXPECT_EQ(bag.Set(a), 0);
  EXPECT_EQ(bag.Set(b), 1);
  EXPECT_EQ(bag.Set(c), 2);
  EXPECT_EQ(bag.slotCount(), 4);
  EXPECT_EQ(bag.Free(1), b);
  EXPECT_EQ(bag.Set(d), 1);
  const std::vector<const char*>& list = bag.ToReadOnlyList();
  EXPECT_EQ(list, (std::vector<const char*>{a, d, c}));
  bag.Free(0);
  EXPECT_EQ(&bag.ToReadOnlyList(), &list) << "the same list, rebuilt";
  EXPECT_EQ(list, (std::vector<const char*>{d, c}));
}

TEST(RandomAccessBagTest, SetAtAnIndexGrowsToReachItAndCutsItsStrip) {
  Bag bag(4);
  EXPECT_EQ(bag.Set(a, 4), -1) << "the slot count itself is no slot";
  EXPECT_EQ(bag.slotCount(), 4);
  EXPECT_EQ(bag.Set(a, 5), 5);
  EXPECT_EQ(bag.slotCount(), 8);
  // Doubling from 4 adds slots 4 to 7 as a strip of their own, unmerged with {0, 4}. Taking slot 5
  // then cuts it into {4, 1} and {6, 2}.
  EXPECT_EQ(StripsOf(bag), (Strips{{0, 4}, {4, 1}, {6, 2}})) << "two strips touch after doubling";
  EXPECT_EQ(bag.Set(b, 2), 2);
  EXPECT_EQ(bag.Set(c, 0), 0);
  // Slot 2 split {0, 4} into {0, 2} and {3, 1}; slot 0 then shortened the first of these to {1,
  // 1}.
  EXPECT_EQ(StripsOf(bag), (Strips{{1, 1}, {3, 1}, {4, 1}, {6, 2}}));
  EXPECT_EQ(bag.Set(d, 2), -1) << "occupied";
  EXPECT_EQ(bag.Set(d, -1), -1);
  EXPECT_EQ(bag.Set(d, Bag::kMaxSlots), -1) << "far beyond any sane size";
  EXPECT_EQ(bag.Set(d), 1);
}

TEST(RandomAccessBagTest, FreedSlotsJoinTheirNeighbours) {
  Bag bag(8);
  for (int i = 0; i < 8; ++i) bag.Set(a);
  ASSERT_TRUE(bag.freeIndexStrips().empty());
  struct Step {
    int32_t freed;
    Strips strips;
  };
  // The steps add up. Freeing 3 bridges {2, 1} and {4, 1} into {2, 3}; 1 extends a strip at its
  // front and 5 at its end; 7 stands alone until 6 closes the last gap.
  for (const Step& step : {Step{2, {{2, 1}}}, Step{4, {{2, 1}, {4, 1}}}, Step{3, {{2, 3}}},
                           Step{1, {{1, 4}}}, Step{5, {{1, 5}}}, Step{7, {{1, 5}, {7, 1}}},
                           Step{0, {{0, 6}, {7, 1}}}, Step{6, {{0, 8}}}}) {
    EXPECT_EQ(bag.Free(step.freed), a);
    EXPECT_EQ(StripsOf(bag), step.strips) << "after freeing " << step.freed;
  }
  EXPECT_TRUE(bag.ToReadOnlyList().empty());
}

TEST(RandomAccessBagTest, NullsEmptySlotsAndBadIndicesGiveNothing) {
  Bag bag(0);  // grows to one slot, so that doubling can grow it further
  EXPECT_EQ(bag.slotCount(), 1);
  EXPECT_EQ(bag.Set(nullptr), -1);
  EXPECT_EQ(bag.Set(a), 0);
  EXPECT_EQ(bag.Set(b), 1);
  EXPECT_EQ(bag.slotCount(), 2);
  for (const int32_t index : {-1, 2, 99}) {
    EXPECT_EQ(bag.Get(index), nullptr) << index;
    EXPECT_EQ(bag.Free(index), nullptr) << index;
  }
  // A null stored at an index takes the slot but holds nothing.
  EXPECT_EQ(bag.Set(nullptr, 3), 3);
  EXPECT_EQ(bag.Get(3), nullptr);
  EXPECT_EQ(bag.Free(3), nullptr);
  EXPECT_EQ(bag.Set(c), 2) << "slot 3 stays taken";
  EXPECT_EQ(bag.Set(d), 4);
  // The null in slot 3 is left out, so places in the list are not slot numbers: d is in slot 4 but
  // fourth in the list.
  EXPECT_EQ(bag.ToReadOnlyList(), (std::vector<const char*>{a, b, c, d}));
}
}  // namespace
