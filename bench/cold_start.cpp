// Starting the program against the local game server on loopback: process start to its first
// frame, headless, and the cold start from process start to the home screen's first frame, with
// the guest login tapped once as soon as the login screen takes it, headless and in the window
// (on an X display of its own). Beside the cold start, the time the server itself took to answer
// the status and login requests of that start. And the first_frame program's whole run, beside
// its bare process start; the program's own headless run of one frame, beside a bare hello
// program.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/program_process.h"
#include "bench/peers.h"

namespace {
namespace fs = std::filesystem;
using porrel::app::ControlChannel;
using Json = ControlChannel::Json;
using Clock = std::chrono::steady_clock;
using porrel::bench::Ask;
using porrel::bench::LocalServer;
using porrel::bench::Shown;
using porrel::bench::VirtualDisplay;

// The data folder of one start, made empty: a first start, with no settings kept.
fs::path FreshDataFolder() {
  const fs::path data =
      fs::temp_directory_path() / ("porrel-cold-start-" + std::to_string(getpid()));
  fs::remove_all(data);
  fs::create_directories(data);
  return data;
}

// The program against the server, headless, or in the window on the display given.
ControlChannel StartProgram(const LocalServer& server, const fs::path& data,
                            const std::optional<std::string>& display = std::nullopt) {
  std::vector<std::string> args = {"--server", server.url(), "--settings",
                                   (data / "settings.json").string()};
  std::vector<std::string> environment = {"XDG_DATA_HOME=" + data.string(),
                                          "SDL_AUDIODRIVER=dummy"};
  if (display)
    environment.push_back("DISPLAY=" + *display);
  else
    args.insert(args.begin(), "--headless");
  return ControlChannel::Start(PORREL_PROGRAM, args, data / "stderr.txt", environment);
}

void Quit(ControlChannel& program) {
  Ask(program, "quit");
  ::waitpid(program.pid(), nullptr, 0);
}

// Process start to the first frame: the first command is answered in that frame's dispatch.
void BM_FirstFrame(benchmark::State& state) {
  LocalServer server;
  for (auto _ : state) {
    const fs::path data = FreshDataFolder();
    const Clock::time_point started = Clock::now();
    ControlChannel program = StartProgram(server, data);
    Ask(program, "objects");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
    Quit(program);
  }
  fs::remove_all(FreshDataFolder());
}
BENCHMARK(BM_FirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Process start to the first answer that lists the home screen; the guest button is tapped once,
// as soon as the login screen takes taps.
void ColdStartToHome(benchmark::State& state, const std::optional<std::string>& display) {
  LocalServer server;
  double statusMs = 0, loginMs = 0;
  for (auto _ : state) {
    const fs::path data = FreshDataFolder();
    server.Exchange("/_control", R"({"clearRequests": true})");
    const Clock::time_point started = Clock::now();
    ControlChannel program = StartProgram(server, data, display);
    std::optional<Clock::time_point> home;
    bool tapped = false;
    // A start that never reaches home is a failed run, not a run that never ends.
    const Clock::time_point deadline = started + std::chrono::seconds(60);
    while (!home) {
      if (Clock::now() > deadline) {
        state.SkipWithError("the program did not reach the home screen");
        return;
      }
      const Json objects = Ask(program, "objects");
      if (Shown(objects, "Home Screen/", false)) {
        home = Clock::now();
      } else if (const Json* guest = Shown(objects, "[Guest Login Btn]", true); guest && !tapped) {
        Ask(program, "tap " + (*guest)["x"].dump() + " " + (*guest)["y"].dump());
        tapped = true;
      }
    }
    state.SetIterationTime(std::chrono::duration<double>(*home - started).count());
    Quit(program);
    for (const Json& request : Json::parse(server.Exchange("/_requests"))) {
      const double ms = request.value("answerMs", 0.0);
      if (request["path"] == "/requestServerStatus") statusMs += ms;
      if (request["path"] == "/requestLogin") loginMs += ms;
    }
  }
  fs::remove_all(FreshDataFolder());
  const auto runs = static_cast<double>(state.iterations());
  state.counters["server_status_ms"] = statusMs / runs;
  state.counters["server_login_ms"] = loginMs / runs;
}

void BM_ColdStartToHome(benchmark::State& state) { ColdStartToHome(state, std::nullopt); }
// The same in the window, on a virtual display started once for all the runs.
void BM_ColdStartToHomeInWindow(benchmark::State& state) {
  static VirtualDisplay display(1080, 1920);
  ColdStartToHome(state, display.name());
}
// Each repetition is one start; the median of 10 is the figure.
BENCHMARK(BM_ColdStartToHome)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ColdStartToHomeInWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// One run of a program from its start to its exit. Each repetition is one run; the median of
// 20 is the figure.
void RunToExit(benchmark::State& state, const std::string& program,
               const std::vector<std::string>& args,
               const std::vector<std::string>& environment = {}) {
  porrel::app::ProgramStreams quiet;
  quiet.outputFile = quiet.errorFile = "/dev/null";
  for (auto _ : state) {
    const Clock::time_point started = Clock::now();
    const pid_t pid = porrel::app::StartProgram(program, args, quiet, environment);
    int status = -1;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      state.SkipWithError((program + " did not exit 0").c_str());
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
  }
}
// The first_frame program: the sample content, the game scene and one frame, no window, no
// server.
void BM_GameFirstFrame(benchmark::State& state) { RunToExit(state, PORREL_FIRST_FRAME, {}); }
// The same program ending as its main begins: what starting any process of it costs.
void BM_GameProcessStart(benchmark::State& state) {
  RunToExit(state, PORREL_FIRST_FRAME, {"--at-main"});
}
// The program itself, headless, for one frame (with a data folder of its own, no server).
void BM_HeadlessOneFrame(benchmark::State& state) {
  const fs::path data = FreshDataFolder();
  RunToExit(state, PORREL_PROGRAM,
            {"--headless", "--frames", "1", "--settings", (data / "settings.json").string()},
            {"XDG_DATA_HOME=" + data.string()});
  fs::remove_all(data);
}
// Its peer: a bare hello program.
void BM_HelloProcess(benchmark::State& state) { RunToExit(state, PORREL_HELLO, {}); }
BENCHMARK(BM_GameFirstFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_GameProcessStart)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_HeadlessOneFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_HelloProcess)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);

}  // namespace
