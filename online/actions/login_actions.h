#pragma once

// Flow-graph actions of the start-up flow's login: the token of a guest login and the login
// itself through the game client. Each finishes on entering its state; the login answers
// later, from its reply, while its state is still active.

#include "engine/flow/action.h"
#include "engine/flow/variables.h"

namespace Tovrin::Common::Actions {

// A guest's token: the device's unique identifier, or a new GUID when `random` is set.
class GenerateDeviceLoginId : public engine::FsmStateAction {
 public:
  engine::FsmString deviceId;
  bool random = false;

  ENGINE_FIELDS(deviceId, random);
  void Reset() override;
  void OnEnter() override;
};

// `onSuccess` for a successful reply; `onFail` for any other reply and for every error. A
// maintenance reply opens the maintenance screen and sends neither.
class RequestLogin : public engine::FsmStateAction {
 public:
  engine::FsmString loginToken;
  engine::FsmString loginVendor;  // "guest", "fb" or "apple"
  engine::FsmString loginUserId;
  engine::FsmEvent* onSuccess = nullptr;
  engine::FsmEvent* onFail = nullptr;

  ENGINE_FIELDS(loginToken, loginVendor, loginUserId, onSuccess, onFail);
  void Reset() override;
  void OnEnter() override;
};

}  // namespace Tovrin::Common::Actions
