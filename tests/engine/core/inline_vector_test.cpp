#include "engine/core/inline_vector.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {
using engine::InlineVector;
using Items = InlineVector<std::unique_ptr<int>, 2>;

std::vector<int> Values(const Items& items) {
  std::vector<int> out;
  for (const auto& item : items) out.push_back(*item);
  return out;
}

void Fill(Items& items, int count) {
  for (int i = 0; i < count; ++i) items.push_back(std::make_unique<int>(i));
}

// Counts the live instances, so that a test sees every element destroyed exactly once.
struct Tracked {
  static inline int live = 0;
  explicit Tracked(int v) : value(v) { ++live; }
  Tracked(Tracked&& other) noexcept : value(other.value) { ++live; }
  Tracked& operator=(Tracked&& other) noexcept {
    value = other.value;
    return *this;
  }
  ~Tracked() { --live; }
  int value;
};

// Every size from empty to well past the inline room, and every position to take out: the
// rest keep their order, inline and on the heap alike.
TEST(InlineVectorTest, KeepsOrderThroughGrowthAndErase) {
  for (int count = 0; count <= 6; ++count) {
    Items items;
    Fill(items, count);
    std::vector<int> expected;
    for (int i = 0; i < count; ++i) expected.push_back(i);
    EXPECT_EQ(Values(items), expected) << count;
    EXPECT_EQ(items.size(), static_cast<size_t>(count));
    for (int at = 0; at < count; ++at) {
      Items erased;
      Fill(erased, count);
      auto* next = erased.erase(erased.begin() + at);
      std::vector<int> left = expected;
      left.erase(left.begin() + at);
      EXPECT_EQ(Values(erased), left) << count << " without " << at;
      EXPECT_EQ(next, erased.begin() + at);
      erased.push_back(std::make_unique<int>(99));  // room again where the erased one was
      left.push_back(99);
      EXPECT_EQ(Values(erased), left) << count << " without " << at << ", then one more";
    }
  }
}

// Growing makes the new element before the old ones move, so one may come from among them.
TEST(InlineVectorTest, AnElementMovedFromItselfSurvivesGrowth) {
  Items items;
  Fill(items, 2);
  items.push_back(std::move(items[0]));
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0], nullptr);
  EXPECT_EQ(*items[2], 0);
  EXPECT_EQ(*items[1], 1);
}

TEST(InlineVectorTest, EveryElementIsDestroyedOnce) {
  for (int count : {0, 1, 2, 3, 9}) {
    {
      InlineVector<Tracked, 2> items;
      for (int i = 0; i < count; ++i) items.push_back(Tracked(i));
      EXPECT_EQ(Tracked::live, count);
      if (count >= 2) {
        items.erase(items.begin());
        items.pop_back();
        EXPECT_EQ(Tracked::live, count - 2) << count;
      }
    }
    EXPECT_EQ(Tracked::live, 0) << count;
  }
  InlineVector<Tracked, 2> cleared;
  for (int i = 0; i < 5; ++i) cleared.push_back(Tracked(i));
  cleared.clear();
  EXPECT_TRUE(cleared.empty());
  EXPECT_EQ(Tracked::live, 0);
  cleared.push_back(Tracked(7));
  EXPECT_EQ(cleared[0].value, 7) << "usable after clear";
}

}  // namespace
