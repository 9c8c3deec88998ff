#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/assets.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/level/level_design.h"

// The online members' types; the online client fills them in.
class GameHttpClient;
class GameSocketIOClient;
namespace com::tvk::porrel::game::model::config {
class GameConfig;
}
namespace com::tvk::game::model::request {
class RequestLogin;
}
namespace com::tvk::game::model::config {
class ConfigServerStatus;
}
namespace Tovrin::Vesko::Logic {
class PlayerController;
}

namespace Tovrin::Common {

// The process-wide facade of the online client and the keeper of the local level progress:
// it loads the level table when it wakes and survives scene loads.
class GameClient : public engine::Component {
 public:
  static constexpr const char* kCurrentLevelKey = "porrel.current.level";
  static constexpr const char* kAllLevelClearedKey = "porrel.allLevel.cleared";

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
  int32_t CurrentLevel = 1;
  Porrel::LevelDesign LevelConfig;
  // The level table's JSON text, set by the designers.
  engine::Ref<engine::TextAsset> jsonFile;
  engine::Event<> OnLoggedInEvent;

  bool IsLastLevel() const;
  // Moves the stored progress one level on, or marks every level cleared after the last.
  void IncreaseStageLevel();
  // The goal of the current level (the first entry's when the level is absent); throws
  // LevelTableError on an empty table.
  double GetCurrentLevelGoal() const;
  // Sends an analytics event. Until the online client is connected the event is only
  // recorded in SentAnalytics, and neither callback runs.
  void DoSendAnalytic(const std::string& requestDataType, const std::string& requestDataSource,
                      std::function<void()> onSuccess = {},
                      std::function<void(const std::string&)> onError = {});
  struct AnalyticEvent {
    std::string type;
    std::string source;
  };
  std::vector<AnalyticEvent> SentAnalytics;
  static void InitializeStatic();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  template <class V>
  void VisitFields(V& v) {
    v("jsonFile", jsonFile);
  }
};

}  // namespace Tovrin::Common
