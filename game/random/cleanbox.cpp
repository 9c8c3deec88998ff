/*
 * Keeps the random state that the game core shares: a double stepping through a fixed sequence,
 * and one general generator behind RandomValue and RandomIndex. The general generator is created
 * on first use unless one was set before. NewGeneralGenerator hands its caller a separate
 * generator and leaves the shared one alone.
 */
#include "game/random/cleanbox.h"

#include <cmath>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/random.h"

namespace Porrel {
namespace {
std::unique_ptr<engine::SystemRandom>& RndSlot() {
  static std::unique_ptr<engine::SystemRandom> rnd;
  return rnd;
}
Cleanbox::GeneratorFactory& FactorySlot() {
  static Cleanbox::GeneratorFactory factory;
  return factory;
}
engine::SystemRandom& Rnd() {
  auto& rnd = RndSlot();
  if (!rnd) rnd = std::make_unique<engine::SystemRandom>();
  return *rnd;
}
}  // namespace

ENGINE_STATIC_RESET(Cleanbox::InitializeStatic);

void Cleanbox::InitializeStatic() {
  DeterministicState = 456;
  RndSlot().reset();
  FactorySlot() = nullptr;
}

void Cleanbox::SetGeneralGenerator(std::unique_ptr<engine::SystemRandom> generator) {
  RndSlot() = std::move(generator);
}

std::unique_ptr<engine::SystemRandom> Cleanbox::NewGeneralGenerator() {
  if (FactorySlot())
    if (auto generator = FactorySlot()()) return generator;
  return std::make_unique<engine::SystemRandom>();
}

void Cleanbox::SetGeneratorFactory(GeneratorFactory factory) { FactorySlot() = std::move(factory); }

double Cleanbox::DeterministicRandomValue() {
  // Separate statements: each operation rounds to double before the next.
  const double product = DeterministicState * 1103515245.0;
  const double sum = product + 12345.0;
  // fmod keeps the state below 2147483648: from 456 the sum is 503202964065, the new state
  // 691790433 and the result about 0.322.
  DeterministicState = std::fmod(sum, 2147483648.0);
  return DeterministicState / 2147483647.0;
}

double Cleanbox::RandomValue() { return Rnd().NextDouble(); }

int Cleanbox::RandomIndex(int n) { return Rnd().Next(n); }

}  // namespace Porrel
