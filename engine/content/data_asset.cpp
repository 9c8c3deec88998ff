/*
 * Builds data assets from JSON, copies them at run time and runs their OnEnable and OnDisable
 * hooks. Loaded assets take part through the asset kind registered here, whose loaded and
 * unloading callbacks call the hooks. Run-time copies are owned by one process-wide list instead:
 * Instantiate fills a copy, Keep stores and enables it, and the sweep disables and frees it once
 * it is destroyed.
 */
#include "engine/content/data_asset.h"

#include <vector>

#include "engine/content/asset_kinds.h"
#include "engine/content/content_state.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace engine {

template class TypeRegistry<ScriptableObject>;

namespace {
std::vector<std::unique_ptr<ScriptableObject>>& Copies() {
  static std::vector<std::unique_ptr<ScriptableObject>> copies;
  return copies;
}

// An exception from a hook ends here as a log line, so a loop over several assets still reaches
// the rest.
template <class F>
void Guarded(ScriptableObject& asset, const char* hook, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Log::Error(std::string("Exception in ") + hook + ": " + e.what(), &asset);
  } catch (...) {
    Log::Error(std::string("Exception in ") + hook, &asset);
  }
}

}  // namespace

// Destroyed copies go in the destroy phase, disabled first.
void content_detail::SweepDataAssetCopies() {
  auto& copies = Copies();
  // The destroyed copies leave the list before any hook runs, since an OnDisable that calls
  // Instantiate appends to that list and could invalidate a loop over it.
  std::vector<std::unique_ptr<ScriptableObject>> gone;
  for (auto& c : copies)
    if (c->IsDestroyed()) gone.push_back(std::move(c));
  if (gone.empty()) return;
  // The moves above left null entries behind.
  std::erase(copies, nullptr);
  for (auto& c : gone) DisableDataAsset(*c);
}

namespace {
void DropCopies() {
  auto copies = std::move(Copies());
  Copies().clear();
  for (auto& c : copies) DisableDataAsset(*c);
}

std::unique_ptr<Object> LoadDataAsset(AssetSource& source) {
  AssetSource::Reader r(source);
  const Json& doc = source.json;
  r.CheckKeys(doc, {"type", "name", "fields"});
  const auto& entry = r.RegisteredType<DataAssetRegistry>(doc, "data-asset");
  // The catalog may give the general data kind or the exact registered type: a file of type
  // "Enemy" passes under either, but fails when listed as "Item".
  if (source.type != AssetKinds::Data().name && source.type != entry.name) {
    JsonReader::Step step(r, "type");
    r.Fail("the file holds a '" + entry.name + "' where the catalog says '" + source.type + "'");
  }
  std::unique_ptr<ScriptableObject> asset = entry.create();
  asset->SetName(r.String(doc, "name", source.DefaultName()));
  r.ReadFieldsMember(doc, entry, *asset);
  return asset;
}

[[maybe_unused]] const bool registered = [] {
  AssetKind kind;
  kind.name = "ScriptableObject";
  kind.extensions = {".asset.json"};
  kind.json = true;
  kind.load = LoadDataAsset;
  kind.loaded = [](Object& o) { EnableDataAsset(static_cast<ScriptableObject&>(o)); };
  kind.unloading = [](Object& o) { DisableDataAsset(static_cast<ScriptableObject&>(o)); };
  return AssetKinds::Register(std::move(kind), std::make_unique<ScriptableObject>());
}();
ENGINE_STATIC_RESET(DropCopies);
}  // namespace

void EnableDataAsset(ScriptableObject& asset) {
  Guarded(asset, "OnEnable", [&] { asset.OnEnable(); });
}

void DisableDataAsset(ScriptableObject& asset) {
  Guarded(asset, "OnDisable", [&] { asset.OnDisable(); });
}

void ScriptableObject::Keep(std::unique_ptr<ScriptableObject> copy) {
  ScriptableObject* raw = copy.get();
  // Stored before OnEnable, which may itself add copies; the list may then reallocate, but raw
  // still points to the same object.
  Copies().push_back(std::move(copy));
  EnableDataAsset(*raw);
}

// The returned pointer does not own the copy. Null when the original's type is not registered.
ScriptableObject* ScriptableObject::Instantiate(const ScriptableObject& original) {
  const auto* entry = DataAssetRegistry::FindFor(original);
  if (!entry) {
    Log::Error("ScriptableObject::Instantiate: " + original.name() +
                   " is of a data-asset type that is not registered",
               &original);
    return nullptr;
  }
  std::unique_ptr<ScriptableObject> copy = entry->create();
  auto& source = const_cast<ScriptableObject&>(original);
  CopyFields([&](FieldVisitor& v) { entry->visit(source, v); },
             [&](FieldVisitor& v) { entry->visit(*copy, v); }, nullptr);
  // Fields and name are set before Keep, so that OnEnable sees a complete copy.
  copy->SetName(original.name());
  ScriptableObject* raw = copy.get();
  Keep(std::move(copy));
  return raw;
}

}  // namespace engine
