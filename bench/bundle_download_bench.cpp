// A remote bundle of 100 MiB downloaded through the remote bundle provider from the local
// bundle server: the peak memory of the process above its baseline while it comes, beside the
// same download held in memory whole (a plain request). The peak is the kernel's high-water
// mark of the resident set, reset before each run.
#include <benchmark/benchmark.h>
#include <zip.h>
#include <zlib.h>

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>

#include "assets/remote/s3_bundle_provider.h"
#include "bench/peers.h"
#include "engine/assets/assets.h"
#include "engine/content/content.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/net/web_request.h"

namespace {
namespace fs = std::filesystem;

constexpr uint64_t kBundleBytes = uint64_t{100} << 20;
// What the provider's download may cost at most, whatever the bundle's size.
constexpr double kPeakLimit = 64.0 * (1 << 20);

// "VmRSS" or "VmHWM" of this process, in bytes.
double StatusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(line.find(':') + 1)) * 1024;
  throw std::runtime_error(std::string("no ") + field + " in /proc/self/status");
}

// The high-water mark starts again from the resident set now.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The served folder with big.zip: a probe text and 100 MiB that do not compress, stored.
struct Served {
  fs::path root = fs::temp_directory_path() / ("porrel-bundle-bench-" + std::to_string(getpid()));
  uint32_t crc = 0;
  int64_t size = 0;

  Served() {
    fs::remove_all(root);
    fs::create_directories(root / "served");
    const fs::path noise = root / "noise";
    {
      std::ofstream out(noise, std::ios::binary);
      std::string chunk(1 << 20, '\0');
      uint32_t state = 1;
      for (uint64_t written = 0; written < kBundleBytes; written += chunk.size()) {
        for (char& c : chunk) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      }
    }
    const fs::path file = root / "served" / "big.zip";
    int error = 0;
    zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    static const char probe[] = "the probe";
    zip_int64_t index =
        zip_file_add(zip, "noise", zip_source_file(zip, noise.c_str(), 0, -1), ZIP_FL_OVERWRITE);
    zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    zip_file_add(zip, "probe.txt", zip_source_buffer(zip, probe, sizeof probe - 1, 0),
                 ZIP_FL_OVERWRITE);
    if (!zip || zip_close(zip) != 0) throw std::runtime_error("cannot write " + file.string());
    fs::remove(noise);
    std::ifstream in(file, std::ios::binary);
    std::string buffer(1 << 20, '\0');
    uLong sum = crc32(0L, Z_NULL, 0);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
      sum =
          crc32(sum, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(in.gcount()));
    crc = static_cast<uint32_t>(sum);
    size = static_cast<int64_t>(fs::file_size(file));
  }
  ~Served() { fs::remove_all(root); }
};

Served& TheBundle() {
  static Served served;
  return served;
}

// Frames until the condition holds, at most a minute.
void RunUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("no end in a minute");
    engine::Engine::Tick(1.0f / 60.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Runs `prepare` and then `download` once per iteration against the bundle server, and reports
// the highest peak of the resident set above its level before `download`.
double MeasurePeak(benchmark::State& state,
                   const std::function<void(const porrel::bench::LocalServer&)>& prepare,
                   const std::function<void(const porrel::bench::LocalServer&)>& download) {
  engine::Log::SetConsoleEnabled(false);
  Served& served = TheBundle();
  porrel::bench::LocalServer server("bundle_server.py",
                                    {"--root", (served.root / "served").string()});
  double peakAbove = 0;
  for (auto _ : state) {
    engine::Engine::Reset();
    prepare(server);
    const double baseline = StatusBytes("VmRSS");
    ResetPeak();
    download(server);
    peakAbove = std::max(peakAbove, StatusBytes("VmHWM") - baseline);
  }
  engine::Engine::Reset();
  state.counters["peak_above_baseline_MiB"] = peakAbove / (1 << 20);
  state.counters["bundle_MiB"] = static_cast<double>(served.size) / (1 << 20);
  return peakAbove;
}

void BM_RemoteBundleThroughTheProvider(benchmark::State& state) {
  const Served& served = TheBundle();
  const fs::path content = served.root / "content", cache = served.root / "cache";
  auto prepare = [&](const porrel::bench::LocalServer& server) {
    fs::remove_all(content);
    fs::remove_all(cache);
    fs::create_directories(content);
    std::ofstream(content / "catalog.json") << nlohmann::json{
        {"bundles",
         {{{"name", "big"},
           {"provider", "S3BundleProvider"},
           {"path", "http://bundles.localhost:" + std::to_string(server.port()) + "/big.zip"},
           {"size", served.size},
           {"options", {{"crc", served.crc}, {"hash", "0123456789abcdef0123456789abcdef"}}}}}},
        {"assets",
         {{{"address", "Probe"},
           {"type", "TextAsset"},
           {"bundle", "big"},
           {"path", "probe.txt"}}}}};
    if (!engine::Content::Initialize(content, cache)) throw std::runtime_error("no catalog");
    engine::GameObject::Create("Bundles")->AddComponent<Tovrin::AddS3BundleProvider>();
  };
  auto download = [](const porrel::bench::LocalServer&) {
    auto probe = engine::Content::LoadAssetAsync<engine::TextAsset>("Probe");
    RunUntil([&] { return probe.IsDone(); });
    if (probe.Status() != engine::AsyncOperationStatus::Succeeded)
      throw std::runtime_error(probe.OperationException().value_or("the load failed"));
    engine::Content::Release(probe);
  };
  if (MeasurePeak(state, prepare, download) > kPeakLimit)
    state.SkipWithError("the download's peak memory is over 64 MiB");
}
BENCHMARK(BM_RemoteBundleThroughTheProvider)->Unit(benchmark::kMillisecond)->Iterations(3);

// The peer: one request that holds the whole body in memory.
void BM_RemoteBundleHeldInMemory(benchmark::State& state) {
  auto prepare = [](const porrel::bench::LocalServer&) {
    engine::WebRequest::SetMaxResponseBytes(kBundleBytes * 2);
  };
  auto download = [](const porrel::bench::LocalServer& server) {
    engine::WebRequest request = engine::WebRequest::Get(server.url() + "/big.zip");
    if (request.SendBlocking() != engine::WebRequestResult::Success)
      throw std::runtime_error(request.error());
  };
  MeasurePeak(state, prepare, download);
}
BENCHMARK(BM_RemoteBundleHeldInMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
