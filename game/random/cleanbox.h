#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {
class SystemRandom;
}

namespace Porrel {

// The game core's two random sources: a deterministic generator in double arithmetic, which
// the board seeds anew before every layout, and the platform-seeded general generator.
class Cleanbox {
 public:
  // 456 when the program loads; a layout overwrites it with a value in [0, 1).
  static inline double DeterministicState = 456;

  // Advances the deterministic generator: a linear congruence carried out in IEEE doubles,
  // each step rounded on its own (the layouts depend on these exact values).
  static double DeterministicRandomValue();
  // The general generator's next double in [0, 1).
  static double RandomValue();
  // The general generator's next integer in [0, n).
  static int RandomIndex(int n);

  // count random swaps; nothing to do on an empty list.
  template <class T>
  static void Shuffle(std::vector<T>& list, int count) {
    if (list.empty()) return;
    const int n = static_cast<int>(list.size());
    for (int i = 0; i < count; ++i) {
      const int a = RandomIndex(n);
      const int b = RandomIndex(n);
      std::swap(list[static_cast<size_t>(a)], list[static_cast<size_t>(b)]);
    }
  }

  // Replaces the general generator (tests script it); null makes a new platform-seeded one.
  static void SetGeneralGenerator(std::unique_ptr<engine::SystemRandom> generator);

  // A newly created general-purpose generator, seeded by the platform; the board seeds each
  // layout from one. Tests give a factory of their own; null puts the platform's back.
  static std::unique_ptr<engine::SystemRandom> NewGeneralGenerator();
  using GeneratorFactory = std::function<std::unique_ptr<engine::SystemRandom>()>;
  static void SetGeneratorFactory(GeneratorFactory factory);

  // Back to the state of a fresh program: 456, a new general generator, the platform's factory.
  static void InitializeStatic();

  // Bounds inclusive; top is the smaller y.
  static bool Within(float x, float y, float left, float top, float right, float bottom) {
    return left <= x && x <= right && top <= y && y <= bottom;
  }
};

}  // namespace Porrel
