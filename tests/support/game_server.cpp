/*
 * The fake server runs as a script process, and its control calls are blocking HTTP exchanges that
 * share ExchangeJson. A failed request becomes an exception carrying the URL, the error and the
 * response body.
 */
#include "tests/support/game_server.h"

#include <stdexcept>

namespace porrel::testing {

nlohmann::json ExchangeJson(engine::WebRequest request) {
  request.SetTimeout(10);
  if (request.SendBlocking() != engine::WebRequestResult::Success)
    throw std::runtime_error("test server: " + request.url() + ": " + request.error() + " " +
                             request.text());
  return nlohmann::json::parse(request.text());
}

namespace {

std::vector<std::string> HostArguments(const std::vector<std::string>& hosts) {
  // With no extra hosts the option is left out altogether, rather than passed with an empty value.
  if (hosts.empty()) return {};
  std::string joined;
  // The comma goes before every host but the first: "a" and "b" become "a,b", one argument.
  for (const std::string& host : hosts) joined += (joined.empty() ? "" : ",") + host;
  return {"--hosts", joined};
}

}  // namespace

FakeGameServer::FakeGameServer(const std::vector<std::string>& hosts)
    : server_(ServerScript("game_server.py").string(), HostArguments(hosts)) {}

nlohmann::json FakeGameServer::Control(const nlohmann::json& settings) {
  return ExchangeJson(
      engine::WebRequest::Post(baseUrl() + "/_control", settings.dump(), "application/json"));
}

nlohmann::json FakeGameServer::Requests() {
  return ExchangeJson(engine::WebRequest::Get(baseUrl() + "/_requests"));
}

}  // namespace porrel::testing
