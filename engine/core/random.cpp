/*
 * Serves random numbers from one replaceable generator shared by the whole process, and from a
 * separate Mersenne Twister engine in each SystemRandom. Random's static calls go through
 * generator(), which makes a generator seeded from std::random_device when none is set.
 * ResetRandom installs one with a fixed seed instead, so the draws after it repeat from run to
 * run.
 */
#include "engine/core/random.h"

#include "engine/core/engine.h"

namespace engine {
namespace {
// Xorshift128, seeded the way Mersenne Twister seeds its state.
class Xorshift final : public RandomGenerator {
 public:
  explicit Xorshift(uint32_t seed) {
    s_[0] = seed;
    // Adding i keeps the state from being all zero, which Next() could never leave: seed 0 gives
    // s_[1] = 1.
    for (uint32_t i = 1; i < 4; ++i) s_[i] = 1812433253u * (s_[i - 1] ^ (s_[i - 1] >> 30)) + i;
  }
  uint32_t Next() {
    uint32_t t = s_[0] ^ (s_[0] << 11);
    s_[0] = s_[1];
    s_[1] = s_[2];
    s_[2] = s_[3];
    s_[3] = s_[3] ^ (s_[3] >> 19) ^ t ^ (t >> 8);
    return s_[3];
  }
  int Range(int min, int max) override {
    if (max <= min) return min;
    // In 64 bits, as max - min can overflow an int. Range(-3, 4) has a span of 7, and a draw of 10
    // gives -3 + 3 = 0.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    return static_cast<int>(min + static_cast<int64_t>(Next() % span));
  }
  float Range(float min, float max) override { return min + (max - min) * value(); }
  // The low 23 bits over 2^23 - 1, so both 0 and 1 can come out.
  float value() override { return static_cast<float>(Next() & 0x7FFFFFu) / 8388607.0f; }

 private:
  uint32_t s_[4];
};

struct State {
  std::shared_ptr<RandomGenerator> current;
  std::optional<uint64_t> platformSeed;
};
State& GetState() {
  static State s;
  return s;
}

constexpr uint32_t kResetSeed = 0x5eed;

void ResetRandom() {
  GetState().current = std::make_shared<Xorshift>(kResetSeed);
  GetState().platformSeed.reset();
}
ENGINE_STATIC_RESET(ResetRandom);
}  // namespace

void Random::InitState(uint32_t seed) { GetState().current = std::make_shared<Xorshift>(seed); }

void Random::SetGenerator(std::shared_ptr<RandomGenerator> generator) {
  GetState().current = generator ? std::move(generator) : std::make_shared<Xorshift>(kResetSeed);
}

RandomGenerator& Random::generator() {
  State& s = GetState();
  if (!s.current) s.current = std::make_shared<Xorshift>(std::random_device{}());
  return *s.current;
}

// The platform seed is read only here, so changing it leaves existing objects alone.
SystemRandom::SystemRandom()
    : engine_(GetState().platformSeed ? *GetState().platformSeed
                                      : (static_cast<uint64_t>(std::random_device{}()) << 32) ^
                                            std::random_device{}()) {}

SystemRandom::SystemRandom(uint64_t seed) : engine_(seed) {}

int SystemRandom::Next(int n) {
  if (n <= 0) return 0;
  return static_cast<int>(engine_() % static_cast<uint64_t>(n));
}

// The top 53 bits fit a double exactly; the largest result is 1 - 2^-53.
double SystemRandom::NextDouble() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

void SystemRandom::SetPlatformSeed(std::optional<uint64_t> seed) { GetState().platformSeed = seed; }

}  // namespace engine
