#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace porrel::testing {

// A test server script of tests/servers, run with python3 (node for a .js script) on a free
// loopback port. The
// constructor returns once the script listens (it prints "PORT n") and throws
// std::runtime_error when it does not within ten seconds; the destructor stops it. The script
// also stops by itself when this process dies, since its standard input closes then.
class ScriptServer {
 public:
  explicit ScriptServer(const std::string& script, std::vector<std::string> args = {});
  ~ScriptServer();
  ScriptServer(const ScriptServer&) = delete;
  ScriptServer& operator=(const ScriptServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" (https for a TLS server), without a trailing slash.
  std::string baseUrl(const std::string& scheme = "http") const;

 private:
  void Stop();

  pid_t pid_ = -1;
  int stdinFd_ = -1;
  int stdoutFd_ = -1;
  int port_ = 0;
};

// tests/servers/<name> in the source tree.
std::filesystem::path ServerScript(const std::string& name);

}  // namespace porrel::testing
