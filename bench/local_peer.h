#pragma once

// A loopback peer of tests/servers for a benchmark: the Python script on a free port, ended
// when its standard input closes (so also when the benchmark dies).

#include <sys/types.h>

#include <string>
#include <vector>

namespace porrel::bench {

class LocalPeer {
 public:
  // Throws std::runtime_error when the script does not start.
  explicit LocalPeer(const std::string& script, const std::vector<std::string>& args = {});
  ~LocalPeer();
  LocalPeer(const LocalPeer&) = delete;
  LocalPeer& operator=(const LocalPeer&) = delete;

  // "http://127.0.0.1:<port>".
  const std::string& url() const { return url_; }
  int port() const { return port_; }

  // One request to the peer's test endpoints (a POST when `post` is given); the body of its
  // answer. Throws std::runtime_error when it does not answer.
  std::string Exchange(const std::string& path, const std::string& post = "") const;

 private:
  pid_t pid_ = -1;
  int stop_ = -1;
  int port_ = 0;
  std::string url_;
};

}  // namespace porrel::bench
