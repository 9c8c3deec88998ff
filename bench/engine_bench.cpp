#include <benchmark/benchmark.h>

#include <malloc.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/file_io.h"
#include "engine/core/game_object.h"
#include "engine/core/settings.h"

namespace {
using namespace engine;

class Counter : public Component {
 public:
  [[gnu::noinline]] void Update() override { ++ticks; }
  int ticks = 0;
};

// One frame of n live components whose Update is trivial.
void BM_FrameTick(benchmark::State& state) {
  Engine::Reset();
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) GameObject::Create("c")->AddComponent<Counter>();
  Engine::Tick(1.0f / 60);  // starts them
  for (auto _ : state) Engine::Tick(1.0f / 60);
  state.SetItemsProcessed(state.iterations() * n);
  Engine::Reset();
}
BENCHMARK(BM_FrameTick)->Arg(10000)->Arg(100000);

struct Plain {
  virtual ~Plain() = default;
  virtual void Update() = 0;
};
struct PlainCounter : Plain {
  // Out of line, so that the loop really makes the virtual call instead of inlining a guess.
  [[gnu::noinline]] void Update() override { ++ticks; }
  int ticks = 0;
};

// The floor: the same number of virtual calls in a bare loop.
void BM_PlainVirtualLoop(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<Plain>> items;
  for (int i = 0; i < n; ++i) items.push_back(std::make_unique<PlainCounter>());
  for (auto _ : state) {
    for (auto& p : items) p->Update();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PlainVirtualLoop)->Arg(10000)->Arg(100000);

// Heap bytes in use for a game object with one component, its share of the engine's slabs and
// the allocator's own overhead included. The pools keep the slabs of blocks freed before (by
// the runs before this one), so the pooled part (the object, its components and their records)
// is what the pools hand out, not what they take from the heap.
void BM_GameObjectMemory(benchmark::State& state) {
  constexpr int kObjects = 10000;
  double perObject = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Engine::Reset();
    state.ResumeTiming();
    const size_t before = mallinfo2().uordblks;
    const detail::PoolUse poolBefore = detail::PoolUsage();
    for (int i = 0; i < kObjects; ++i) GameObject::Create("c")->AddComponent<Counter>();
    const detail::PoolUse pool = detail::PoolUsage();
    const size_t heap = mallinfo2().uordblks - before - (pool.slabBytes - poolBefore.slabBytes);
    perObject = static_cast<double>(heap + pool.bytesInUse - poolBefore.bytesInUse) / kObjects;
  }
  state.counters["bytes_per_object"] = perObject;
  Engine::Reset();
}
BENCHMARK(BM_GameObjectMemory)->Iterations(3);

// A settings file of n keys, each holding a number.
std::filesystem::path SettingsFile(int n) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("porrel-bench-settings-" + std::to_string(n));
  std::string text = "{";
  for (int i = 0; i < n; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\": 1";
  WriteFileAtomically(file, text + "}");
  return file;
}

// Opening the settings: the file read and its keys taken in one pass.
void BM_SettingsLoad(benchmark::State& state) {
  const std::filesystem::path file = SettingsFile(static_cast<int>(state.range(0)));
  for (auto _ : state) Settings::Open(file);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  std::filesystem::remove(file);
}
BENCHMARK(BM_SettingsLoad)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Its peer: the same text parsed into the ordered tree, which inserts key by key.
void BM_SettingsOrderedTreeParse(benchmark::State& state) {
  const std::filesystem::path file = SettingsFile(static_cast<int>(state.range(0)));
  const std::string text = ReadFileBytes(file).value_or("{}");
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::ordered_json::parse(text));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  std::filesystem::remove(file);
}
BENCHMARK(BM_SettingsOrderedTreeParse)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}  // namespace
