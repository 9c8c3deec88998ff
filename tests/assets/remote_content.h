#pragma once

// A content root whose catalog the test writes, and the loopback bundle server of
// tests/servers/bundle_server.py serving the bundles that the test makes.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/data_asset.h"
#include "tests/engine/content/zip_writer.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/script_server.h"

namespace porrel::testing {

// Notes "enable <name>" and "disable <name>".
class RemoteProbe : public engine::ScriptableObject {
 public:
  void OnEnable() override { Notes().push_back("enable " + name()); }
  void OnDisable() override { Notes().push_back("disable " + name()); }
  static std::vector<std::string>& Notes();
};

struct MadeBundle {
  std::filesystem::path file;
  uint32_t crc = 0;
  int64_t size = 0;
};

class RemoteContentTest : public EngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a ZIP archive of the entries to <served>/<name>, or under the content root.
  MadeBundle MakeBundle(const std::string& name, const std::vector<ZipEntry>& entries,
                        bool underContentRoot = false) const;
  // A probe data asset ("Tests.RemoteProbe") named `name`, as a bundle entry.
  static ZipEntry Probe(const std::string& path, const std::string& name);
  // Writes catalog.json and starts the content system with the remote provider registered.
  void Start(const nlohmann::json& bundles, const nlohmann::json& assets);

  // "http://<host>:<port>/<path>"; hosts under "localhost" reach the bundle server.
  std::string Url(const std::string& host, const std::string& path) const;
  // Faults by host, as bundle_server.py reads them.
  void Faults(const nlohmann::json& faults) const;
  // Every bundle request the server received: {"host", "path"}.
  nlohmann::json Hits() const;
  std::vector<std::string> HitHosts(const std::string& path) const;

  const std::filesystem::path& contentRoot() const { return contentRoot_; }
  std::filesystem::path cacheRoot() const { return contentRoot_.parent_path() / "cache"; }
  // The files the cache holds, by their names under the cache root.
  std::vector<std::string> CachedFiles() const;

 private:
  std::unique_ptr<ScriptServer> server_;
  std::filesystem::path contentRoot_, servedRoot_;
};

}  // namespace porrel::testing
