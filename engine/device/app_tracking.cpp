/*
 * Counts authorization requests in a static variable that a static reset sets back to zero.
 */
#include "engine/device/app_tracking.h"

#include "engine/core/engine.h"

namespace engine::device {
namespace {

int requests = 0;
ENGINE_STATIC_RESET([] { requests = 0; });

}  // namespace

void AppTracking::RequestAuthorization() { ++requests; }

int AppTracking::requestCount() { return requests; }

}  // namespace engine::device
