#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "engine/core/random.h"

namespace porrel::testing {

// A general-purpose generator that gives the doubles and integers it is told to, in order;
// integers run out into 0.
class ScriptedSystemRandom : public engine::SystemRandom {
 public:
  std::deque<double> doubles;
  std::deque<int> ints;

  double NextDouble() override {
    if (doubles.empty()) {
      ADD_FAILURE() << "no scripted double left";
      return 0;
    }
    const double d = doubles.front();
    doubles.pop_front();
    return d;
  }
  int Next(int) override {
    if (ints.empty()) return 0;
    const int i = ints.front();
    ints.pop_front();
    return i;
  }
};

// The engine's generator with scripted draws; a draw that was not scripted fails the test.
class ScriptedEngineRandom : public engine::RandomGenerator {
 public:
  std::deque<int> ints;
  std::deque<float> floats;

  int Range(int min, int) override { return Take(ints, min); }
  float Range(float min, float) override { return Take(floats, min); }
  float value() override { return Take(floats, 0.0f); }

 private:
  template <class T>
  static T Take(std::deque<T>& queue, T fallback) {
    if (queue.empty()) {
      ADD_FAILURE() << "an engine random draw that was not scripted";
      return fallback;
    }
    const T v = queue.front();
    queue.pop_front();
    return v;
  }
};

}  // namespace porrel::testing
