/*
 * Keeps a registry of sprite libraries by name and resolves sprite names to loadable references.
 * RegisterSpriteLibraries loads the assets of a label, copies each one and releases the load; the
 * copies enter the registry through OnEnable and leave it through OnDisable. The setter components
 * look libraries up here when they need an address.
 */
#include "ui_toolkit/sprites/sprite_library.h"

#include <algorithm>

#include "engine/content/content.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "ui_toolkit/sprites/sprite_setters.h"

namespace UIToolKit {

ENGINE_REGISTER_DATA_ASSET(SpriteLibrary, "UIToolKit.SpriteLibrary");

namespace {
using LibrariesHandle = engine::AsyncOperationHandle<std::vector<SpriteLibrary*>>;

// Label loads under way; their completions need the handles alive.
std::vector<LibrariesHandle>& PendingLoads() {
  static std::vector<LibrariesHandle> pending;
  return pending;
}

void ClearRegistry() {
  SpriteLibrary::AllLibraries().clear();
  PendingLoads().clear();
}
ENGINE_STATIC_RESET(ClearRegistry);
}  // namespace

SpriteLibrary::Registry& SpriteLibrary::AllLibraries() {
  static Registry libraries;
  return libraries;
}

SpriteLibrary* SpriteLibrary::GetLibrary(std::string_view name) {
  if (name.empty()) return nullptr;
  // The registry's std::less<> comparator lets the string_view be looked up without building a
  // string.
  auto it = AllLibraries().find(name);
  return it == AllLibraries().end() ? nullptr : it->second.get();
}

void SpriteLibrary::SetSpriteForGameObject(engine::GameObject* gameObject, std::string libraryName,
                                           std::string spriteName, std::function<void()> callback) {
  if (!gameObject) return;
  gameObject->GetOrAddComponent<SetSpriteFromLibrary>()->SetSprite(
      std::move(libraryName), std::move(spriteName), std::move(callback));
}

void SpriteLibrary::SetMaterialForGameObject(engine::GameObject* gameObject,
                                             std::string libraryName, std::string spriteName,
                                             std::function<void()> callback) {
  if (!gameObject) return;
  gameObject->GetOrAddComponent<SetMaterialFromLibrary>()->SetMaterial(
      std::move(libraryName), std::move(spriteName), std::move(callback));
}

void SpriteLibrary::RegisterSpriteLibraries(std::string_view label,
                                            std::function<void()> completion, bool /*warmup*/) {
  auto handle = engine::Content::LoadAssetsAsync<SpriteLibrary>(label);
  // Stored before Completed is attached, because the completion erases it; a completion running at
  // once would otherwise leave the handle in the list.
  PendingLoads().push_back(handle);
  handle.Completed([completion = std::move(completion)](LibrariesHandle loaded) {
    std::erase(PendingLoads(), loaded);
    if (loaded.Status() == engine::AsyncOperationStatus::Succeeded)
      for (SpriteLibrary* library : loaded.Result())
        if (SpriteLibrary* copy = engine::ScriptableObject::Instantiate(*library))
          copy->DownloadDependencies();
    // Released after the copying, since the loop reads the loaded assets. The completion comes
    // last, so its caller can already find the copies by name, though their sprites may still be
    // downloading.
    engine::Content::Release(loaded);
    if (completion) completion();
  });
}

// Returns a reference into this library, so it must not outlive the library or a rebuild in
// OnEnable. The default may itself have no valid key; callers check that.
const engine::AssetReference& SpriteLibrary::GetSpriteReference(std::string_view spriteName) const {
  if (!spriteName.empty())
    if (auto it = sprites_.find(spriteName); it != sprites_.end()) return it->second;
  if (verbose)
    engine::Log::Info(
        "SpriteLibrary " + libraryName + " cannot get sprite reference " + std::string(spriteName),
        this);
  return defaultSprite;
}

void SpriteLibrary::DownloadDependencies() const {
  // Walks the raw list, not the lookup map, so entries with an empty key download too. The default
  // sprite is not included.
  for (const SpriteReferenceItem& item : spriteList)
    if (item.SpriteRef.RuntimeKeyIsValid())
      engine::Content::DownloadDependenciesAsync(item.SpriteRef.RuntimeKey());
}

void SpriteLibrary::OnEnable() {
  ScriptableObject::OnEnable();
  if (verbose) engine::Log::Info("SpriteLibrary " + libraryName + " registered", this);
  spriteNames_.clear();
  sprites_.clear();
  // For a repeated key the last valid reference wins while the name keeps its first place: keys A,
  // B, A give the names A, B and the third entry's sprite for A.
  for (const SpriteReferenceItem& item : spriteList) {
    if (item.Key.empty() || !item.SpriteRef.RuntimeKeyIsValid()) continue;
    sprites_[item.Key] = item.SpriteRef;
    if (isCacheNames &&
        std::find(spriteNames_.begin(), spriteNames_.end(), item.Key) == spriteNames_.end())
      spriteNames_.push_back(item.Key);
  }
  AllLibraries()[libraryName] = this;
}

void SpriteLibrary::OnDisable() {
  Registry& all = AllLibraries();
  // The entry may belong to a later library of the same name. When a loaded original goes after
  // its copy took the name, this test keeps the copy registered.
  if (auto it = all.find(libraryName); it != all.end() && it->second.get() == this) {
    all.erase(it);
    if (verbose) engine::Log::Info("SpriteLibrary " + libraryName + " unregistered", this);
  }
  if (verbose) engine::Log::Info("SpriteLibrary " + libraryName + " destroyed", this);
  ScriptableObject::OnDisable();
}

}  // namespace UIToolKit
