#include "online/player/player_controller.h"

#include <stdexcept>

#include "foundation/pools/simple_object_pool.h"

namespace Tovrin::Vesko::Logic {

using Pool = ObjectPools::SimpleObjectPool<std::shared_ptr<PlayerController>>;

std::shared_ptr<PlayerController> PlayerController::Create(std::shared_ptr<Player> model,
                                                           engine::Component* gameClient) {
  std::shared_ptr<PlayerController> controller = Pool::Spawn();
  if (!controller) controller = std::make_shared<PlayerController>();
  controller->Initialize(std::move(model), gameClient);
  return controller;
}

void PlayerController::Validate(const std::shared_ptr<Player>& model) {
  if (!model) throw std::invalid_argument("Player model is null");
  if (!model->playerLastLoginDate)
    throw std::invalid_argument("Player model has no playerLastLoginDate");
}

void PlayerController::Initialize(std::shared_ptr<Player> model, engine::Component* gameClient) {
  Validate(model);
  GameClient = gameClient;
  Initialized = true;
  UpdateController(std::move(model));
}

void PlayerController::UpdateController(std::shared_ptr<Player> model) {
  // Checked first, so that a bad model leaves the controller as it was.
  Validate(model);
  if (!Initialized) throw std::logic_error("PlayerController is not yet initialized");
  Id = model->_id.value_or("");
  PlayerLastLoginDate = *model->playerLastLoginDate;
  PlayerLocalTimeOffset = model->playerLocalTimeOffset;
  Model = std::move(model);
  cachedPlayerModel.reset();
  onPlayerUpdate_.Raise();
}

void PlayerController::UpdateCachedController() {
  if (cachedPlayerModel) UpdateController(cachedPlayerModel);
}

void PlayerController::Dispose() {
  if (!Initialized) return;
  Model.reset();
  Initialized = false;
  GameClient = nullptr;
  Id.clear();
  Name.clear();
  FbProfile.clear();
  Avatar.clear();
  UnlockedAvatars.clear();
  PlayerAvatars.clear();
  EquippedBorder.clear();
  for (int64_t* counter : {&Level, &Rating, &RatingToRankUp, &MajorRank, &MinorRank,
                           &HighestRank, &Exp, &ExpToLevel, &Chips, &ChipsToRankUp, &Gems,
                           &Stamina, &MaxStamina, &StaminaCap})
    *counter = 0;
  PlayerLastLoginDate = engine::DateTime();
  LastStaminaUpdated = engine::DateTime();
  Borders.clear();
  PlayerFreeRename = ShowBannerAds = ShowInterstitialAds = PlayerIsTiles = false;
  PlayerLocalTimeOffset = 0;
}

int64_t PlayerController::GetAvatarLevel(const std::string& avatar) const {
  auto it = PlayerAvatars.find(avatar);
  return it == PlayerAvatars.end() ? 0 : it->second;
}

}  // namespace Tovrin::Vesko::Logic
