/*
 * Runs the online side of GameClient: choosing the server address, logging in, sending messages
 * under that login and keeping the player up to date. SetServerVariables or StartHTTPClient has to
 * come first, since the requests go through HTTPClient and report an error without it. DoLogin
 * then builds _cachedRequestLogin, and OnLogin turns a successful reply into Player;
 * DoRequestMessage needs both. A message refused as unauthorized passes through Reauthenticate,
 * which logs in with the cached request and sends the message once more. Login replies meet in
 * ApplyLoginReply, which turns exceptions into a plain false.
 */
#include "online/client/game_client.h"

#include "localization/localizable.h"
#include "online/discovery/server_environment.h"
#include "online/model/game_messages.h"
#include "online/player/player_controller.h"
#include "online/transport/game_http_client.h"
#include "online/transport/game_socket_io_client.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "foundation/codec/codec_util.h"
#include "online/transport/online_log.h"

namespace Tovrin::Common {
namespace {

namespace request = com::tvk::game::model::request;
using com::tvk::porrel::game::model::request::RequestClientAnalytics;
using com::tvk::porrel::game::model::request::RequestLoginData;

const char kNoHttpClient[] = "Error: HTTP client is not started!";
const char kNoCachedLogin[] = "Error: Cached Request Login is null!";
// Handed to onError when a login reply did arrive but could not be applied; transport failures
// pass on their own error text instead.
const char kProcessingError[] = "ERR_PROCESSING_ERROR";

std::string ToUpper(std::string text) {
  // The lambda takes unsigned char because std::toupper is undefined for negative values, which a
  // non-ASCII plain char may be.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// Invoking an empty std::function throws std::bad_function_call, so the errors raised here go
// through this check and callers may leave the callback out.
void Call(const GameClient::ErrorCallback& onError, const std::string& text) {
  if (onError) onError(text);
}

// Filled by position below and unpacked by position in DoLogin. All three members are strings, so
// a changed order would still compile and send the values in the wrong places.
struct Credentials {
  std::string platform;  // upper case
  std::string userId;
  std::string accessToken;
};

// A guest's user id is the device login id and its access token the id's SHA-1; the
// providers' logins bring both. None for any other platform.
std::optional<Credentials> LoginCredentials(const std::string& token, const std::string& platform,
                                            const std::string& userId) {
  // Token "abc" gives GUEST, user id "abc" and the SHA-1 of "abc"; the userId argument is ignored.
  if (platform == "guest") return Credentials{"GUEST", token, Tovrin::CodecUtil::Sha1(token)};
  // The match is case-sensitive: "fb" becomes "FB" in the result, but "FB" as input finds no
  // credentials.
  if (platform == "fb" || platform == "apple") return Credentials{ToUpper(platform), userId, token};
  return std::nullopt;
}

std::string DevicePlatform() {
  return std::string(engine::PlatformName(engine::Application::platform()));
}

std::string InstallerName() {
  const std::string& installer = engine::Application::installerName();
  return installer.empty() ? "Unknown" : installer;
}

}  // namespace

void GameClient::SetServerVariables(std::string ip, int32_t httpPort, int32_t socketPort,
                                    std::string httpDNS, std::string socketDNS) {
  ConnectedServerIP = std::move(ip);
  HttpPort = httpPort;
  SocketPort = socketPort;
  ConnectedHttpDNS = std::move(httpDNS);
  ConnectedSocketDNS = std::move(socketDNS);
  // The address is built from the fields stored above, so this call must stay last. The socket
  // client is left as it was until StartSocketIOClient is called.
  StartHTTPClient(GetHttpURL());
}

// A DNS value wins and is used whole, with the port ignored. Without one, ip "game-host" and port
// 8080 give "game-host:8080", with no scheme added here.
std::string GameClient::GetHttpURL() const {
  return ConnectedHttpDNS.empty() ? ConnectedServerIP + ":" + std::to_string(HttpPort)
                                  : ConnectedHttpDNS;
}

// Decided apart from the HTTP address: one DNS value can be set while the other address falls back
// to the ip and its own port.
std::string GameClient::GetSocketURL() const {
  return ConnectedSocketDNS.empty() ? ConnectedServerIP + ":" + std::to_string(SocketPort)
                                    : ConnectedSocketDNS;
}

void GameClient::StartHTTPClient(const std::string& url) {
  std::string address = url;
  if (address.empty()) {
    // Both the environment and its full URL may be missing; either way the address stays empty and
    // the branch below drops the client.
    const ServerEnvironment* environment = ServerEnvironment::Current();
    if (environment && environment->GetFullHttpUrl()) {
      address = *environment->GetFullHttpUrl();
      AllowGameServerHost(address);
    }
  }
  // A client for no address could reach nothing: without one, requests say that no client
  // is started.
  if (address.empty()) {
    engine::Log::Error("No server address for the HTTP client: no server environment gives one");
    // Requests must not go on to the previous server, so the old client is dropped and
    // HasHttpClient fails until another is started.
    HTTPClient.reset();
    return;
  }
  HTTPClient = GameHttpClient::Create(address, this);
}

void GameClient::StartSocketIOClient(const std::string& url) {
  SocketIOClient = std::make_shared<GameSocketIOClient>(url);
}

// Must run before HTTPClient is used, which is null until started. On false the error callback has
// already been called, so callers just return; calling it again would answer twice.
bool GameClient::HasHttpClient(const ErrorCallback& onError) const {
  if (HTTPClient) return true;
  engine::Log::Error(kNoHttpClient);
  Call(onError, kNoHttpClient);
  return false;
}

void GameClient::DoRequestServerStatus(SuccessCallback onSuccess, ErrorCallback onError) {
  if (!HasHttpClient(onError)) return;
  HTTPClient->RequestServerStatus(std::move(onSuccess), std::move(onError), kRequestTimeoutSeconds);
}

std::optional<std::string> GameClient::GetRequestLoginData() const {
  // The server status brings the timezone offset used below, so without it no login data is built.
  if (!CacheConfigServerStatusResponse) return std::nullopt;
  const engine::DateTime localTime =
      engine::DateTime::SpecifyKind(engine::DateTime::Now(), engine::DateTimeKind::Utc)
          .ToLocalTime()
          .AddMilliseconds(-CacheConfigServerStatusResponse->configServerTimezoneOffset);
  return RequestLoginData(localTime, engine::Application::version(), Localizable::Language)
      .ToData();
}

// Refreshes the login data inside the shared request, not in a copy, so other holders of the
// pointer see the new value too. The data carries a time, which is why it is built anew on each
// call.
std::shared_ptr<request::RequestLogin> GameClient::CachedRequestLogin() {
  if (_cachedRequestLogin) _cachedRequestLogin->requestLoginData = GetRequestLoginData();
  return _cachedRequestLogin;
}

// A refused login still reaches onSuccess: OnLogin only logs the refusal and returns, so
// ApplyLoginReply reports true. Callers have to check the reply's status themselves.
void GameClient::DoLogin(const std::string& token, const std::string& platform,
                         const std::string& userId, SuccessCallback onSuccess,
                         ErrorCallback onError) {
  if (token.empty()) {
    Call(onError, "Login Token should not be null or empty!");
    return;
  }
  const std::optional<Credentials> credentials = LoginCredentials(token, platform, userId);
  if (!credentials) {
    // Never log in with empty credentials.
    Call(onError, "Invalid login platform!");
    return;
  }
  if (!HasHttpClient(onError)) return;
  const auto& [loginPlatform, loginUserId, accessToken] = *credentials;
  // A guest's user id is the token itself.
  engine::Log::Info(platform == "guest"
                        ? "Platform: " + loginPlatform
                        : "Platform: " + loginPlatform + ", UserId: " + loginUserId);

  // One login for the process: built by the first, then sent again as it stands (with fresh
  // login data) by every later login, re-login and message, until a login fails in the
  // transport; a bind is what changes it.
  if (!_cachedRequestLogin) {
    _cachedRequestLogin = std::make_shared<request::RequestLogin>(
        loginPlatform, loginUserId, accessToken, DevicePlatform(),
        engine::Device::uniqueIdentifier(), InstallerName(), GetRequestLoginData());
  }

  // The callbacks hold a bare this, so the client must outlive the request. onError is copied into
  // both, since either may have to report.
  HTTPClient->RequestLogin(
      *CachedRequestLogin(),
      [this, onSuccess, onError](std::shared_ptr<Response> reply) {
        // An absent status compares unequal and goes on to ApplyLoginReply. On maintenance the
        // cached login is kept for the next attempt.
        if (reply->responseStatus == "ERR_SERVER_MAINTENANCE") {
          if (openServerMaintenanceScreen)
            openServerMaintenanceScreen();
          else
            engine::Log::Warning("Server maintenance");
          return;
        }
        if (!ApplyLoginReply(reply)) {
          Call(onError, kProcessingError);
          return;
        }
        if (onSuccess) onSuccess(reply);
      },
      [this, onError](const std::string& error) {
        // Forgetting the request lets the next DoLogin build one from its own arguments, for
        // example with another platform.
        _cachedRequestLogin.reset();
        engine::Log::Error(error);
        Call(onError, error);
      },
      kRequestTimeoutSeconds);
}

// Runs inside transport callbacks, so the exceptions of OnLogin are stopped here. True means that
// nothing was thrown, which also holds for a refused login.
bool GameClient::ApplyLoginReply(const std::shared_ptr<Response>& reply) {
  // A null reply and one of another type both give null here and take the throw below, so they end
  // like any other failure.
  auto login = std::dynamic_pointer_cast<ResponseLogin>(reply);
  try {
    if (!login)
      throw std::invalid_argument("the login reply is no " + std::string(ResponseLogin::kName));
    OnLogin(*login);
    return true;
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("Login reply not applied: ") + e.what());
    return false;
  }
}

void GameClient::OnLogin(const ResponseLogin& reply) {
  if (!reply.IsResponseSuccess()) {
    engine::Log::Warning("Login Failed due to: " + reply.responseStatus.value_or(""));
    return;
  }
  // Parsed before Player is touched: if this throws, an existing player stays as it was and no
  // login event is raised.
  auto model = com::tvk::porrel::game::model::Player::FromData(reply.responsePlayerData);
  if (Player) {
    OnlineLog::Verbose(reply.ToString());
    // The existing controller is updated in place, so those who hold it keep the current player
    // across later logins.
    Player->UpdateController(std::move(model));
  } else {
    engine::Log::Info("Create player object");
    OnlineLog::Verbose(reply.ToString());
    Player = Tovrin::Vesko::Logic::PlayerController::Create(std::move(model), this);
  }
  // Raised last, so that handlers find Player ready. Re-logins and binds come through here too, so
  // handlers must cope with being called again.
  if (!OnLoggedInEvent.empty()) OnLoggedInEvent.Raise();
}

void GameClient::DoRequestMessage(std::shared_ptr<const Message> message, SuccessCallback onSuccess,
                                  ErrorCallback onError, bool reauth) {
  if (!HasHttpClient(onError)) return;
  std::shared_ptr<request::RequestLogin> login = CachedRequestLogin();
  if (!login) {
    Call(onError, kNoCachedLogin);
    return;
  }
  // A cached login is not enough: it exists as soon as DoLogin sends its request, while Player
  // appears only with a successful reply.
  if (!Player || !Player->model()) {
    Call(onError, "Error: Player/PlayerModel is null!");
    return;
  }
  // The callback shares ownership of the message, which keeps it alive for a second send after the
  // reply.
  HTTPClient->RequestMessage(
      *message, Player->model()->_id.value_or(""), *login,
      [this, message, onSuccess, onError, reauth](std::shared_ptr<Response> reply) {
        // The first ERR_UNAUTHORIZED leads to a re-login and a second send with reauth true. If
        // that is refused as well, the reply goes to onSuccess like any other, which keeps the two
        // methods from calling each other forever.
        if (reply->responseStatus == "ERR_UNAUTHORIZED" && !reauth) {
          Reauthenticate(message, onSuccess, onError);
          return;
        }
        if (onSuccess) onSuccess(reply);
      },
      onError, kRequestTimeoutSeconds);
}

void GameClient::Reauthenticate(std::shared_ptr<const Message> message, SuccessCallback onSuccess,
                                ErrorCallback onError) {
  if (!HasHttpClient(onError)) return;
  std::shared_ptr<request::RequestLogin> login = CachedRequestLogin();
  if (!login) {
    Call(onError, kNoCachedLogin);
    return;
  }
  HTTPClient->RequestLogin(
      *login,
      [this, message, onSuccess, onError](std::shared_ptr<Response> reply) {
        OnlineLog::Verbose(reply->ToString());
        // A re-login that cannot be applied ends the message: it is not sent again.
        if (!ApplyLoginReply(reply)) {
          Call(onError, kProcessingError);
          return;
        }
        DoRequestMessage(message, onSuccess, onError, true);
      },
      [onError](const std::string& error) {
        // Unlike in DoLogin, a transport error here keeps the cached login, so a later message can
        // try again with it.
        engine::Log::Error(error);
        Call(onError, error);
      },
      kRequestTimeoutSeconds);
}

void GameClient::DoSendAnalytic(const std::string& requestDataType,
                                const std::string& requestDataSource, SuccessCallback onSuccess,
                                ErrorCallback onError) {
  auto message = std::make_shared<RequestClientAnalytics>(requestDataType, requestDataSource, 1);
  engine::Log::Info("===== Analytic Event : " + requestDataType + " / " + requestDataSource);
  // Analytics take the normal message path and need the HTTP client, the cached login and the
  // player; an event sent before login ends in the warning below.
  DoRequestMessage(
      std::move(message),
      [onSuccess](std::shared_ptr<Response> reply) {
        if (onSuccess) onSuccess(reply);
      },
      [onError](const std::string& error) {
        engine::Log::Warning("=====RequestClientAnalytics failed: " + error);
        Call(onError, error);
      },
      false);
}

void GameClient::DoBindLogin(const std::string& existingUserId, const std::string& existingPlatform,
                             const std::string& token, const std::string& platform,
                             const std::string& userId, SuccessCallback onSuccess,
                             ErrorCallback onError) {
  if (existingUserId.empty() || existingPlatform.empty() || token.empty() || platform.empty())
    return;
  const std::optional<Credentials> credentials = LoginCredentials(token, platform, userId);
  if (!credentials || !HasHttpClient(onError)) return;
  auto bind = std::make_shared<request::RequestBindLogin>(
      ToUpper(existingPlatform), existingUserId, credentials->platform, credentials->userId,
      credentials->accessToken, DevicePlatform(), engine::Device::uniqueIdentifier(),
      InstallerName(), GetRequestLoginData());
  // A bind travels as a login request, so its reply is applied as a login reply and updates the
  // player. The callback holds the bind request so that it can become the cached login.
  HTTPClient->RequestLogin(
      *bind,
      [this, bind, onSuccess, onError](std::shared_ptr<Response> reply) {
        OnlineLog::Verbose(reply->ToString());
        if (!ApplyLoginReply(reply)) {
          Call(onError, kProcessingError);
          return;
        }
        // A refused bind leaves the login that still works.
        if (reply->IsResponseSuccess()) _cachedRequestLogin = bind;
        if (onSuccess) onSuccess(reply);
      },
      [onError](const std::string& error) {
        engine::Log::Error(error);
        Call(onError, error);
      },
      kRequestTimeoutSeconds);
}

void GameClient::DoUnbindLogin(const std::string& token, const std::string& platform,
                               const std::string& userId, SuccessCallback onSuccess,
                               ErrorCallback onError) {
  const std::optional<Credentials> credentials = LoginCredentials(token, platform, userId);
  if (!credentials) {
    Call(onError, "Invalid login platform!");
    return;
  }
  if (!HasHttpClient(onError)) return;
  CachedRequestLogin();
  // The reply goes straight to onSuccess without ApplyLoginReply, so unbinding neither updates
  // Player nor raises the login event here.
  HTTPClient->RequestUnbindLogin(
      request::RequestUnbindLogin(credentials->platform, credentials->userId,
                                  credentials->accessToken),
      std::move(onSuccess), std::move(onError), kRequestTimeoutSeconds);
}

// A null config puts GetRequestLoginData back to none; the cached login takes over the change at
// its next refresh.
void GameClient::CacheConfigServerStatus(std::shared_ptr<ConfigServerStatus> config) {
  CacheConfigServerStatusResponse = std::move(config);
}

engine::DateTime GameClient::GetServerTime() const {
  return HTTPClient ? HTTPClient->GetServerTime() : engine::DateTime::Now();
}

}  // namespace Tovrin::Common
