#pragma once

#include <string_view>

#include "engine/content/content.h"

namespace Porrel {

// Loads the scene in a later frame in place of the loaded ones. The load is kept until the
// next one, since a load whose handles are all dropped never runs.
inline void LoadSceneReplacing(std::string_view name) {
  static engine::AsyncOperationHandle<engine::SceneInstance> load;
  load = engine::Content::LoadSceneAsync(name);
}

}  // namespace Porrel
