/*
 * Requests the server status and turns the reply into one event plus the variables the graph
 * shows. OnEnter finishes the action before it sends the request, so the event arrives afterwards.
 * OnReply first rejects replies it cannot use, then handles maintenance, and only the live path
 * caches the config and sets the minimum version.
 */
#include "online/discovery/check_server_status.h"

#include <memory>
#include <string>

#include "foundation/time/helpers.h"
#include "localization/localizable.h"
#include "online/client/game_client.h"
#include "online/model/game_messages.h"

namespace Tovrin::Common::Actions {
namespace {

using com::tvk::game::model::response::ResponseServerStatus;

}  // namespace

ENGINE_REGISTER_ACTION(CheckServerStatus, "Tovrin.Common.Actions.CheckServerStatus");

void CheckServerStatus::Reset() {
  isLive = engine::FsmBool::None();
  minClientVersion = engine::FsmString::None();
  trueEvent = nullptr;
  falseEvent = nullptr;
  maintenanceMessage = engine::FsmString::None();
  maintenanceEndDate = engine::FsmString::None();
}

void CheckServerStatus::OnEnter() {
  Finish();
  GameClient* client = GameClient::Current.get();
  if (!client) {
    isLive.SetValue(false);
    SendEvent(errorEvent);
    return;
  }
  client->DoRequestServerStatus(
      Guard([this](std::shared_ptr<GameClient::Response> reply) { OnReply(*reply); }),
      Guard([this](const std::string&) { SendEvent(errorEvent); }));
}

void CheckServerStatus::OnReply(const GameClient::Response& reply) {
  const std::string status = reply.responseStatus.value_or("");
  // Maintenance passes this check because its reply carries a config with the message and end date
  // to show.
  if (!reply.responseStatus || (status != "SUCCESS" && status != "ERR_SERVER_MAINTENANCE")) {
    LogWarning("Response Status: " + status);
    isLive.SetValue(false);
    SendEvent(errorEvent);
    return;
  }
  // The transport would only log a failure of this callback, so the reply is checked here.
  const auto* serverStatus = dynamic_cast<const ResponseServerStatus*>(&reply);
  if (!serverStatus || !serverStatus->responseConfigServerStatus) {
    LogWarning(std::string("The status reply cannot be processed: ") +
               (serverStatus ? "it has no config" : "it is no server status"));
    isLive.SetValue(false);
    SendEvent(errorEvent);
    return;
  }
  const auto& config = serverStatus->responseConfigServerStatus;
  // A SUCCESS reply that carries maintenance data also ends here, with falseEvent.
  if (serverStatus->responseServerMaintenance) {
    isLive.SetValue(false);
    if (config->configLocMaintenanceMessage) {
      const std::string language = Localizable::Language.value_or("");
      // An empty language looks up "loc_en"; a language the map lacks sets nothing here and leaves
      // the message to the fallback below.
      auto it = config->configLocMaintenanceMessage->find(language.empty() ? "loc_en" : language);
      if (it != config->configLocMaintenanceMessage->end()) maintenanceMessage.SetValue(it->second);
    }
    if (maintenanceMessage.Value().empty())
      maintenanceMessage.SetValue(Localizable::Localize(kMaintenanceKey).value_or(""));
    maintenanceEndDate.SetValue(Helpers::DateTimeToString(config->configMaintenanceEndDate));
    SendEvent(falseEvent);
    return;
  }
  // The client is looked up again, because it may have gone while the request was running.
  if (GameClient* client = GameClient::Current.get())
    client->CacheConfigServerStatusResponse = config;
  // Without a version in the config the variable keeps its value.
  if (auto version = config->configMinClientVersion()) minClientVersion.SetValue(*version);
  isLive.SetValue(true);
  SendEvent(trueEvent);
}

}  // namespace Tovrin::Common::Actions
