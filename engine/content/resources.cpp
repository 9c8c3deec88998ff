/*
 * Finds a built-in asset by its path without an ending, loads it on the spot and keeps it.
 * LoadObject checks the path, tries the endings of each asset kind that fits the wanted type and
 * looks in the cache before it touches the disk. On a miss, Read fetches the bytes, loads the
 * assets that the JSON names and runs the kind's loader. The cache owns each object together with
 * the handles of the assets it uses, and both last until the engine reset runs DropCache.
 */
#include "engine/content/resources.h"

#include <map>

#include "engine/content/content.h"
#include "engine/content/safe_path.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace engine {
namespace {
struct Entry {
  const AssetKind* kind = nullptr;
  std::unique_ptr<Object> object;
  std::vector<AsyncOperationHandle<>> holds;
};

// Keys join kind and file name, as in "GameObject|Sounds/Manager.template.json", so two kinds that
// share an ending keep separate entries.
std::map<std::string, Entry, std::less<>>& Cache() {
  static std::map<std::string, Entry, std::less<>> cache;
  return cache;
}

// The map is moved out first, so an unloading callback that calls Resources meets an empty cache,
// not the map being walked. All callbacks run before the first release, while the held assets are
// still there for them.
void DropCache() {
  auto cache = std::move(Cache());
  Cache().clear();
  for (auto& [key, e] : cache)
    if (e.kind->unloading) e.kind->unloading(*e.object);
  for (auto& [key, e] : cache)
    for (auto& h : e.holds)
      if (h.IsValid()) Content::Release(h);
}
ENGINE_STATIC_RESET(DropCache);

Object* Read(const AssetBundle& folder, const AssetKind& kind, const std::string& name,
             const std::string& key) {
  AssetSource source;
  source.type = kind.name;
  source.path = name;
  source.file = folder.label() + ": " + name;
  source.bundle = &folder;
  std::string why;
  if (!folder.Read(name, source.bytes, why)) {
    Log::Error("Resources.Load: " + why);
    return nullptr;
  }
  Entry entry;
  entry.kind = &kind;
  std::map<std::string, Object*, std::less<>> named;
  try {
    if (kind.json) {
      source.json = ParseJson(source.bytes, source.file);
      // Every address is loaded to its end before kind.load runs, because findAsset answers from
      // this map alone and gives null for an address that is not in it.
      for (auto& address : CollectAssetAddresses(source.json)) {
        auto h = Content::LoadAssetAsync<Object>(address);
        h.WaitForCompletion();
        if (h.Status() != AsyncOperationStatus::Succeeded) {
          const std::string message = h.OperationException().value_or("it did not load");
          if (h.IsValid()) Content::Release(h);
          for (auto& held : entry.holds) Content::Release(held);
          Log::Error(source.file + ": asset '" + address + "' cannot be loaded: " + message);
          return nullptr;
        }
        named[address] = h.Result();
        entry.holds.push_back(h);
      }
    }
    source.findAsset = [&named](std::string_view address) -> Object* {
      auto it = named.find(address);
      return it == named.end() ? nullptr : it->second;
    };
    entry.object = kind.load(source);
  } catch (const ContentError& e) {
    for (auto& held : entry.holds) Content::Release(held);
    Log::Error(e.what());
    return nullptr;
  }
  if (!entry.object) return nullptr;
  Object* raw = entry.object.get();
  // The entry goes in before the loaded callback, so a nested Load of the same name finds it.
  // Moving the entry leaves the object where it is, so raw stays valid.
  Cache().emplace(key, std::move(entry));
  if (kind.loaded) kind.loaded(*raw);
  return raw;
}
}  // namespace

std::filesystem::path Resources::root() { return Application::contentPath() / "Resources"; }

Object* Resources::LoadObject(std::string_view path, TypeTest test, bool dataAsset) {
  if (auto problem = CheckRelativeName(path)) {
    Log::Error("Resources.Load: '" + std::string(path) + "' is refused: " + *problem);
    return nullptr;
  }
  std::unique_ptr<AssetBundle> folder;
  for (const AssetKind* kind : AssetKinds::All()) {
    // The Data kind is tried on the flag alone; the type of the loaded object is tested below.
    const bool fits =
        test(AssetKinds::Prototype(kind->name)) || (dataAsset && kind == &AssetKinds::Data());
    if (!fits) continue;
    for (auto& ending : kind->extensions) {
      const std::string name = std::string(path) + ending;
      const std::string key = kind->name + "|" + name;
      Object* found = nullptr;
      if (auto it = Cache().find(key); it != Cache().end()) {
        found = it->second.object.get();
      } else {
        std::string why;
        // Opened at most once per call, and not at all when the first candidate is already cached.
        if (!folder) folder = AssetBundle::OpenFolder(root(), "resources", why);
        if (!folder) return nullptr;
        if (!folder->Contains(name)) continue;
        found = Read(*folder, *kind, name, key);
      }
      if (found && test(found)) return found;
      if (found) return nullptr;  // the resource is of another type
    }
  }
  return nullptr;
}

}  // namespace engine
