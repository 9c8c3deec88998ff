#pragma once

#include <vector>

#include "engine/content/handle.h"
#include "engine/core/component.h"

namespace Tovrin {

// Ties load handles to the life of the object made from what they loaded: when the object
// goes, every handle given is released, the first given first.
class ObjectAsyncOpReleaser : public engine::Component {
 public:
  void AddHandle(engine::AsyncOperationHandle<> handle);
  void OnDestroy() override;

 private:
  std::vector<engine::AsyncOperationHandle<>> handlesToDestroy_;
};

}  // namespace Tovrin
