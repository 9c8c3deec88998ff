#include "engine/core/object.h"

#include <atomic>

#include "engine/core/world.h"

namespace engine {
namespace {
std::atomic<int64_t> lastInstanceId{0};
uint64_t destroyRequests = 0;
}  // namespace

namespace detail {
uint64_t DestroyRequestCount() { return destroyRequests; }
}  // namespace detail

Object::Object() : life_(std::make_shared<detail::Liveness>()), instanceId_(++lastInstanceId) {}

Object::~Object() { life_->alive = false; }

void Destroy(Object* object) {
  ++destroyRequests;
  World::Get().ScheduleDestroy(object);
}

}  // namespace engine
