#pragma once

// Asks the chosen server for its status: up, in maintenance (with the message and end to
// show), or no usable answer. Hands on the minimum client version and caches the status
// config that the login needs.

#include "engine/flow/action.h"
#include "engine/flow/variables.h"

namespace com::tvk::common::model::response {
class ResponseMessage;
}

namespace Tovrin::Common::Actions {

class CheckServerStatus : public engine::FsmStateAction {
 public:
  static constexpr const char* kMaintenanceKey = "loc.splash.server_check.maintenance.msg";

  engine::FsmBool isLive;
  engine::FsmString minClientVersion;  // for this platform ("android")
  engine::FsmEvent* trueEvent = nullptr;
  engine::FsmEvent* falseEvent = nullptr;
  engine::FsmEvent* errorEvent = nullptr;
  engine::FsmString maintenanceMessage;
  engine::FsmString maintenanceEndDate;  // a tick string

  ENGINE_FIELDS(isLive, minClientVersion, trueEvent, falseEvent, errorEvent, maintenanceMessage,
                maintenanceEndDate);
  void Reset() override;
  void OnEnter() override;

 private:
  void OnReply(const com::tvk::common::model::response::ResponseMessage& reply);
};

}  // namespace Tovrin::Common::Actions
