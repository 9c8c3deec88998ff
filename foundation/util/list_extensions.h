#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace Tovrin {

// Rotations of a list; the input is never changed.
struct ListExtensions {
  // The items from shiftBy on, then the first shiftBy items. A shift of the count or more
  // gives the list unchanged; a negative one throws std::invalid_argument.
  template <class T>
  static std::vector<T> ShiftLeft(const std::vector<T>& list, int32_t shiftBy) {
    if (shiftBy < 0) throw std::invalid_argument("shiftBy must not be negative");
    if (static_cast<size_t>(shiftBy) >= list.size()) return list;
    std::vector<T> out(list.begin() + shiftBy, list.end());
    out.insert(out.end(), list.begin(), list.begin() + shiftBy);
    return out;
  }
  // The last shiftBy items, then the others.
  template <class T>
  static std::vector<T> ShiftRight(const std::vector<T>& list, int32_t shiftBy) {
    if (shiftBy < 0) throw std::invalid_argument("shiftBy must not be negative");
    if (static_cast<size_t>(shiftBy) >= list.size()) return list;
    return ShiftLeft(list, static_cast<int32_t>(list.size()) - shiftBy);
  }
};

}  // namespace Tovrin
