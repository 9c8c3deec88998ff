// The CPU that the program spends a wall second in its window while nothing on screen changes:
// on the home screen, and on a level whose board has settled. Each beside a bare SDL2 window of
// the same size (bare_window), measured in turns on the same X display in the same run. The
// figures are medians of the turns, in milliseconds of CPU a second (the X server's own beside
// them); "ratio" is the program's over the bare window's.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "app/program_process.h"
#include "bench/peers.h"

namespace {
namespace fs = std::filesystem;
using porrel::app::ControlChannel;
using porrel::bench::Ask;
using porrel::bench::CpuSeconds;
using porrel::bench::Shown;
using Json = ControlChannel::Json;
using Clock = std::chrono::steady_clock;

constexpr int kDisplayWidth = 1080, kDisplayHeight = 1920;
constexpr auto kTurn = std::chrono::seconds(2);

void Tap(ControlChannel& program, const Json& object) {
  Ask(program, "tap " + object["x"].dump() + " " + object["y"].dump());
}

// Asks for the objects until the answer satisfies `done`, tapping what `tap` names meanwhile.
Json WaitFor(ControlChannel& program, const std::function<bool(const Json&)>& done,
             const std::string& tap = "") {
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < deadline) {
    Json objects = Ask(program, "objects");
    if (done(objects)) return objects;
    if (const Json* button = tap.empty() ? nullptr : Shown(objects, tap, true))
      Tap(program, *button);
  }
  throw std::runtime_error("the program did not come to the screen waited for");
}

// Until what shows has stood still for a second of frames.
void WaitUntilStill(ControlChannel& program) {
  Json before;
  int still = 0;
  WaitFor(program, [&](const Json& objects) {
    Json now = objects["objects"];
    still = now == before ? still + 1 : 0;
    before = std::move(now);
    return still >= 60;
  });
}

// The width and height of a PNG file, from its header.
std::pair<int, int> PngSize(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  const auto at = [&](int i) {
    return static_cast<int>((header[i] << 24) | (header[i + 1] << 16) | (header[i + 2] << 8) |
                            header[i + 3]);
  };
  return {at(16), at(20)};
}

// CPU seconds a wall second of a process and of the X server, over one turn.
std::pair<double, double> CpuOverATurn(pid_t pid, pid_t server) {
  const Clock::time_point start = Clock::now();
  const double cpu = CpuSeconds(pid), serverCpu = CpuSeconds(server);
  std::this_thread::sleep_for(kTurn);
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  return {(CpuSeconds(pid) - cpu) / wall, (CpuSeconds(server) - serverCpu) / wall};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void IdleCpu(benchmark::State& state, bool onALevel) {
  porrel::bench::VirtualDisplay display(kDisplayWidth, kDisplayHeight);
  porrel::bench::LocalServer server;
  const fs::path data = fs::temp_directory_path() / ("porrel-idle-" + std::to_string(getpid()));
  fs::remove_all(data);
  fs::create_directories(data);
  const std::vector<std::string> environment = {
      "DISPLAY=" + display.name(), "XDG_DATA_HOME=" + data.string(), "SDL_AUDIODRIVER=dummy"};
  ControlChannel program = ControlChannel::Start(
      PORREL_PROGRAM, {"--server", server.url(), "--settings", (data / "settings.json").string()},
      data / "stderr.txt", environment);
  WaitFor(
      program,
      [](const Json& objects) {
        return Shown(objects, "Home Screen/", true) && !Shown(objects, "Login Screen", false);
      },
      "[Guest Login Btn]");
  if (onALevel)
    WaitFor(
        program, [](const Json& objects) { return Shown(objects, "Game Screen", false); },
        "Home Screen/[Play Btn]");
  WaitUntilStill(program);
  Ask(program, "screenshot " + (data / "size.png").string());
  const auto [width, height] = PngSize(data / "size.png");

  std::vector<double> ours, ourServer, bare, bareServer;
  porrel::app::ProgramStreams quiet;
  for (auto _ : state) {
    const auto [cpu, serverCpu] = CpuOverATurn(program.pid(), display.pid());
    ours.push_back(cpu);
    ourServer.push_back(serverCpu);
    const pid_t peer = porrel::app::StartProgram(PORREL_BARE_WINDOW,
                                                 {std::to_string(width), std::to_string(height)},
                                                 quiet, {"DISPLAY=" + display.name()});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // its window open
    const auto [peerCpu, peerServerCpu] = CpuOverATurn(peer, display.pid());
    ::kill(peer, SIGTERM);
    ::waitpid(peer, nullptr, 0);
    bare.push_back(peerCpu);
    bareServer.push_back(peerServerCpu);
    state.SetIterationTime(cpu);
  }
  Ask(program, "quit");
  ::waitpid(program.pid(), nullptr, 0);
  fs::remove_all(data);
  state.counters["ms_per_s"] = Median(ours) * 1000;
  state.counters["bare_ms_per_s"] = Median(bare) * 1000;
  state.counters["ratio"] = Median(bare) > 0 ? Median(ours) / Median(bare) : 0;
  state.counters["x_ms_per_s"] = Median(ourServer) * 1000;
  state.counters["bare_x_ms_per_s"] = Median(bareServer) * 1000;
  state.counters["width"] = width;
  state.counters["height"] = height;
}

void BM_IdleHomeCpu(benchmark::State& state) { IdleCpu(state, false); }
void BM_IdleLevelCpu(benchmark::State& state) { IdleCpu(state, true); }
BENCHMARK(BM_IdleHomeCpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_IdleLevelCpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace
