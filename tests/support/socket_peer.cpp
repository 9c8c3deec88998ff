/*
 * Runs a socket server script for a test and steers it over HTTP: settings go out as a JSON POST,
 * the log comes back from a GET.
 */
#include "tests/support/socket_peer.h"

#include <algorithm>

#include "tests/support/game_server.h"

namespace porrel::testing {

// scheme_ is declared before server_, so args is searched for --tls before it is moved away.
SocketPeer::SocketPeer(std::vector<std::string> args, const std::string& script)
    : scheme_(std::find(args.begin(), args.end(), "--tls") != args.end() ? "https" : "http"),
      server_(ServerScript(script).string(), std::move(args)) {}

nlohmann::json SocketPeer::Control(const nlohmann::json& settings) {
  return ExchangeJson(
      engine::WebRequest::Post(url() + "/_control", settings.dump(), "application/json"));
}

nlohmann::json SocketPeer::Log() { return ExchangeJson(engine::WebRequest::Get(url() + "/_log")); }

}  // namespace porrel::testing
