/*
 * Compares a reply's status with two server states and opens the matching dialog through a hook on
 * the live game client. HandleResponseMessage picks the hook and OpenDialog calls it. LiveClient
 * stands between them and the global client, and Create uses it too when it chooses a parent.
 */
#include "actions/device/notification_controller.h"

#include <functional>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "foundation/util/enum_util.h"
#include "online/client/game_client.h"
#include "online/model/common_response_status.h"
#include "online/model/response_message.h"

using com::tvk::common::model::response::CommonResponseStatus;
using Tovrin::Common::GameClient;

ENGINE_REGISTER_COMPONENT(NotificationController, "NotificationController");

namespace {

GameClient* LiveClient() {
  return GameClient::Current.IsAlive() ? GameClient::Current.get() : nullptr;
}

// The game client's hook opens the dialog; without a client or a hook, a warning line.
void OpenDialog(std::function<void()> GameClient::*hook, const char* missing) {
  GameClient* client = LiveClient();
  // The hook is a pointer to a member, so one function serves both dialogs. An unset std::function
  // tests false here; calling it would throw.
  if (client && client->*hook)
    (client->*hook)();
  else
    engine::Log::Warning(missing);
}

}  // namespace

NotificationController* NotificationController::Create() {
  GameClient* client = LiveClient();
  auto* object = engine::GameObject::Create(kObjectName, client ? client->gameObject() : nullptr);
  return object->AddComponent<NotificationController>();
}

bool NotificationController::HandleResponseMessage(
    const com::tvk::common::model::response::ResponseMessage* reply) {
  if (!reply || !reply->responseStatus) return true;
  const std::string_view status = *reply->responseStatus;
  if (Tovrin::EnumUtil::EqualsEnum(status, {CommonResponseStatus::ERR_SERVER_MAINTENANCE})) {
    OpenDialog(&GameClient::openServerMaintenanceScreen, "Server maintenance");
    // False also when no dialog could open and only the warning was logged: the caller stops on
    // the status, not on the dialog.
    return false;
  }
  if (Tovrin::EnumUtil::EqualsEnum(status, {CommonResponseStatus::ERR_UNAUTHORIZED})) {
    OpenDialog(&GameClient::openUnauthorizedScreen, "Unauthorized");
    return false;
  }
  return true;
}
