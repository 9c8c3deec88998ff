#pragma once

namespace TVKNotifications {

// The local-notification manager; this build schedules no notifications.
class NotificationManager {
 public:
  NotificationManager() = default;
};

}  // namespace TVKNotifications
