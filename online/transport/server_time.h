#pragma once

#include "online/model/response_message.h"

namespace Tovrin::Common {

// The device clock minus the server clock, in milliseconds, kept by each transport from every
// decoded reply: the smallest difference seen stays (the reply with the shortest travel), and
// a jump of more than five seconds (a changed device clock) replaces it at once. 0 means not
// yet measured; a reply without a server clock says nothing.
inline constexpr double kServerTimeJumpMilliseconds = 5000.0;
void UpdateServerTimeDifference(double& stored,
                                const com::tvk::common::model::response::ResponseMessage& reply);

}  // namespace Tovrin::Common
