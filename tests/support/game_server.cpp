#include "tests/support/game_server.h"

#include <stdexcept>

#include "engine/net/web_request.h"

namespace porrel::testing {
namespace {

nlohmann::json Exchange(engine::WebRequest request) {
  request.SetTimeout(10);
  if (request.SendBlocking() != engine::WebRequestResult::Success)
    throw std::runtime_error("fake game server: " + request.url() + ": " + request.error() + " " +
                             request.text());
  return nlohmann::json::parse(request.text());
}

}  // namespace

FakeGameServer::FakeGameServer() : server_(ServerScript("game_server.py").string()) {}

nlohmann::json FakeGameServer::Control(const nlohmann::json& settings) {
  return Exchange(
      engine::WebRequest::Post(baseUrl() + "/_control", settings.dump(), "application/json"));
}

nlohmann::json FakeGameServer::Requests() {
  return Exchange(engine::WebRequest::Get(baseUrl() + "/_requests"));
}

}  // namespace porrel::testing
