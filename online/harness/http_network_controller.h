#pragma once

// A development harness for the HTTP transport: placed in a scene, it makes its own
// GameHttpClient for the development server, asks for the server status once at start and
// logs what comes back. Login and message requests are there for manual tests. It logs no
// credential.

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "online/transport/game_http_client.h"

class HttpNetworkController : public engine::Component, public GameHttpClient::Listener {
 public:
  // The development server's address.
  static constexpr const char* kUrlSettingKey = "porrel.harness.httpUrl";
  static constexpr const char* kDefaultUrl = "http://127.0.0.1:9014";
  static constexpr int kTimeoutSeconds = 10;
  // What a request made before the harness's first frame gets.
  static constexpr const char* kNoClient = "Error: HTTP client is not started!";

  static inline engine::Ref<HttpNetworkController> Instance;

  std::shared_ptr<GameHttpClient> httpClient;
  std::string httpUrlDev;

  void _RequestServerStatus();
  void _RequestLogin(const GameHttpClient::Login& request);
  void _RequestMessage(const GameHttpClient::Message& request, const std::string& playerId,
                       const GameHttpClient::Login& login);

  void TestActionHandler(std::shared_ptr<GameHttpClient::Response> reply);
  void TestErrorHandler(const std::string& errMessage);
  void _ResponseServerStatus(const com::tvk::game::model::response::ResponseServerStatus& reply);
  // The other replies: the harness does nothing with them.
  void _ResponseLogin(const com::tvk::game::model::response::ResponseLogin& reply);
  void _ResponseMessage(const GameHttpClient::Response& reply);

  void OnRequestLogin(const GameHttpClient::Login& request) override;
  void OnRequestMessage(const GameHttpClient::Message& request) override;
  void OnResponseMessage(std::shared_ptr<GameHttpClient::Message> request,
                         std::shared_ptr<GameHttpClient::Response> response) override;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  static void InitializeStatic();

  template <class V>
  void VisitFields(V&) {}

 private:
  bool ClientStarted();
};
