#include "engine/content/catalog.h"

#include <limits>
#include <set>

#include "engine/content/asset_kinds.h"
#include "engine/content/json_reader.h"
#include "engine/content/provider.h"
#include "engine/content/safe_path.h"

namespace engine {
namespace {

int32_t Int32(JsonReader& r, const Json& v) {
  return static_cast<int32_t>(
      r.Integer(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void CheckName(JsonReader& r, const std::string& path, std::string_view key) {
  if (auto problem = CheckRelativeName(path)) {
    JsonReader::Step step(r, key);
    r.Fail("the path '" + path + "' is refused: " + *problem);
  }
}

BundleOptions ReadOptions(JsonReader& r, const Json& v) {
  r.CheckKeys(v, {"hash", "crc", "timeout", "redirectLimit", "retryCount"});
  BundleOptions o;
  o.hash = r.String(v, "hash", "");
  if (const Json* crc = r.Find(v, "crc")) {
    JsonReader::Step step(r, "crc");
    o.crc = static_cast<uint32_t>(r.Integer(*crc, 0, std::numeric_limits<uint32_t>::max()));
  }
  const std::pair<std::string_view, int32_t*> numbers[] = {
      {"timeout", &o.timeout}, {"redirectLimit", &o.redirectLimit}, {"retryCount", &o.retryCount}};
  for (auto& [key, out] : numbers) {
    if (const Json* n = r.Find(v, key)) {
      JsonReader::Step step(r, key);
      *out = Int32(r, *n);
    }
  }
  return o;
}

// Fails at member key when the name is taken.
void Unique(JsonReader& r, std::set<std::string, std::less<>>& names, const std::string& name,
            std::string_view key, std::string_view what) {
  if (names.insert(name).second) return;
  JsonReader::Step step(r, key);
  r.Fail(std::string(what) + " '" + name + "' is listed twice");
}
}  // namespace

Catalog Catalog::Parse(std::string_view text, const std::string& file) {
  const Json doc = ParseJson(text, file);
  JsonReader r(file);
  r.CheckKeys(doc, {"bundles", "assets"});
  Catalog catalog;
  std::set<std::string, std::less<>> bundleNames;
  r.ForEach(doc, "bundles", true, [&](const Json& b, size_t) {
    r.CheckKeys(b, {"name", "provider", "path", "installed", "size", "options", "dependencies"});
    CatalogBundle bundle;
    bundle.name = r.Name(b, "name");
    Unique(r, bundleNames, bundle.name, "name", "bundle");
    bundle.provider = r.Name(b, "provider");
    bundle.path = r.Name(b, "path");
    if (bundle.provider == LocalBundleProvider::kId) CheckName(r, bundle.path, "path");
    bundle.installed = r.Bool(b, "installed", false);
    if (bundle.installed && bundle.provider != LocalBundleProvider::kId) {
      JsonReader::Step step(r, "installed");
      r.Fail("only a local bundle can be installed");
    }
    if (const Json* size = r.Find(b, "size")) {
      JsonReader::Step step(r, "size");
      bundle.size = r.Integer(*size, 0, std::numeric_limits<int64_t>::max());
    }
    if (const Json* options = r.Find(b, "options")) {
      JsonReader::Step step(r, "options");
      bundle.options = ReadOptions(r, *options);
    }
    bundle.dependencies = r.Names(b, "dependencies");
    catalog.bundles_.push_back(std::move(bundle));
  });
  r.ForEach(doc, "bundles", true, [&](const Json&, size_t i) {
    JsonReader::Step step(r, "dependencies");
    for (auto& d : catalog.bundles_[i].dependencies)
      if (!bundleNames.count(d)) r.Fail("no bundle is named '" + d + "'");
  });
  std::set<std::string, std::less<>> addresses;
  r.ForEach(doc, "assets", true, [&](const Json& a, size_t) {
    r.CheckKeys(a, {"address", "type", "bundle", "path", "labels"});
    CatalogAsset asset;
    asset.address = r.Name(a, "address");
    Unique(r, addresses, asset.address, "address", "address");
    asset.type = r.Name(a, "type");
    if (!AssetKinds::ForType(asset.type)) {
      JsonReader::Step step(r, "type");
      r.Fail("'" + asset.type + "' is neither an asset kind nor a registered data-asset type");
    }
    asset.bundle = r.Name(a, "bundle");
    if (!bundleNames.count(asset.bundle)) {
      JsonReader::Step step(r, "bundle");
      r.Fail("no bundle is named '" + asset.bundle + "'");
    }
    asset.path = r.Name(a, "path");
    CheckName(r, asset.path, "path");
    asset.labels = r.Names(a, "labels");
    catalog.byAddress_[asset.address] = catalog.assets_.size();
    catalog.assets_.push_back(std::move(asset));
  });
  return catalog;
}

const CatalogAsset* Catalog::FindAsset(std::string_view address) const {
  auto it = byAddress_.find(address);
  return it == byAddress_.end() ? nullptr : &assets_[it->second];
}

const CatalogBundle* Catalog::FindBundle(std::string_view name) const {
  for (auto& b : bundles_)
    if (b.name == name) return &b;
  return nullptr;
}

std::vector<const CatalogAsset*> Catalog::WithLabel(std::string_view label) const {
  std::vector<const CatalogAsset*> out;
  for (auto& a : assets_)
    for (auto& l : a.labels)
      if (l == label) {
        out.push_back(&a);
        break;
      }
  return out;
}

}  // namespace engine
