#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/base/date_time.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/level/level_design.h"
#include "game/level/level_progress.h"
#include "online/player/player_controller.h"

// The online members' types; the online client fills them in.
class GameHttpClient;
class GameSocketIOClient;
namespace com::tvk::porrel::game::model::config {
class GameConfig;
}
namespace com::tvk::game::model::request {
class RequestLogin;
}
namespace com::tvk::game::model::response {
class ResponseLogin;
}
namespace com::tvk::common::model::request {
class RequestMessage;
}
namespace com::tvk::common::model::response {
class ResponseMessage;
}
namespace com::tvk::game::model::config {
class ConfigServerStatus;
}
namespace Tovrin::Common {

// The process-wide facade of the online client and the keeper of the local level progress
// (through Porrel::LevelProgress): it loads the level table when it wakes and survives scene
// loads.
class GameClient : public engine::Component, public Tovrin::Vesko::Logic::PlayerHost {
 public:
  static constexpr const char* kCurrentLevelKey = Porrel::LevelProgress::kCurrentLevelKey;
  static constexpr const char* kAllLevelClearedKey = Porrel::LevelProgress::kAllLevelClearedKey;

  static inline engine::Ref<GameClient> Current;

  std::shared_ptr<GameHttpClient> HTTPClient;
  std::shared_ptr<GameSocketIOClient> SocketIOClient;
  std::shared_ptr<com::tvk::porrel::game::model::config::GameConfig> GameConfig;
  std::shared_ptr<Tovrin::Vesko::Logic::PlayerController> Player;
  std::shared_ptr<com::tvk::game::model::request::RequestLogin> _cachedRequestLogin;
  std::shared_ptr<com::tvk::game::model::config::ConfigServerStatus>
      CacheConfigServerStatusResponse;
  std::string ConnectedServerIP;
  std::string ConnectedHttpDNS;
  std::string ConnectedSocketDNS;
  int32_t SocketPort = -1;
  int32_t HttpPort = -1;
  Porrel::LevelProgress Progress;
  // The progress's current level, under the name the callers know.
  int32_t& CurrentLevel = Progress.CurrentLevel;
  Porrel::LevelDesign LevelConfig;
  // The level table's JSON text, set by the designers.
  engine::Ref<engine::TextAsset> jsonFile;
  engine::Event<> OnLoggedInEvent;

  // Online operations. Main thread only; every request answers through exactly one of its
  // two callbacks (a maintenance reply to a login opens the maintenance screen instead).
  using Message = com::tvk::common::model::request::RequestMessage;
  using Response = com::tvk::common::model::response::ResponseMessage;
  using ResponseLogin = com::tvk::game::model::response::ResponseLogin;
  using ConfigServerStatus = com::tvk::game::model::config::ConfigServerStatus;
  using SuccessCallback = std::function<void(std::shared_ptr<Response>)>;
  using ErrorCallback = std::function<void(const std::string&)>;
  static constexpr int kRequestTimeoutSeconds = 10;

  // What the two hooks of every new client open; the dialog screens fill it when their
  // library loads.
  struct ScreenHooks {
    std::function<void()> serverMaintenance;
    std::function<void()> unauthorized;
  };
  static ScreenHooks& defaultScreens();
  // Opens the server-maintenance screen; without one, a warning line.
  std::function<void()> openServerMaintenanceScreen = defaultScreens().serverMaintenance;
  // Opens the screen that tells of a failed authentication; without one, a warning line.
  std::function<void()> openUnauthorizedScreen = defaultScreens().unauthorized;

  void SetServerVariables(std::string ip, int32_t httpPort, int32_t socketPort, std::string httpDNS,
                          std::string socketDNS);
  std::string GetHttpURL() const;
  std::string GetSocketURL() const;
  // An empty `url` takes the full HTTP address of the current server environment.
  void StartHTTPClient(const std::string& url);
  // A new, idle socket transport for `url` replaces the old one (which closes); nothing
  // connects it.
  void StartSocketIOClient(const std::string& url);

  void DoRequestServerStatus(SuccessCallback onSuccess, ErrorCallback onError);
  void CacheConfigServerStatus(std::shared_ptr<ConfigServerStatus> config);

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
  // The player's own requests (the push token) go as messages that may log in again once.
  void SendPlayerMessage(std::shared_ptr<const Message> message, SuccessCallback onSuccess,
                         ErrorCallback onError) override {
    DoRequestMessage(std::move(message), std::move(onSuccess), std::move(onError), false);
  }
  void DoSendAnalytic(const std::string& requestDataType, const std::string& requestDataSource,
                      SuccessCallback onSuccess = {}, ErrorCallback onError = {});
  // Binds a login platform to the existing account; the bind request becomes the cached login.
  // Missing arguments or an unknown platform: nothing is sent and no callback is called.
  void DoBindLogin(const std::string& existingUserId, const std::string& existingPlatform,
                   const std::string& token, const std::string& platform, const std::string& userId,
                   SuccessCallback onSuccess, ErrorCallback onError);
  // Removes a login platform from the account.
  void DoUnbindLogin(const std::string& token, const std::string& platform,
                     const std::string& userId, SuccessCallback onSuccess, ErrorCallback onError);

  // The HTTP client's server time, or the device's local time without one.
  engine::DateTime GetServerTime() const;
  // The login data in wire string form; none until a server status was cached.
  std::optional<std::string> GetRequestLoginData() const;
  // The cached login request with fresh login data; null before the first login.
  std::shared_ptr<com::tvk::game::model::request::RequestLogin> CachedRequestLogin();

  bool IsLastLevel() const;
  // Moves the stored progress one level on, or marks every level cleared after the last.
  void IncreaseStageLevel();
  // The goal of the current level (the first entry's when the level is absent); throws
  // LevelTableError on an empty table.
  double GetCurrentLevelGoal() const;
  static void InitializeStatic();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  template <class V>
  void VisitFields(V& v) {
    v("jsonFile", jsonFile);
  }

 private:
  // False, with the error reported, when no HTTP client has been started.
  bool HasHttpClient(const ErrorCallback& onError) const;
  // Applies a login reply; false, with the error logged, when it cannot be applied.
  bool ApplyLoginReply(const std::shared_ptr<Response>& reply);
};

}  // namespace Tovrin::Common
