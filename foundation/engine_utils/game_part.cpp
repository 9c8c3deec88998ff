/*
 * Finds scene objects by name and loads templates by address, logging failures under the caller's
 * name; a loaded template's handle is stored so that Release can give it back later.
 */
#include "foundation/engine_utils/game_part.h"

#include <string>

#include "engine/content/content.h"
#include "engine/core/log.h"

namespace Porrel {

engine::Transform* FindSceneTransform(std::string_view name, std::string_view who,
                                      const engine::Object* context) {
  engine::GameObject* object = engine::GameObject::Find(name);
  if (!object) engine::Log::Error(std::string(who) + ": no " + std::string(name), context);
  return object ? object->transform() : nullptr;
}

engine::GameObject* HeldTemplate::Load(std::string_view address, std::string_view who,
                                       const engine::Object* context) {
  // The old template goes first, so a pointer from an earlier Load must not be relied on after
  // this call, even if it fails.
  Release();
  auto handle = engine::Content::LoadAssetAsync<engine::GameObject>(address);
  handle.WaitForCompletion();
  engine::GameObject* loaded = handle.Result();
  if (!loaded) {
    engine::Log::Error(std::string(who) + ": cannot load the template \"" + std::string(address) +
                           "\": " + handle.OperationException().value_or("no such template"),
                       context);
    // The failed handle never reaches handle_, so it has to be released here.
    if (handle.IsValid()) engine::Content::Release(handle);
    return nullptr;
  }
  handle_ = handle;
  return loaded;
}

void HeldTemplate::Release() {
  if (handle_.IsValid()) engine::Content::Release(handle_);
  handle_ = {};
}

}  // namespace Porrel
