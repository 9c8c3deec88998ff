#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "engine/net/web_request.h"
#include "tests/support/script_server.h"

namespace porrel::testing {

// Sends a control request to a test server and reads its JSON answer; throws
// std::runtime_error when it fails.
nlohmann::json ExchangeJson(engine::WebRequest request);

// The fake game server of tests/servers/game_server.py on a free loopback port, for as long as
// this object lives. Control and Requests talk to it with blocking requests and throw
// std::runtime_error when it does not answer.
class FakeGameServer {
 public:
  // `hosts`: further loopback addresses to listen on, on the same port (candidate hosts of
  // discovery, each with its own heartbeat answer).
  explicit FakeGameServer(const std::vector<std::string>& hosts = {});

  int port() const { return server_.port(); }
  // "http://127.0.0.1:<port>": the base to which the request paths are appended.
  std::string baseUrl() const { return server_.baseUrl(); }
  // "http://<host>:<port>" for one of the addresses it listens on.
  std::string baseUrl(const std::string& host) const {
    return "http://" + host + ":" + std::to_string(port());
  }

  // POST /_control, e.g. {"timeout": 3, "timeoutSeconds": 2}; gives the settings in force.
  nlohmann::json Control(const nlohmann::json& settings);
  // Every request the server received, oldest first: path, method, query, contentType,
  // body, and the decoded packet, message and authData, seed and signatureValid.
  nlohmann::json Requests();

 private:
  ScriptServer server_;
};

}  // namespace porrel::testing
