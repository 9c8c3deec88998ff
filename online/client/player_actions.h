#pragma once

// Flow-graph actions that read the logged-in player of the game client. Each finishes on
// entering its state and then sends at most one event; without a player it sends none.

#include "engine/flow/action.h"
#include "engine/flow/variables.h"

namespace Tovrin::Common::Actions {

// A player below retention day 2 is new. The first answer is also kept in the setting
// "game.isNewPlayer" (1 or 0), which later runs never change.
class IsNewPlayer : public engine::FsmStateAction {
 public:
  static constexpr const char* kSettingKey = "game.isNewPlayer";

  engine::FsmEvent* trueEvent = nullptr;
  engine::FsmEvent* falseEvent = nullptr;
  engine::FsmBool isNewPlayer;

  ENGINE_FIELDS(trueEvent, falseEvent, isNewPlayer);
  void Reset() override;
  void OnEnter() override;
};

class PlayerHasFreeRename : public engine::FsmStateAction {
 public:
  engine::FsmEvent* trueEvent = nullptr;
  engine::FsmEvent* falseEvent = nullptr;

  ENGINE_FIELDS(trueEvent, falseEvent);
  void Reset() override;
  void OnEnter() override;
};

}  // namespace Tovrin::Common::Actions
