/*
 * Holds the process-wide table that leads from a catalog type to its asset kind and to a prototype
 * object. Registered kinds are looked up first; other names are tried as data-asset types, which
 * share one kind but get a prototype each, made on first request.
 */
#include "engine/content/asset_kinds.h"

#include <map>

#include "engine/content/data_asset.h"

namespace engine {
namespace {
struct KindStore {
  std::vector<std::unique_ptr<AssetKind>> kinds;
  std::map<std::string, std::pair<const AssetKind*, std::unique_ptr<Object>>, std::less<>> byName;
  std::map<std::string, std::unique_ptr<Object>, std::less<>> dataPrototypes;
};
KindStore& Store() {
  // Built on first use, so kinds registered during static initialization in other source files
  // find it ready.
  static KindStore s;
  return s;
}
}  // namespace

std::string AssetSource::DefaultName() const {
  const size_t slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // "ui/main.atlas.json" gives "main"; a name without a dot stays whole.
  return base.substr(0, base.find('.'));
}

Object* AssetSource::Reader::FindAsset(std::string_view address) {
  Object* found = source_.findAsset ? source_.findAsset(address) : nullptr;
  if (!found) Fail("asset '" + std::string(address) + "' is not loaded");
  return found;
}

bool AssetKinds::Register(AssetKind kind, std::unique_ptr<Object> prototype) {
  auto& s = Store();
  auto owned = std::make_unique<AssetKind>(std::move(kind));
  // The kind lives on the heap, so this pointer stays valid when the vector grows or the name is
  // registered again.
  const AssetKind* raw = owned.get();
  s.byName[owned->name] = {raw, std::move(prototype)};
  s.kinds.push_back(std::move(owned));
  return true;
}

bool AssetKinds::Register(std::string name, std::vector<std::string> extensions, bool json,
                          std::unique_ptr<Object> (*load)(AssetSource&),
                          std::unique_ptr<Object> prototype) {
  AssetKind kind;
  kind.name = std::move(name);
  kind.extensions = std::move(extensions);
  kind.json = json;
  kind.load = load;
  return Register(std::move(kind), std::move(prototype));
}

const AssetKind* AssetKinds::ForType(std::string_view type) {
  auto& s = Store();
  if (auto it = s.byName.find(type); it != s.byName.end()) return it->second.first;
  if (DataAssetRegistry::Find(type)) return &Data();
  return nullptr;
}

const Object* AssetKinds::Prototype(std::string_view type) {
  auto& s = Store();
  if (auto it = s.byName.find(type); it != s.byName.end()) return it->second.second.get();
  if (auto it = s.dataPrototypes.find(type); it != s.dataPrototypes.end()) return it->second.get();
  const auto* entry = DataAssetRegistry::Find(type);
  if (!entry) return nullptr;
  auto made = entry->create();
  const Object* raw = made.get();
  // Kept in the store, which owns it, so the returned pointer outlives the call and later requests
  // get the same object.
  s.dataPrototypes.emplace(std::string(type), std::move(made));
  return raw;
}

// The kind "ScriptableObject" must be registered before this runs; otherwise at() throws.
const AssetKind& AssetKinds::Data() { return *Store().byName.at("ScriptableObject").first; }

std::vector<const AssetKind*> AssetKinds::All() {
  std::vector<const AssetKind*> out;
  for (auto& k : Store().kinds) out.push_back(k.get());
  return out;
}

}  // namespace engine
