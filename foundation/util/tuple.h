#pragma once

#include <utility>

namespace Tovrin {

// Plain holders of two or three items, writable after construction.
template <class... T>
struct Tuple;

template <class T1, class T2>
struct Tuple<T1, T2> {
  T1 Item1;
  T2 Item2;
  Tuple(T1 item1, T2 item2) : Item1(std::move(item1)), Item2(std::move(item2)) {}
};

template <class T1, class T2, class T3>
struct Tuple<T1, T2, T3> {
  T1 Item1;
  T2 Item2;
  T3 Item3;
  Tuple(T1 item1, T2 item2, T3 item3)
      : Item1(std::move(item1)), Item2(std::move(item2)), Item3(std::move(item3)) {}
};

}  // namespace Tovrin
