#pragma once

// Routes a server reply whose status asks for it to the maintenance or the unauthorized
// dialog, which the game client's hooks open.

#include "engine/core/component.h"

namespace com::tvk::common::model::response {
class ResponseMessage;
}

class NotificationController : public engine::Component {
 public:
  static constexpr const char* kObjectName = "Notificaation Controller";

  // A new controller on a new object under the game client's object, or at the scene root
  // when there is no game client. Each call makes a new one.
  static NotificationController* Create();

  // False when the reply's status opened a dialog (server maintenance, unauthorized; the
  // names exactly, case counting); true when the caller goes on with the reply, which a null
  // reply or one without a status does too.
  bool HandleResponseMessage(const com::tvk::common::model::response::ResponseMessage* reply);
};
