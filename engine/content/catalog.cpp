/*
 * Turns catalog text into lists of bundles and assets and answers lookups by address, name and
 * label. Parse works in order: all bundles, then their dependencies, then the assets, since each
 * step checks names gathered before it. The first defect ends the parse with an exception, so a
 * caller gets a complete catalog or none.
 */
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

// The Step adds the key to the place the error names, so the message points at the member and not
// just at its object.
void CheckName(JsonReader& r, const std::string& path, std::string_view key) {
  if (auto problem = CheckRelativeName(path)) {
    JsonReader::Step step(r, key);
    r.Fail("the path '" + path + "' is refused: " + *problem);
  }
}

// Members left out keep the defaults of BundleOptions; crc stays unset instead of 0, so no
// checksum is compared then.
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

// The path with each "{name}" replaced by its value.
std::string Expand(JsonReader& r, const std::string& path, const CatalogVariables& variables) {
  std::string out;
  for (size_t at = 0; at < path.size();) {
    const size_t open = path.find('{', at);
    if (open == std::string::npos) {
      out += path.substr(at);
      break;
    }
    const size_t close = path.find('}', open);
    if (close == std::string::npos) {
      out += path.substr(at);
      break;
    }
    const std::string name = path.substr(open + 1, close - open - 1);
    const auto value = variables.find(name);
    if (value == variables.end()) {
      JsonReader::Step step(r, "path");
      // Fail throws, and the code below relies on it, as value is the end iterator here.
      r.Fail("the path names {" + name + "}, which is not set");
    }
    out += path.substr(at, open - at) + value->second;
    at = close + 1;
  }
  return out;
}

// Fails at member key when the name is taken.
void Unique(JsonReader& r, std::set<std::string, std::less<>>& names, const std::string& name,
            std::string_view key, std::string_view what) {
  if (names.insert(name).second) return;
  JsonReader::Step step(r, key);
  r.Fail(std::string(what) + " '" + name + "' is listed twice");
}
}  // namespace

Catalog Catalog::Parse(std::string_view text, const std::string& file,
                       const CatalogVariables& variables) {
  const Json doc = ParseJson(text, file);
  JsonReader r(file);
  r.CheckKeys(doc, {"bundles", "assets"});
  Catalog catalog;
  std::set<std::string, std::less<>> bundleNames;
  r.ForEach(doc, "bundles", true, [&](const Json& b, size_t) {
    r.CheckKeys(
        b, {"name", "provider", "path", "installed", "size", "options", "dependencies", "source"});
    CatalogBundle bundle;
    bundle.name = r.Name(b, "name");
    Unique(r, bundleNames, bundle.name, "name", "bundle");
    bundle.provider = r.Name(b, "provider");
    bundle.path = r.Name(b, "path");
    bundle.installed = r.Bool(b, "installed", false);
    // A bundle with a source is excluded as well, because it is served from a folder under the
    // content root.
    if (bundle.installed && (bundle.provider != LocalBundleProvider::kId || r.Find(b, "source"))) {
      JsonReader::Step step(r, "installed");
      r.Fail("only a local bundle can be installed");
    }
    if (r.Find(b, "source")) {
      // Not built yet: the folder stands in for the archive, as a local bundle does.
      bundle.provider = LocalBundleProvider::kId;
      // Replaces the path read above, which is still required to be present but is not expanded,
      // so a variable missing there is no defect for a bundle served from its source.
      bundle.path = r.Name(b, "source");
      CheckName(r, bundle.path, "source");
    } else {
      bundle.path = Expand(r, bundle.path, variables);
      // Checked after the expansion, so the values of the variables are covered too. Other
      // providers give the path a meaning of their own, such as a URL, and it is not checked as a
      // file name.
      if (bundle.provider == LocalBundleProvider::kId) CheckName(r, bundle.path, "path");
    }
    if (const Json* size = r.Find(b, "size")) {
      JsonReader::Step step(r, "size");
      bundle.size = r.Integer(*size, 0, std::numeric_limits<int64_t>::max());
    }
    if (const Json* options = r.Find(b, "options")) {
      JsonReader::Step step(r, "options");
      bundle.options = ReadOptions(r, *options);
      // The options are read even when they are dropped, so that a mistake in them shows up before
      // the bundle is built.
      if (r.Find(b, "source")) bundle.options.reset();  // the built archive's, not the folder's
    }
    bundle.dependencies = r.Names(b, "dependencies");
    catalog.bundles_.push_back(std::move(bundle));
  });
  // A second pass, so that a bundle may depend on one listed after it. The first pass added
  // exactly one bundle per element, so i is the same bundle in both.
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
    // Data-asset types must therefore be registered before the catalog is parsed.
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
    // Stores a position and not a pointer, because assets_ moves its elements as it grows.
    catalog.byAddress_[asset.address] = catalog.assets_.size();
    catalog.assets_.push_back(std::move(asset));
  });
  return catalog;
}

const CatalogAsset* Catalog::FindAsset(std::string_view address) const {
  auto it = byAddress_.find(address);
  return it == byAddress_.end() ? nullptr : &assets_[it->second];
}

// Searches the list from the start on each call. The pointer is good only as long as the catalog
// itself.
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
        // An asset that lists the same label twice is still returned once.
        break;
      }
  return out;
}

}  // namespace engine
