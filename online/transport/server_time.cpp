/*
 * Folds one reply's clock reading into the difference its caller stores.
 */
#include "online/transport/server_time.h"

namespace Tovrin::Common {

void UpdateServerTimeDifference(double& stored,
                                const com::tvk::common::model::response::ResponseMessage& reply) {
  if (!reply.responseServerTime) return;
  const double m = (engine::DateTime::Now() - *reply.responseServerTime).totalMilliseconds();
  // With 120 stored, 90 replaces it, 300 is ignored as slower travel, and 5121 replaces it because
  // it lies 5001 above.
  if (stored == 0 || m < stored || m - stored > kServerTimeJumpMilliseconds) stored = m;
}

}  // namespace Tovrin::Common
