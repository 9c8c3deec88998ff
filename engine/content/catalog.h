#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// What a bundle location says about fetching and checking its bundle.
struct BundleOptions {
  std::string hash;             // 128-bit hash in hexadecimal; may be empty
  std::optional<uint32_t> crc;  // CRC-32 of the archive
  int32_t timeout = 0;          // seconds; 0 or less leaves the default
  int32_t redirectLimit = 0;
  int32_t retryCount = 0;
};

// One bundle of the catalog and where it comes from.
struct CatalogBundle {
  std::string name;
  std::string provider;    // id of the resource provider that fetches it
  std::string path;        // what the provider reads: a path under the content root, a URL
  bool installed = false;  // a local bundle's path is under the system's /usr/share instead
  int64_t size = 0;        // bytes to download when it is not on the device
  std::optional<BundleOptions> options;
  std::vector<std::string> dependencies;  // bundles it needs beside itself
};

// One addressable asset: its type, its location and its labels.
struct CatalogAsset {
  std::string address;
  std::string type;    // an asset kind ("GameObject", "Sprite", ...) or a data-asset type name
  std::string bundle;  // name of its bundle
  std::string path;    // entry inside the bundle
  std::vector<std::string> labels;
};

// Values that a bundle's path may name in braces ("{porrel.bundles.port}"), set by the program.
using CatalogVariables = std::map<std::string, std::string, std::less<>>;

class Catalog {
 public:
  // Reads a catalog file; a defect throws a ContentError naming the file and the place.
  //
  // A bundle's path may name variables in braces, each replaced by its value; a path that
  // names one not given is a defect. A bundle with a "source" (a folder under the content
  // root) is one whose archive the content build makes from that folder: read as it stands,
  // the catalog serves it from the folder through the local provider, and its own path and
  // options are the built bundle's.
  static Catalog Parse(std::string_view text, const std::string& file,
                       const CatalogVariables& variables = {});

  const CatalogAsset* FindAsset(std::string_view address) const;
  const CatalogBundle* FindBundle(std::string_view name) const;
  // Assets that carry the label, in catalog order.
  std::vector<const CatalogAsset*> WithLabel(std::string_view label) const;
  const std::vector<CatalogAsset>& assets() const { return assets_; }
  const std::vector<CatalogBundle>& bundles() const { return bundles_; }

 private:
  std::vector<CatalogBundle> bundles_;
  std::vector<CatalogAsset> assets_;
  std::map<std::string, size_t, std::less<>> byAddress_;
};

}  // namespace engine
