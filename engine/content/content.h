#pragma once

// The content system: assets by address or label out of the bundles that the catalog lists.
//
// Every load returns a handle that holds one count on what it loaded. Every operation completes
// in the content system's next dispatch, never inside the call that started it, even when what
// it needs is held already: whoever starts one can still subscribe to it, or to what its
// completion raises. A load from a local bundle so completes in the frame that asked for it.
// The last release of an asset unloads it (a data asset gets OnDisable), and an unloaded bundle
// goes back to its provider.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/asset_kinds.h"
#include "engine/content/asset_reference.h"
#include "engine/content/catalog.h"
#include "engine/content/handle.h"
#include "engine/content/provider.h"

namespace engine {

class GameObject;
class Transform;

class Content {
 public:
  // Reads <contentRoot>/catalog.json, or catalogFile when one is given (a built catalog whose
  // local bundles are still the content root's). Downloaded bundles are kept under cacheRoot
  // (by default the "ContentCache" folder of the persistent data). False, with one error line
  // naming the file and the place, when the catalog cannot be read; there is no catalog then.
  static bool Initialize(std::filesystem::path contentRoot, std::filesystem::path cacheRoot = {},
                         std::filesystem::path catalogFile = {});
  // A value that the bundle paths of the catalogs read after it may name as "{name}". Only
  // letters, digits, ".", "-" and "_", so that no value can change what an address names;
  // anything else is refused with one error line (false). Engine::Reset forgets them.
  static bool SetCatalogVariable(std::string name, std::string value);
  static bool IsInitialized();
  static const Catalog* catalog();
  static const std::filesystem::path& contentRoot();
  static const std::filesystem::path& cacheRoot();

  // Appends a provider; the list starts with the local bundle provider.
  static void AddResourceProvider(std::unique_ptr<ResourceProvider> provider);
  static std::vector<ResourceProvider*> ResourceProviders();

  // One asset by address; "atlas[sprite]" names one sprite of an atlas.
  template <class T>
  static AsyncOperationHandle<T> LoadAssetAsync(std::string_view address) {
    return LoadAsset(address, &IsOfType<T>, TypeName(typeid(T))).template Convert<T>();
  }
  template <class T>
  static AsyncOperationHandle<T> LoadAssetAsync(const AssetReference& reference) {
    return LoadAssetAsync<T>(reference.RuntimeKey());
  }
  // Every asset of type T that carries the label, in catalog order. It fails when one of them
  // fails, and gives back the others then.
  template <class T>
  static AsyncOperationHandle<std::vector<T*>> LoadAssetsAsync(std::string_view label) {
    return LoadAssets(label, &IsOfType<T>, TypeName(typeid(T))).template Convert<std::vector<T*>>();
  }
  // Loads a template and makes one copy of it under parent (at the root of the active scene
  // without one). The copy holds the template until it is destroyed; releasing this handle
  // destroys the copy.
  static AsyncOperationHandle<GameObject> InstantiateAsync(std::string_view address,
                                                           Transform* parent = nullptr);
  // Destroys an object; one made by InstantiateAsync gives back its template when it goes.
  // False when the object was not made by InstantiateAsync.
  static bool ReleaseInstance(GameObject* instance);

  // Keys are addresses or labels. The size is the bytes still to download for every bundle
  // that the keys' assets need.
  static AsyncOperationHandle<int64_t> GetDownloadSizeAsync(std::vector<std::string> keys);
  static AsyncOperationHandle<int64_t> GetDownloadSizeAsync(std::string_view key) {
    return GetDownloadSizeAsync(std::vector<std::string>{std::string(key)});
  }
  // Fetches and holds every bundle that the keys' assets need, until the handle is released
  // (at once after it completes, with autoReleaseHandle).
  static AsyncOperationHandle<> DownloadDependenciesAsync(std::vector<std::string> keys,
                                                          bool autoReleaseHandle = false);
  static AsyncOperationHandle<> DownloadDependenciesAsync(std::string_view key,
                                                          bool autoReleaseHandle = false) {
    return DownloadDependenciesAsync(std::vector<std::string>{std::string(key)}, autoReleaseHandle);
  }

  // Gives back what the handle holds and invalidates it. Releasing a handle that is not valid
  // is written to the log and does nothing.
  static void Release(const AsyncOperationHandle<>& handle);

  // Loads a scene by name in the next dispatch, never inside this call, replacing the loaded
  // scenes (objects kept across loads stay). Scenes of the catalog and scenes registered in code
  // both load this way.
  static AsyncOperationHandle<SceneInstance> LoadSceneAsync(std::string_view name);

  // The content system's share of the frame (Engine::Tick). Dispatch runs the loads and
  // completions that are due, and what they ask for in turn (a completion that starts the
  // next load), up to kMaxDispatchRounds links of such a chain; the rest waits for the next
  // dispatch. SweepDestroyed, in the destroy phase, gives back the templates of copies
  // destroyed in this frame and frees the destroyed data-asset copies.
  static void Dispatch();
  static void SweepDestroyed();
  static constexpr int kMaxDispatchRounds = 16;

 private:
  friend class AssetReference;
  static AsyncOperationHandle<> LoadAsset(std::string_view address, TypeTest test,
                                          std::string typeName);
  static AsyncOperationHandle<> LoadAssets(std::string_view label, TypeTest test,
                                           std::string typeName);
};

}  // namespace engine
