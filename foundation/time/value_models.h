/*
 * Holds a minimum and maximum, two items or three items of freely chosen types, and describes
 * their fields to the serializer. Triple builds on Pair, so its first two items are stored and
 * described there.
 */
#pragma once

// Plain generic holders that configs carry on the wire.

#include <utility>

#include "foundation/codec/model.h"

namespace com::tvk::common::model::util {

template <class T>
class NumberRange : public Model {
 public:
  // The braces give numbers a start value of 0, also under the blank constructor. Nothing here
  // checks that min is not above max.
  T min{};
  T max{};

  NumberRange() = default;
  explicit NumberRange(engine::serial::Blank b) : Model(b) {}

  static void Describe(engine::serial::TypeBuilder<NumberRange>& d) {
    // The word template is required because the builder's type depends on T.
    d.template Base<Model>().Field("min", &NumberRange::min).Field("max", &NumberRange::max);
  }
};

template <class T1, class T2>
class Pair : public Model {
 public:
  T1 item1{};
  T2 item2{};

  // Declaring constructors removes the default one, so a Pair needs both items or the blank tag.
  Pair(T1 item1_, T2 item2_) : item1(std::move(item1_)), item2(std::move(item2_)) {}
  explicit Pair(engine::serial::Blank b) : Model(b) {}

  static void Describe(engine::serial::TypeBuilder<Pair>& d) {
    d.template Base<Model>().Field("item1", &Pair::item1).Field("item2", &Pair::item2);
  }
};

template <class T1, class T2, class T3>
class Triple : public Pair<T1, T2> {
 public:
  T3 item3{};

  Triple(T1 item1_, T2 item2_, T3 item3_)
      : Pair<T1, T2>(std::move(item1_), std::move(item2_)), item3(std::move(item3_)) {}
  explicit Triple(engine::serial::Blank b) : Pair<T1, T2>(b) {}

  static void Describe(engine::serial::TypeBuilder<Triple>& d) {
    // Naming Pair as the base brings in item1 and item2, so only the third field is added.
    d.template Base<Pair<T1, T2>>().Field("item3", &Triple::item3);
  }
};

}  // namespace com::tvk::common::model::util
