// Starting the program against the local game server on loopback: process start to its first
// frame, headless, and the cold start from process start to the home screen's first frame, with
// the guest login tapped once as soon as the login screen takes it, headless and in the window
// (on a virtual display of its own). Beside the cold start, the time the server itself took to
// answer the status and login requests of that start. And the first_frame program's whole run,
// beside its bare process start.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "app/program_process.h"

namespace {
namespace fs = std::filesystem;
using porrel::app::ControlChannel;
using Json = ControlChannel::Json;
using Clock = std::chrono::steady_clock;

// The local game server for the whole run: the Python server of tests/servers, on a free
// loopback port, ended when its standard input closes.
class LocalServer {
 public:
  LocalServer() {
    int input[2], output[2];
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
      throw std::runtime_error("no pipes for the game server");
    porrel::app::ProgramStreams streams;
    streams.input = input[0];
    streams.output = output[1];
    const std::string script = std::string(PORREL_SOURCE_DIR) + "/tests/servers/game_server.py";
    pid_ =
        porrel::app::StartProgram(Python(), {"-B", script, "--stop-on-stdin-close"}, streams, {});
    ::close(input[0]);
    ::close(output[1]);
    stop_ = input[1];
    // It says "PORT n" once it listens.
    std::string said;
    char c;
    while (said.find('\n') == std::string::npos && ::read(output[0], &c, 1) == 1) said += c;
    ::close(output[0]);
    if (pid_ <= 0 || said.rfind("PORT ", 0) != 0)
      throw std::runtime_error("the game server did not start: " + said);
    url_ = "http://127.0.0.1:" + std::to_string(std::stoi(said.substr(5)));
  }
  ~LocalServer() {
    ::close(stop_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }

  const std::string& url() const { return url_; }

  // One request to the server's test endpoints; the body of its answer.
  std::string Exchange(const std::string& path, const std::string& post = "") const {
    CURL* curl = curl_easy_init();
    std::string body;
    const std::string address = url_ + path;
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    if (!post.empty()) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, post.c_str());
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t, size_t n, void* out) {
          static_cast<std::string*>(out)->append(data, n);
          return n;
        });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode done = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (done != CURLE_OK) throw std::runtime_error("the game server did not answer " + path);
    return body;
  }

 private:
  // The interpreter that has the server's web framework, as scripts/run picks it.
  static std::string Python() {
    return std::system("python3 -c 'import flask' 2>/dev/null") == 0 ? "python3"
                                                                     : "/usr/bin/python3";
  }

  pid_t pid_ = -1;
  int stop_ = -1;
  std::string url_;
};

const Json* Shown(const Json& objects, const std::string& part, bool tappable) {
  for (const Json& object : objects["objects"])
    if (object.value("path", "").find(part) != std::string::npos &&
        (!tappable || object.value("interactable", false)))
      return &object;
  return nullptr;
}

Json Ask(ControlChannel& program, const std::string& command) {
  std::variant<Json, std::string> answer = program.Ask(command, std::chrono::seconds(30));
  if (const std::string* why = std::get_if<std::string>(&answer)) throw std::runtime_error(*why);
  return std::get<Json>(std::move(answer));
}

// The data folder of one start, made empty: a first start, with no settings kept.
fs::path FreshDataFolder() {
  const fs::path data =
      fs::temp_directory_path() / ("porrel-cold-start-" + std::to_string(getpid()));
  fs::remove_all(data);
  fs::create_directories(data);
  return data;
}

// A virtual X display for the window, ended with the benchmark: Xvfb picks a free display and
// says its number.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for Xvfb");
    porrel::app::ProgramStreams streams;
    streams.output = output[1];
    streams.errorFile = "/dev/null";
    pid_ = porrel::app::StartProgram(
        "Xvfb", {"-displayfd", "1", "-screen", "0", "1080x1920x24", "-nolisten", "tcp"}, streams,
        {});
    ::close(output[1]);
    std::string said;
    char c;
    while (said.find('\n') == std::string::npos && ::read(output[0], &c, 1) == 1) said += c;
    ::close(output[0]);
    if (pid_ <= 0 || said.empty()) throw std::runtime_error("Xvfb did not start");
    display_ = ":" + said.substr(0, said.find('\n'));
  }
  ~VirtualDisplay() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  const std::string& name() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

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
    while (!home) {
      const Json objects = Ask(program, "objects");
      if (Shown(objects, "Home Screen/", false)) {
        home = Clock::now();
      } else if (const Json* guest = Shown(objects, "Login Screen/[Guest Login Btn]", true);
                 guest && !tapped) {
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
  static VirtualDisplay display;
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

// One run of the first_frame program: the sample content, the game scene and one frame, no
// window, no server. Each repetition is one run; the median of 20 is the figure.
void RunFirstFrame(benchmark::State& state, std::vector<std::string> args) {
  porrel::app::ProgramStreams quiet;
  quiet.outputFile = quiet.errorFile = "/dev/null";
  for (auto _ : state) {
    const Clock::time_point started = Clock::now();
    const pid_t pid = porrel::app::StartProgram(PORREL_FIRST_FRAME, args, quiet, {});
    int status = -1;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      state.SkipWithError("first_frame did not exit 0");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
  }
}
void BM_GameFirstFrame(benchmark::State& state) { RunFirstFrame(state, {}); }
// The same program ending as its main begins: what starting any process of it costs.
void BM_GameProcessStart(benchmark::State& state) { RunFirstFrame(state, {"--at-main"}); }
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

}  // namespace
