/*
 * Gives benchmarks what they need to drive a program and measure it beside a peer. Ask sends a
 * command over the control channel and returns the JSON that Shown can search, LocalServer keeps a
 * Python script serving on loopback while the object lives, and CpuSeconds reads a running total
 * from /proc, so a caller takes two readings and subtracts.
 */
#include "bench/peers.h"

#include <curl/curl.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace porrel::bench {
namespace {
// The interpreter that has the server's web framework, as scripts/run picks it.
std::string Python() {
  return std::system("python3 -c 'import flask' 2>/dev/null") == 0 ? "python3" : "/usr/bin/python3";
}

// Reads one line from a descriptor, up to its end.
std::string ReadLine(int fd) {
  // The newline is kept in the result. If the writer closes early, what came so far is returned,
  // possibly nothing.
  std::string said;
  char c;
  while (said.find('\n') == std::string::npos && ::read(fd, &c, 1) == 1) said += c;
  return said;
}
}  // namespace

app::ControlChannel::Json Ask(app::ControlChannel& program, const std::string& command) {
  std::variant<app::ControlChannel::Json, std::string> answer =
      program.Ask(command, std::chrono::seconds(30));
  // The string alternative carries the reason for a failure; throwing it leaves callers with JSON
  // only.
  if (const std::string* why = std::get_if<std::string>(&answer)) throw std::runtime_error(*why);
  return std::get<app::ControlChannel::Json>(std::move(answer));
}

// Returns the first object whose path contains the part, or null. The pointer leads into the
// caller's JSON, so it is valid only as long as that is. With tappable set, an object without an
// "interactable" entry is passed over.
const app::ControlChannel::Json* Shown(const app::ControlChannel::Json& objects,
                                       const std::string& part, bool tappable) {
  for (const app::ControlChannel::Json& object : objects["objects"])
    if (object.value("path", "").find(part) != std::string::npos &&
        (!tappable || object.value("interactable", false)))
      return &object;
  return nullptr;
}

LocalServer::LocalServer(const std::string& script, const std::vector<std::string>& args) {
  int input[2], output[2];
  if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
    throw std::runtime_error("no pipes for " + script);
  app::ProgramStreams streams;
  streams.input = input[0];
  streams.output = output[1];
  std::vector<std::string> words = {
      "-B", std::string(PORREL_SOURCE_DIR) + "/tests/servers/" + script, "--stop-on-stdin-close"};
  words.insert(words.end(), args.begin(), args.end());
  pid_ = app::StartProgram(Python(), words, streams, {});
  ::close(input[0]);
  ::close(output[1]);
  stop_ = input[1];
  // It says "PORT n" once it listens.
  const std::string said = ReadLine(output[0]);
  ::close(output[0]);
  // A script that dies early closes its output, so the line lacks the prefix and the message shows
  // whatever it did print.
  if (pid_ <= 0 || said.rfind("PORT ", 0) != 0)
    throw std::runtime_error(script + " did not start: " + said);
  port_ = std::stoi(said.substr(5));
  url_ = "http://127.0.0.1:" + std::to_string(port_);
}

LocalServer::~LocalServer() {
  ::close(stop_);
  if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
}

std::string LocalServer::Exchange(const std::string& path, const std::string& post) const {
  CURL* curl = curl_easy_init();
  std::string body;
  const std::string address = url_ + path;
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
  if (!post.empty()) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, post.c_str());
  // The unary plus turns the lambda into a plain function pointer, which the variadic
  // curl_easy_setopt needs. Returning a count other than n would make libcurl abort the transfer.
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

double CpuSeconds(pid_t pid) {
  // Each thread's time on a CPU, in nanoseconds, is the first number of its schedstat.
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  double seconds = 0;
  DIR* dir = ::opendir(tasks.c_str());
  // A process that is already gone reads as zero rather than as an error.
  if (!dir) return 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
    double nanoseconds = 0;
    // A thread may end between the listing and the open; the read then fails and adds nothing. Two
    // threads at 1500000000 and 500000000 give 2.0 seconds.
    if (stat >> nanoseconds) seconds += nanoseconds / 1e9;
  }
  ::closedir(dir);
  return seconds;
}

}  // namespace porrel::bench
