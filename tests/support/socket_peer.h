#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "tests/support/script_server.h"

namespace porrel::testing {

// The Socket.IO peer of tests/servers/socket_server.js (the npm socket.io server) on a free
// loopback port, for as long as this object lives. Control and Log throw std::runtime_error
// when it does not answer.
class SocketPeer {
 public:
  explicit SocketPeer(std::vector<std::string> args = {},
                      const std::string& script = "socket_server.js");

  int port() const { return server_.port(); }
  // "http://127.0.0.1:<port>" ("https" when started with --tls).
  std::string url() const { return server_.baseUrl(scheme_); }

  // e.g. {"delayMs": 500}, {"disconnect": true}, {"restartMs": 300}; gives the settings in force.
  nlohmann::json Control(const nlohmann::json& settings);
  // {"connections": [{socketId, sid, protocol}], "packets": [{event, requestID, class, seed,
  // signatureValid, argumentType}], "disconnects": [reason]}.
  nlohmann::json Log();

 private:
  std::string scheme_;
  ScriptServer server_;
};

// The hostile peer of tests/servers/hostile_socket_server.py: a WebSocket server of its own that
// breaks the protocol as its settings say. Control replaces the settings and starts a new log:
// {"connections": [seconds], "pings": [[connection, seconds]], "blocked", "flooded", "done"}.
class HostileSocketPeer : public SocketPeer {
 public:
  HostileSocketPeer() : SocketPeer({}, "hostile_socket_server.py") {}
};

}  // namespace porrel::testing
