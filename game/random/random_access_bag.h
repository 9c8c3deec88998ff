#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <stdexcept>
#include <vector>

#include "foundation/util/tuple.h"

namespace Porrel {

// Slots with reusable indices. T is a handle that can be null (a pointer, a shared pointer);
// an empty slot holds null. The free slots are kept as runs (first index, length) in
// ascending order.
template <class T>
class RandomAccessBag {
 public:
  using Strip = Tovrin::Tuple<int32_t, int32_t>;
  // Indices are 32-bit and every slot takes memory: the bag never grows past this.
  static constexpr int32_t kMaxSlots = 1 << 24;

  // A capacity below 1 makes one slot, so that doubling can grow the bag.
  explicit RandomAccessBag(int32_t initialCapacity) {
    const int32_t capacity = initialCapacity < 1 ? 1 : initialCapacity;
    if (capacity > kMaxSlots) throw std::length_error("RandomAccessBag: too many slots");
    array_.resize(static_cast<size_t>(capacity));
    allItems_.reserve(array_.size());
    freeIndexStrips_.push_back(Strip(0, capacity));
  }

  // Into the lowest free slot; -1 for null.
  int32_t Set(T obj) {
    if (obj == nullptr) return -1;
    if (freeIndexStrips_.empty()) ExpandMemory();
    Strip& strip = freeIndexStrips_.front();
    const int32_t index = strip.Item1;
    array_[static_cast<size_t>(index)] = std::move(obj);
    ++strip.Item1;
    if (--strip.Item2 == 0) freeIndexStrips_.pop_front();
    isAllItemsListDirty_ = true;
    return index;
  }

  // Into that slot when it is free, growing the bag to reach it; -1 for a negative index, an
  // occupied slot, the index equal to the slot count, or one past kMaxSlots. A null obj is
  // stored too: the slot is then taken but empty.
  int32_t Set(T obj, int32_t index) {
    if (index < 0 || index >= kMaxSlots) return -1;
    while (slotCount() < index) ExpandMemory();
    for (auto it = freeIndexStrips_.begin(); it != freeIndexStrips_.end(); ++it) {
      const int32_t end = it->Item1 + it->Item2;
      if (index < it->Item1 || index >= end) continue;
      array_[static_cast<size_t>(index)] = std::move(obj);
      isAllItemsListDirty_ = true;
      if (index == it->Item1) {
        ++it->Item1;
        if (--it->Item2 == 0) freeIndexStrips_.erase(it);
      } else {
        it->Item2 = index - it->Item1;
        if (index + 1 < end)
          freeIndexStrips_.insert(std::next(it), Strip(index + 1, end - index - 1));
      }
      return index;
    }
    return -1;
  }

  // Null for a negative index, one past the slots, or an empty slot.
  T Get(int32_t index) const {
    if (index < 0 || index >= slotCount()) return T{};
    return array_[static_cast<size_t>(index)];
  }

  // Empties the slot and gives back what it held; null, and no change, when Get is null.
  T Free(int32_t index) {
    T item = Get(index);
    if (item == nullptr) return item;
    array_[static_cast<size_t>(index)] = T{};
    isAllItemsListDirty_ = true;
    auto next = freeIndexStrips_.begin();
    while (next != freeIndexStrips_.end() && next->Item1 <= index) ++next;
    const bool joinsNext = next != freeIndexStrips_.end() && next->Item1 == index + 1;
    auto prev = next == freeIndexStrips_.begin() ? freeIndexStrips_.end() : std::prev(next);
    const bool joinsPrev = prev != freeIndexStrips_.end() && prev->Item1 + prev->Item2 == index;
    if (joinsPrev && joinsNext) {
      prev->Item2 += 1 + next->Item2;
      freeIndexStrips_.erase(next);
    } else if (joinsPrev) {
      ++prev->Item2;
    } else if (joinsNext) {
      --next->Item1;
      ++next->Item2;
    } else {
      freeIndexStrips_.insert(next, Strip(index, 1));
    }
    return item;
  }

  // The occupied slots' contents in index order; the same list, rebuilt after changes.
  const std::vector<T>& ToReadOnlyList() {
    if (isAllItemsListDirty_) {
      allItems_.reserve(array_.size());
      allItems_.clear();
      for (const T& item : array_)
        if (item != nullptr) allItems_.push_back(item);
      isAllItemsListDirty_ = false;
    }
    return allItems_;
  }

  // Doubles the slots; the new half is one free strip at the end.
  void ExpandMemory() {
    const int32_t old = slotCount();
    if (old > kMaxSlots / 2) throw std::length_error("RandomAccessBag: too many slots");
    array_.resize(2 * array_.size());
    freeIndexStrips_.push_back(Strip(old, old));
  }

  int32_t slotCount() const { return static_cast<int32_t>(array_.size()); }
  const std::list<Strip>& freeIndexStrips() const { return freeIndexStrips_; }

 private:
  std::vector<T> array_;
  std::list<Strip> freeIndexStrips_;
  std::vector<T> allItems_;
  bool isAllItemsListDirty_ = false;
};

}  // namespace Porrel
