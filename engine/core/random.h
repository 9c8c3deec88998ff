#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <random>

namespace engine {

// The engine's general generator. Tests replace it with one of their own.
class RandomGenerator {
 public:
  virtual ~RandomGenerator() = default;
  // From min, inclusive, to max, exclusive; min when the range is empty.
  virtual int Range(int min, int max) = 0;
  // Between min and max, both inclusive.
  virtual float Range(float min, float max) = 0;
  // From 0 to 1, both inclusive.
  virtual float value() = 0;
};

class Random {
 public:
  static int Range(int min, int max) { return generator().Range(min, max); }
  static float Range(float min, float max) { return generator().Range(min, max); }
  static float value() { return generator().value(); }
  // Seeds the default generator (and makes it current again).
  static void InitState(uint32_t seed);
  // Replaces the generator; null puts the default one back.
  static void SetGenerator(std::shared_ptr<RandomGenerator> generator);
  static RandomGenerator& generator();
};

// The general-purpose generator seeded by the platform. A test may fix the seed that the
// platform would give.
class SystemRandom {
 public:
  SystemRandom();
  explicit SystemRandom(uint64_t seed);
  virtual ~SystemRandom() = default;
  // From 0, inclusive, to n, exclusive; 0 when n <= 0.
  virtual int Next(int n);
  // In [0, 1).
  virtual double NextDouble();

  static void SetPlatformSeed(std::optional<uint64_t> seed);

 private:
  std::mt19937_64 engine_;
};

}  // namespace engine
