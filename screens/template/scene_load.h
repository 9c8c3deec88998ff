#pragma once

#include <string_view>

#include "engine/content/content.h"

namespace Porrel {

// Loads the scene in place of the loaded ones, after this call (the content system's next
// dispatch). The load is kept until the
// next one, since a load whose handles are all dropped never runs.
inline void LoadSceneReplacing(std::string_view name) {
  static engine::AsyncOperationHandle<engine::SceneInstance> load;
  load = engine::Content::LoadSceneAsync(name);
}

}  // namespace Porrel
