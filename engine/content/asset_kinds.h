#pragma once

// The kinds of asset files and how each becomes an object. The catalog's "type" of an asset is
// a kind's name, or the registered name of a data-asset type.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/bundle.h"
#include "engine/content/json_reader.h"
#include "engine/core/object.h"

namespace engine {

// What a loader reads.
struct AssetSource {
  std::string type;  // the catalog type (for data assets, the data type's name)
  std::string path;  // entry inside the bundle
  std::string file;  // how messages name the file: its bundle and its path
  const AssetBundle* bundle = nullptr;
  std::string bytes;
  Json json;  // the parsed file, for JSON kinds
  // An asset the file names by {"asset": address}; all of them are loaded before the loader
  // runs and held as long as the new asset.
  std::function<Object*(std::string_view address)> findAsset;

  // A JsonReader over this source whose {"asset"} references go to findAsset.
  class Reader;
  // The name an asset gets when its file does not give one: the file name up to its first dot.
  std::string DefaultName() const;
};

class AssetSource::Reader : public JsonReader {
 public:
  explicit Reader(const AssetSource& source) : JsonReader(source.file), source_(source) {}

 protected:
  Object* FindAsset(std::string_view address) override;

 private:
  const AssetSource& source_;
};

struct AssetKind {
  std::string name;
  // File name endings that built-in resources of this kind have, preferred first.
  std::vector<std::string> extensions;
  bool json = false;
  // Throws ContentError for a defect of the file.
  std::function<std::unique_ptr<Object>(AssetSource&)> load;
  // Run after a load, and before the asset goes (data assets are enabled and disabled here).
  std::function<void(Object&)> loaded;
  std::function<void(Object&)> unloading;
};

class AssetKinds {
 public:
  // An empty instance of the kind's type stands for it when a requested type is matched.
  static bool Register(AssetKind kind, std::unique_ptr<Object> prototype);
  // A kind without load and unload steps.
  static bool Register(std::string name, std::vector<std::string> extensions, bool json,
                       std::unique_ptr<Object> (*load)(AssetSource&),
                       std::unique_ptr<Object> prototype);
  // The kind of a catalog type; null when it is neither a kind nor a data-asset type.
  static const AssetKind* ForType(std::string_view type);
  // An empty instance of the type that an asset of the catalog type becomes.
  static const Object* Prototype(std::string_view type);
  // Every kind, in registration order.
  static std::vector<const AssetKind*> All();
  // The kind of data assets, named "ScriptableObject".
  static const AssetKind& Data();
};

// Tells whether an object is of a requested type.
using TypeTest = bool (*)(const Object*);
template <class T>
bool IsOfType(const Object* o) {
  return dynamic_cast<const T*>(o) != nullptr;
}

}  // namespace engine
