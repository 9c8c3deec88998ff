/*
 * Runs a Python script from tests/servers as a child process and talks to it over loopback HTTP.
 * The constructor blocks until the child has printed its port, so url_ and port_ are set before a
 * caller can use Exchange. The write end of the child's standard input stays open in stop_ for the
 * object's lifetime, and closing it is the signal to end.
 */
#include "bench/local_peer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "app/program_process.h"

namespace porrel::bench {
namespace {

// The interpreter that has the game server's web framework, as scripts/run picks it.
std::string Python() {
  return std::system("python3 -c 'import flask' 2>/dev/null") == 0 ? "python3" : "/usr/bin/python3";
}

}  // namespace

LocalPeer::LocalPeer(const std::string& script, const std::vector<std::string>& args) {
  int input[2], output[2];
  // Close-on-exec keeps these ends out of other programs started later; an inherited copy of the
  // write end would hold the child's input open after stop_ is closed.
  if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
    throw std::runtime_error("no pipes for " + script);
  porrel::app::ProgramStreams streams;
  streams.input = input[0];
  streams.output = output[1];
  std::vector<std::string> words = {
      "-B", std::string(PORREL_SOURCE_DIR) + "/tests/servers/" + script, "--stop-on-stdin-close"};
  words.insert(words.end(), args.begin(), args.end());
  pid_ = porrel::app::StartProgram(Python(), words, streams, {});
  ::close(input[0]);
  ::close(output[1]);
  stop_ = input[1];
  // It says "PORT n" once it listens.
  std::string said;
  char c;
  while (said.find('\n') == std::string::npos && ::read(output[0], &c, 1) == 1) said += c;
  ::close(output[0]);
  if (pid_ <= 0 || said.rfind("PORT ", 0) != 0)
    throw std::runtime_error(script + " did not start: " + said);
  // For "PORT 5000\n", substr(5) leaves "5000\n" and stoi stops at the newline, giving 5000.
  port_ = std::stoi(said.substr(5));
  url_ = "http://127.0.0.1:" + std::to_string(port_);
}

LocalPeer::~LocalPeer() {
  ::close(stop_);
  // Waiting before the close would hang, since the script ends on the end of its input.
  if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
}

std::string LocalPeer::Exchange(const std::string& path, const std::string& post) const {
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
  // An HTTP error status still counts as CURLE_OK here, so its body is returned like any other.
  if (done != CURLE_OK) throw std::runtime_error(url_ + " did not answer " + path);
  return body;
}

}  // namespace porrel::bench
