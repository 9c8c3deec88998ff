/*
 * Produces a device login token and sends a login through the current game client, turning the
 * answer into a flow event.
 */
#include "online/actions/login_actions.h"

#include <memory>
#include <string>

#include "engine/base/guid.h"
#include "engine/core/application.h"
#include "online/client/game_client.h"
#include "online/model/response_message.h"

namespace Tovrin::Common::Actions {

ENGINE_REGISTER_ACTION(GenerateDeviceLoginId, "Tovrin.Common.Actions.GenerateDeviceLoginId");
ENGINE_REGISTER_ACTION(RequestLogin, "Tovrin.Common.Actions.RequestLogin");

void GenerateDeviceLoginId::Reset() {
  deviceId = engine::FsmString::None();
  random = false;
}

void GenerateDeviceLoginId::OnEnter() {
  Finish();
  deviceId.SetValue(random ? engine::Guid::NewGuid().ToString()
                           : engine::Device::uniqueIdentifier());
}

void RequestLogin::Reset() {
  loginToken = engine::FsmString::None();
  loginVendor = engine::FsmString::None();
  loginUserId = engine::FsmString::None();
  onSuccess = nullptr;
  onFail = nullptr;
}

void RequestLogin::OnEnter() {
  // Finished before the request goes out, so the action does not hold its state open while waiting
  // for the reply.
  Finish();
  GameClient* client = GameClient::Current.get();
  // Without a client no callback would ever come, so the failure is sent at once.
  if (!client) {
    SendEvent(onFail);
    return;
  }
  // Both callbacks use this action's members after OnEnter may have returned, which is why they
  // are wrapped in Guard.
  client->DoLogin(loginToken.Value(), loginVendor.Value(), loginUserId.Value(),
                  Guard([this](std::shared_ptr<GameClient::Response> reply) {
                    SendEvent(reply->IsResponseSuccess() ? onSuccess : onFail);
                  }),
                  Guard([this](const std::string&) { SendEvent(onFail); }));
}

}  // namespace Tovrin::Common::Actions
