#pragma once

// The online operations of the game client: the HTTP client for the chosen server, the login
// and its cached request, messages that carry that login as authorisation with one re-login on
// ERR_UNAUTHORIZED, analytics and the server time. Main thread only; every request answers
// through exactly one of its two callbacks (a maintenance reply to a login opens the
// maintenance screen instead). The game client owns one and forwards to it; it must live as
// long as its host component, which runs the request tasks.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/base/date_time.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "online/model/game_messages.h"
#include "online/player/player_controller.h"
#include "online/transport/game_http_client.h"

namespace Tovrin::Common {

class GameClientOnline {
 public:
  using Message = com::tvk::common::model::request::RequestMessage;
  using Response = com::tvk::common::model::response::ResponseMessage;
  using RequestLogin = com::tvk::game::model::request::RequestLogin;
  using ResponseLogin = com::tvk::game::model::response::ResponseLogin;
  using ConfigServerStatus = com::tvk::game::model::config::ConfigServerStatus;
  using SuccessCallback = std::function<void(std::shared_ptr<Response>)>;
  using ErrorCallback = std::function<void(const std::string&)>;

  static constexpr int kRequestTimeoutSeconds = 10;

  explicit GameClientOnline(engine::Component* host);

  std::shared_ptr<GameHttpClient> HTTPClient;
  std::shared_ptr<Tovrin::Vesko::Logic::PlayerController> Player;
  std::shared_ptr<ConfigServerStatus> CacheConfigServerStatusResponse;
  std::string ConnectedServerIP;
  std::string ConnectedHttpDNS;
  std::string ConnectedSocketDNS;
  int32_t SocketPort = -1;
  int32_t HttpPort = -1;
  engine::Event<> OnLoggedInEvent;

  // The current language code for the login data; "loc_en" until the localization registry
  // provides one.
  std::function<std::string()> language = [] { return std::string("loc_en"); };
  // Opens the server-maintenance screen; until the screens exist, a warning line.
  std::function<void()> openServerMaintenanceScreen;

  void SetServerVariables(std::string ip, int32_t httpPort, int32_t socketPort,
                          std::string httpDNS, std::string socketDNS);
  std::string GetHttpURL() const;
  std::string GetSocketURL() const;
  void StartHTTPClient(const std::string& url);

  void DoRequestServerStatus(SuccessCallback onSuccess, ErrorCallback onError);
  void CacheConfigServerStatus(std::shared_ptr<ConfigServerStatus> config) {
    CacheConfigServerStatusResponse = std::move(config);
  }

  // `platform` is "guest", "fb" or "apple".
  void DoLogin(const std::string& token, const std::string& platform, const std::string& userId,
               SuccessCallback onSuccess, ErrorCallback onError);
  // Builds or updates the player from a successful reply; throws when its player model
  // cannot be used.
  void OnLogin(const ResponseLogin& reply);
  void DoRequestMessage(std::shared_ptr<const Message> message, SuccessCallback onSuccess,
                        ErrorCallback onError, bool reauth = false);
  void Reauthenticate(std::shared_ptr<const Message> message, SuccessCallback onSuccess,
                      ErrorCallback onError);
  void DoSendAnalytic(const std::string& requestDataType, const std::string& requestDataSource,
                      SuccessCallback onSuccess = {}, ErrorCallback onError = {});

  // The HTTP client's server time, or the device's local time without one.
  engine::DateTime GetServerTime() const;
  // The login data in wire string form; none until a server status was cached.
  std::optional<std::string> GetRequestLoginData() const;
  // The cached login request with fresh login data; null before the first login.
  std::shared_ptr<RequestLogin> CachedRequestLogin();

 private:
  // False, with the error reported, when no HTTP client has been started.
  bool HasHttpClient(const ErrorCallback& onError) const;
  // Applies a login reply; false, with the error logged, when it cannot be applied.
  bool ApplyLoginReply(const std::shared_ptr<Response>& reply);

  engine::Ref<engine::Component> host_;
  std::shared_ptr<RequestLogin> _cachedRequestLogin;
};

}  // namespace Tovrin::Common
