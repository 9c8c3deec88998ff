#pragma once

// The logged-in player: the model from the server and the player properties derived from it.
// Controllers are plain objects taken from a static pool.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/date_time.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "online/model/player_model.h"
#include "online/model/request_message.h"
#include "online/model/response_message.h"

namespace Tovrin::Vesko::Logic {

using com::tvk::porrel::game::model::Player;

// The verdict on a new player name: whether it is acceptable, and the localized reason or note.
struct PlayerValidationResult {
  PlayerValidationResult(bool isSuccess, std::string failReason)
      : result(isSuccess), reason(std::move(failReason)) {}
  bool result;
  std::string reason;
};

// What a controller asks of the game client that owns it: sending a message signed for the
// player and carrying the login.
class PlayerHost {
 public:
  using Message = com::tvk::common::model::request::RequestMessage;
  using Response = com::tvk::common::model::response::ResponseMessage;
  using SuccessCallback = std::function<void(std::shared_ptr<Response>)>;
  using ErrorCallback = std::function<void(const std::string&)>;

  virtual void SendPlayerMessage(std::shared_ptr<const Message> message, SuccessCallback onSuccess,
                                 ErrorCallback onError) = 0;

 protected:
  ~PlayerHost() = default;
};

class IPlayerController {
 public:
  virtual ~IPlayerController() = default;
  virtual const std::shared_ptr<Player>& model() const = 0;
  // Raised after every update of the model.
  virtual engine::Event<>& OnPlayerUpdateEvent() = 0;
  virtual void Dispose() = 0;
};

class PlayerController : public IPlayerController {
 public:
  // A controller from the pool, initialized with the model; `gameClient` is the component of
  // the game client that owns it.
  static std::shared_ptr<PlayerController> Create(std::shared_ptr<Player> model,
                                                  engine::Component* gameClient = nullptr);
  // A controller from the pool, initialized without a model.
  static std::shared_ptr<PlayerController> CreateMock(engine::Component* gameClient = nullptr);

  // Both throw before changing anything: std::invalid_argument for an absent model or one
  // without playerLastLoginDate, std::logic_error for a controller that is not initialized.
  void Initialize(std::shared_ptr<Player> model, engine::Component* gameClient = nullptr);
  void UpdateController(std::shared_ptr<Player> model);
  // Marks the controller initialized; the model is not kept.
  void InitializeMock(std::shared_ptr<Player> model, engine::Component* gameClient = nullptr);
  // Updates with cachedPlayerModel when one is set.
  void UpdateCachedController();
  // Back to the uninitialized state; Rank is kept.
  void Dispose() override;

  int64_t GetAvatarLevel(const std::string& avatar) const;

  // Registers the device's push token with the server through the owning game client (a
  // PlayerHost); the reply updates the player when it carries a successful status.
  void RequestSetFCMToken(const std::string& token, PlayerHost::SuccessCallback onSuccess = {},
                          PlayerHost::ErrorCallback onError = {});
  void OnSetFCMTokenResponse(const std::shared_ptr<PlayerHost::Response>& reply);
  // Length in UTF-16 units from 3 to 19, at least three of A-Z, a-z, decimal digits and CJK
  // ideographs, nothing else but spaces.
  static PlayerValidationResult ValidateNewName(std::string_view name);

  const std::shared_ptr<Player>& model() const override { return Model; }
  engine::Event<>& OnPlayerUpdateEvent() override { return onPlayerUpdate_; }

  std::shared_ptr<Player> Model;
  bool Initialized = false;
  engine::Ref<engine::Component> GameClient;
  std::string Id;
  std::string Name, FbProfile, Avatar;
  std::vector<std::string> UnlockedAvatars;
  std::map<std::string, int64_t> PlayerAvatars;
  std::string EquippedBorder;
  int64_t Level = 0, Rating = 0, RatingToRankUp = 0;
  int64_t Rank = 0;
  int64_t MajorRank = 0, MinorRank = 0, HighestRank = 0, Exp = 0, ExpToLevel = 0, Chips = 0,
          ChipsToRankUp = 0;
  int64_t Gems = 0, Stamina = 0, MaxStamina = 0, StaminaCap = 0;
  engine::DateTime PlayerLastLoginDate;
  engine::DateTime LastStaminaUpdated;
  std::map<std::string, int64_t> Borders;
  bool PlayerFreeRename = false;
  bool ShowBannerAds = false, ShowInterstitialAds = false, PlayerIsTiles = false;
  int32_t PlayerLocalTimeOffset = 0;

  // A model kept for a later update.
  std::shared_ptr<Player> cachedPlayerModel;

 private:
  static void Validate(const std::shared_ptr<Player>& model);
  engine::Event<> onPlayerUpdate_;
};

}  // namespace Tovrin::Vesko::Logic
