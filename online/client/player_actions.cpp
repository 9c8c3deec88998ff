/*
 * Tells a flow graph whether the current player is new and whether a rename is free, taking the
 * player afresh from GameClient::Current on each entry.
 */
#include "online/client/player_actions.h"

#include "engine/core/settings.h"
#include "online/client/game_client.h"
#include "online/player/player_controller.h"

namespace Tovrin::Common::Actions {
namespace {

Tovrin::Vesko::Logic::PlayerController* CurrentPlayer() {
  GameClient* client = GameClient::Current.get();
  return client ? client->Player.get() : nullptr;
}

}  // namespace

ENGINE_REGISTER_ACTION(IsNewPlayer, "Tovrin.Common.Actions.IsNewPlayer");
ENGINE_REGISTER_ACTION(PlayerHasFreeRename, "Tovrin.Common.Actions.PlayerHasFreeRename");

void IsNewPlayer::Reset() {
  trueEvent = nullptr;
  falseEvent = nullptr;
}

void IsNewPlayer::OnEnter() {
  Finish();
  auto* player = CurrentPlayer();
  // The player and its model are checked separately, since the retention day is read through both.
  if (!player || !player->model()) return;
  const bool isNew = player->model()->playerRetentionDay < 2;
  isNewPlayer.SetValue(isNew);
  // A player first seen on day 1 stores 1, and on day 5 the setting stays 1 although isNewPlayer
  // is then false.
  if (!engine::Settings::HasKey(kSettingKey)) engine::Settings::SetInt(kSettingKey, isNew ? 1 : 0);
  LogWarning(std::string("isNewPlayer: ") + (isNew ? "true" : "false"));
  SendEvent(isNew ? trueEvent : falseEvent);
}

void PlayerHasFreeRename::Reset() {
  trueEvent = nullptr;
  falseEvent = nullptr;
}

void PlayerHasFreeRename::OnEnter() {
  Finish();
  auto* player = CurrentPlayer();
  if (!player) return;
  SendEvent(player->PlayerFreeRename ? trueEvent : falseEvent);
}

}  // namespace Tovrin::Common::Actions
