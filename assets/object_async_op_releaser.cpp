/*
 * Gathers load handles in a list and releases them on destruction. The list is emptied afterwards,
 * so a second OnDestroy would release nothing.
 */
#include "assets/object_async_op_releaser.h"

#include "engine/content/content.h"

namespace Tovrin {

ENGINE_REGISTER_COMPONENT(ObjectAsyncOpReleaser, "Tovrin.ObjectAsyncOpReleaser");

void ObjectAsyncOpReleaser::AddHandle(engine::AsyncOperationHandle<> handle) {
  handlesToDestroy_.push_back(std::move(handle));
}

void ObjectAsyncOpReleaser::OnDestroy() {
  Component::OnDestroy();
  for (const auto& handle : handlesToDestroy_) engine::Content::Release(handle);
  handlesToDestroy_.clear();
}

}  // namespace Tovrin
