/*
 * Loads a template synchronously and keeps its handle, so the template stays loaded until Release
 * or the next Load.
 */
#include "game/board/held_template.h"

#include <string>

#include "engine/content/content.h"
#include "engine/core/log.h"

namespace Porrel {

engine::GameObject* HeldTemplate::Load(std::string_view address, std::string_view who,
                                       const engine::Object* context) {
  // Lets go of an earlier template first, since overwriting its handle would leave it unreleased.
  Release();
  auto handle = engine::Content::LoadAssetAsync<engine::GameObject>(address);
  handle.WaitForCompletion();
  engine::GameObject* loaded = handle.Result();
  if (!loaded) {
    engine::Log::Error(std::string(who) + ": cannot load the template \"" + std::string(address) +
                           "\": " + handle.OperationException().value_or("no such template"),
                       context);
    // A failed load can still leave a valid handle, which is released here because handle_ never
    // receives it.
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
