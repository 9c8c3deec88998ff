#include "online/harness/http_network_controller.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/singleton.h"
#include "engine/serial/serializer.h"
#include "online/model/game_messages.h"

ENGINE_REGISTER_COMPONENT(HttpNetworkController, "HttpNetworkController");
ENGINE_STATIC_RESET(HttpNetworkController::InitializeStatic);

void HttpNetworkController::InitializeStatic() { Instance.Reset(); }

void HttpNetworkController::Awake() {
  Component::Awake();
  // When the claim is refused, the method returns before the object is kept across scene loads and
  // before the address is read.
  if (!engine::ClaimCurrent(Instance, this, gameObject())) return;
  engine::DontDestroyOnLoad(gameObject());
  httpUrlDev = engine::Settings::GetString(kUrlSettingKey, kDefaultUrl);
}

void HttpNetworkController::Start() {
  Component::Start();
  // Needs the address that Awake stored. The listener is added before the first request goes out,
  // so that it is in place for that request too.
  httpClient = GameHttpClient::Create(httpUrlDev, this);
  httpClient->AddListener(this);
  _RequestServerStatus();
}

void HttpNetworkController::OnDestroy() {
  Component::OnDestroy();
  // The client is missing if the object is destroyed before Start ran. It is held by a shared
  // pointer and may outlive this object, so the plain `this` given to AddListener has to be
  // withdrawn.
  if (httpClient) httpClient->RemoveListener(this);
  engine::ReleaseCurrent(Instance, this);
}

// Before the first frame there is no client yet: the request is one error, as a failure is.
bool HttpNetworkController::ClientStarted() {
  if (httpClient) return true;
  TestErrorHandler(kNoClient);
  return false;
}

void HttpNetworkController::_RequestServerStatus() {
  if (!ClientStarted()) return;
  httpClient->RequestServerStatus([this](auto reply) { TestActionHandler(reply); },
                                  [this](const std::string& e) { TestErrorHandler(e); },
                                  kTimeoutSeconds);
}

void HttpNetworkController::_RequestLogin(const GameHttpClient::Login& request) {
  if (!ClientStarted()) return;
  httpClient->RequestLogin(
      request, [this](auto reply) { TestActionHandler(reply); },
      [this](const std::string& e) { TestErrorHandler(e); }, kTimeoutSeconds);
}

void HttpNetworkController::_RequestMessage(const GameHttpClient::Message& request,
                                            const std::string& playerId,
                                            const GameHttpClient::Login& login) {
  if (!ClientStarted()) return;
  httpClient->RequestMessage(
      request, playerId, login, [this](auto reply) { TestActionHandler(reply); },
      [this](const std::string& e) { TestErrorHandler(e); }, kTimeoutSeconds);
}

void HttpNetworkController::TestActionHandler(std::shared_ptr<GameHttpClient::Response> reply) {
  // Needs a non-null reply; a reply without `_class` is logged with empty text.
  engine::Log::Info("TestActionHandler - responseMessage._class: " + reply->_class.value_or(""));
}

void HttpNetworkController::TestErrorHandler(const std::string& errMessage) {
  engine::Log::Info("TestErrorHandler - errMessage: " + errMessage);
}

void HttpNetworkController::_ResponseServerStatus(
    const com::tvk::game::model::response::ResponseServerStatus& reply) {
  engine::Log::Info("ResponseServerStatus: " + reply.ToString());
}

void HttpNetworkController::_ResponseLogin(const com::tvk::game::model::response::ResponseLogin&) {}

void HttpNetworkController::_ResponseMessage(const GameHttpClient::Response&) {}

void HttpNetworkController::OnRequestLogin(const GameHttpClient::Login& request) {
  // No credential reaches the log: the access token never, and a guest's user id and device
  // id are the guest token.
  engine::serial::Json json = engine::serial::Serializer::Parse(request.ToString());
  // The keys are the names used in the text from ToString, so renaming a field there means
  // renaming it here. A new secret field has to be erased here as well, since whatever is left
  // gets logged.
  json.erase("requestLoginAccessToken");
  if (request.requestLoginPlatform == "GUEST") {
    json.erase("requestLoginUserID");
    json.erase("requestDeviceID");
  }
  engine::Log::Info("HttpNetworkController - OnRequestLogin: " +
                    engine::serial::Serializer::Dump(json));
}

void HttpNetworkController::OnRequestMessage(const GameHttpClient::Message& request) {
  engine::Log::Info("HttpNetworkController - OnRequestMessage: " + request.ToString());
}

void HttpNetworkController::OnResponseMessage(std::shared_ptr<GameHttpClient::Message>,
                                              std::shared_ptr<GameHttpClient::Response> response) {
  using com::tvk::game::model::response::ResponseLogin;
  using com::tvk::game::model::response::ResponseServerStatus;
  if (!response) return;
  if (auto* status = dynamic_cast<const ResponseServerStatus*>(response.get()))
    _ResponseServerStatus(*status);
  else if (auto* login = dynamic_cast<const ResponseLogin*>(response.get()))
    _ResponseLogin(*login);
  else
    _ResponseMessage(*response);
}
