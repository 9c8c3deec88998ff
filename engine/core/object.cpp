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

Object::Object() : life_(new detail::ObjectRecord) { life_->instanceId = ++lastInstanceId; }

Object::~Object() {
  if (life_->named) {
    delete life_->name;
    life_->named = false;
  }
  life_->alive = false;
  detail::Release(life_);
}

const std::string& Object::name() const {
  static const std::string none;
  return life_->named ? *life_->name : none;
}

void Object::SetName(std::string name) {
  if (life_->named) {
    *life_->name = std::move(name);
  } else {
    life_->name = new std::string(std::move(name));
    life_->named = true;
  }
}

void Destroy(Object* object) {
  ++destroyRequests;
  World::Get().ScheduleDestroy(object);
}

}  // namespace engine
