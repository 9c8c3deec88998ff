#pragma once

#include <optional>
#include <vector>

#include "game/random/cleanbox.h"

namespace Porrel {

template <class T>
struct WeightedItem {
  double Weight = 0;
  T Recipe{};
};

// Picks items in proportion to their weights. The list is the caller's and is kept by
// reference; its total weight is taken when the list is set.
template <class T>
class RandomPicker {
 public:
  explicit RandomPicker(std::vector<WeightedItem<T>>& items) : items_(&items) {
    UpdateTotalWeight();
  }

  // One draw; nothing when no item is picked (empty list, all weights 0).
  std::optional<T> Pick() const {
    const double target = Cleanbox::RandomValue() * totalWeight_;
    double sum = 0;
    for (const auto& item : *items_) {
      sum += item.Weight;
      if (target < sum) return item.Recipe;
    }
    return std::nullopt;
  }

  std::vector<std::optional<T>> PickMany(int amount) const {
    std::vector<std::optional<T>> out;
    for (int i = 0; i < amount; ++i) out.push_back(Pick());
    return out;
  }

  void InternalSet(std::vector<WeightedItem<T>>& items) {
    items_ = &items;
    UpdateTotalWeight();
  }

  void UpdateTotalWeight() {
    totalWeight_ = 0;
    for (const auto& item : *items_) totalWeight_ += item.Weight;
  }

  double totalWeight() const { return totalWeight_; }

 private:
  std::vector<WeightedItem<T>>* items_;
  double totalWeight_ = 0;
};

}  // namespace Porrel
