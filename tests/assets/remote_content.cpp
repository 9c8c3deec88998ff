#include "tests/assets/remote_content.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "assets/remote/s3_bundle_provider.h"
#include "engine/content/content.h"
#include "engine/core/file_io.h"
#include "engine/core/game_object.h"
#include "engine/net/web_request.h"

namespace porrel::testing {
namespace fs = std::filesystem;

ENGINE_REGISTER_DATA_ASSET(RemoteProbe, "Tests.RemoteProbe");

std::vector<std::string>& RemoteProbe::Notes() {
  static std::vector<std::string> notes;
  return notes;
}

namespace {
nlohmann::json Exchange(engine::WebRequest request) {
  request.SetTimeout(10);
  if (request.SendBlocking() != engine::WebRequestResult::Success)
    throw std::runtime_error("bundle server: " + request.url() + ": " + request.error());
  return nlohmann::json::parse(request.text());
}
}  // namespace

void RemoteContentTest::SetUp() {
  EngineTest::SetUp();
  contentRoot_ = dataDir() / "content";
  servedRoot_ = dataDir() / "served";
  fs::create_directories(contentRoot_ / "base");
  fs::create_directories(servedRoot_);
  server_ =
      std::make_unique<ScriptServer>(ServerScript("bundle_server.py").string(),
                                     std::vector<std::string>{"--root", servedRoot_.string()});
  RemoteProbe::Notes().clear();
}

void RemoteContentTest::TearDown() {
  server_.reset();
  EngineTest::TearDown();
}

MadeBundle RemoteContentTest::MakeBundle(const std::string& name,
                                         const std::vector<ZipEntry>& entries,
                                         bool underContentRoot) const {
  MadeBundle made;
  made.file = (underContentRoot ? contentRoot_ : servedRoot_) / name;
  fs::create_directories(made.file.parent_path());
  WriteZip(made.file, entries);
  const std::string bytes = engine::ReadFileBytes(made.file).value();
  made.crc = static_cast<uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
  made.size = static_cast<int64_t>(bytes.size());
  return made;
}

ZipEntry RemoteContentTest::Probe(const std::string& path, const std::string& name) {
  return {path, R"({"type": "Tests.RemoteProbe", "name": ")" + name + R"("})"};
}

void RemoteContentTest::Start(const nlohmann::json& bundles, const nlohmann::json& assets) {
  std::ofstream(contentRoot_ / "catalog.json")
      << nlohmann::json{{"bundles", bundles}, {"assets", assets}}.dump(2);
  ASSERT_TRUE(engine::Content::Initialize(contentRoot_, cacheRoot()));
  engine::GameObject::Create("Bundles")->AddComponent<Tovrin::AddS3BundleProvider>();
}

std::string RemoteContentTest::Url(const std::string& host, const std::string& path) const {
  return "http://" + host + ":" + std::to_string(server_->port()) + "/" + path;
}

void RemoteContentTest::Faults(const nlohmann::json& faults) const {
  Exchange(
      engine::WebRequest::Post(server_->baseUrl() + "/_faults", faults.dump(), "application/json"));
}

nlohmann::json RemoteContentTest::Hits() const {
  return Exchange(engine::WebRequest::Get(server_->baseUrl() + "/_hits"));
}

std::vector<std::string> RemoteContentTest::HitHosts(const std::string& path) const {
  std::vector<std::string> hosts;
  for (const auto& hit : Hits())
    if (hit["path"] == "/" + path) hosts.push_back(hit["host"]);
  return hosts;
}

std::vector<std::string> RemoteContentTest::CachedFiles() const {
  std::vector<std::string> names;
  std::error_code ec;
  if (!fs::exists(cacheRoot(), ec)) return names;
  for (const auto& entry : fs::recursive_directory_iterator(cacheRoot()))
    if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), cacheRoot()).string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace porrel::testing
