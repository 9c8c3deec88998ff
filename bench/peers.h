#pragma once

// What the benchmarks that run the program start beside it: the local game server and an X
// display of its own.
#include <sys/types.h>

#include <string>
#include <vector>

#include "app/program_process.h"

namespace porrel::bench {

// The answer to a command of the program's --control; throws when none comes.
app::ControlChannel::Json Ask(app::ControlChannel& program, const std::string& command);
// The first object of an objects answer whose path holds `part` (and that can be tapped, when
// `tappable`), else null.
const app::ControlChannel::Json* Shown(const app::ControlChannel::Json& objects,
                                       const std::string& part, bool tappable);

// A local peer for the whole run: a Python server of tests/servers (the game server unless
// another script is named, with its arguments), on a free loopback port, ended when its
// standard input closes. Throws when it does not start.
class LocalServer {
 public:
  explicit LocalServer(const std::string& script = "game_server.py",
                       const std::vector<std::string>& args = {});
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  const std::string& url() const { return url_; }
  int port() const { return port_; }
  // One request to the server's test endpoints (a POST when `post` is given); the body of its
  // answer.
  std::string Exchange(const std::string& path, const std::string& post = "") const;

 private:
  pid_t pid_ = -1;
  int stop_ = -1;
  int port_ = 0;
  std::string url_;
};

// Xvfb on a display number that it chooses free, with one screen of that size.
using app::VirtualDisplay;

// The CPU time that a process and all its threads have had so far, in seconds.
double CpuSeconds(pid_t pid);

}  // namespace porrel::bench
