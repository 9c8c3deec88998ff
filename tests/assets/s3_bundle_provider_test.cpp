#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "assets/remote/s3_bundle_provider.h"
#include "engine/content/content.h"
#include "engine/core/file_io.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "tests/assets/remote_content.h"

namespace {
using engine::AsyncOperationHandle;
using engine::AsyncOperationStatus;
using engine::Content;
using engine::LogCapture;
using nlohmann::json;
using porrel::testing::RemoteProbe;
using Tovrin::S3AssetBundleResource;
using Tovrin::S3BundleProvider;

constexpr const char* kHash = "8f14e45fceea167a5a36dedd4bea2543";

class S3BundleProviderTest : public porrel::testing::RemoteContentTest {
 protected:
  // A remote bundle "<name>" at <primary host>/<name>.zip holding the probe "<name> probe",
  // whose address is the bundle's name.
  json Remote(const std::string& name, json options, const std::string& host = "cdn.localhost") {
    const auto made = MakeBundle(name + ".zip", {Probe("probe.asset.json", name + " probe")});
    if (options.is_object() && !options.contains("crc")) options["crc"] = made.crc;
    json bundle = {{"name", name},
                   {"provider", "S3BundleProvider"},
                   {"path", Url(host, name + ".zip")},
                   {"size", made.size}};
    if (!options.is_null()) bundle["options"] = options;
    return bundle;
  }
  static json Asset(const std::string& bundle) {
    return {{"address", bundle},
            {"type", "Tests.RemoteProbe"},
            {"bundle", bundle},
            {"path", "probe.asset.json"}};
  }
  void StartWith(const std::vector<json>& bundles) {
    json assets = json::array();
    for (const auto& b : bundles) assets.push_back(Asset(b["name"]));
    Start(bundles, assets);
  }
  AsyncOperationHandle<RemoteProbe> Load(const std::string& address) {
    auto handle = Content::LoadAssetAsync<RemoteProbe>(address);
    EXPECT_TRUE(RunUntil([&] { return handle.IsDone(); })) << address << " never completed";
    return handle;
  }
};

TEST(S3BundleUrls, TheBackupHostGetsBckOnItsFirstLabel) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"https://cdn.example.com:8443/a/b.zip?x=1", "https://cdn-bck.example.com:8443/a/b.zip?x=1"},
      {"http://a.b.c/levels.zip", "http://a-bck.b.c/levels.zip"},
      {"http://storage/levels.zip", "http://storage-bck/levels.zip"},
      {"http://cdn.localhost:8080/x.zip", "http://cdn-bck.localhost:8080/x.zip"},
      {"bundles/levels.zip", std::nullopt},
      {"", std::nullopt},
      {"http://a b/x.zip", std::nullopt},
  };
  for (const auto& [path, backup] : cases)
    EXPECT_EQ(S3AssetBundleResource::ComputeSecondaryLocation(path), backup) << path;
}

TEST(S3BundleUrls, LoggedUrlsKeepHostAndPathButNoQuery) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://cdn.example.com/a/b.zip?X-Amz-Signature=abc",
       "https://cdn.example.com/a/b.zip?..."},
      {"https://user:secret@cdn.example.com:8443/b.zip#part", "https://cdn.example.com:8443/b.zip"},
      {"http://cdn.localhost/b.zip", "http://cdn.localhost/b.zip"},
      {"not a url?sig=1", "not a url?..."},
  };
  for (const auto& [url, shown] : cases) EXPECT_EQ(Tovrin::UrlForLog(url), shown) << url;
}

TEST_F(S3BundleProviderTest, AttemptsGoToTheBackupHostOnceMoreThanHalfTheRetriesFailed) {
  struct Case {
    int retryCount;
    std::vector<std::string> hosts;  // of the attempts, in order
  };
  const std::string p = "cdn.localhost", b = "cdn-bck.localhost";
  const std::vector<Case> cases = {
      {0, {p}},          {1, {p, b}},          {2, {p, p, b}},
      {3, {p, p, b, b}}, {4, {p, p, p, b, b}}, {5, {p, p, p, b, b, b}},
  };
  std::vector<json> bundles;
  for (const auto& c : cases)
    bundles.push_back(Remote("r" + std::to_string(c.retryCount), {{"retryCount", c.retryCount}}));
  StartWith(bundles);
  Faults({{p, {{"mode", "500"}}}, {b, {{"mode", "500"}}}});
  LogCapture log;
  std::vector<AsyncOperationHandle<RemoteProbe>> loads;
  for (const auto& c : cases)
    loads.push_back(Content::LoadAssetAsync<RemoteProbe>("r" + std::to_string(c.retryCount)));
  ASSERT_TRUE(RunUntil(
      [&] { return std::all_of(loads.begin(), loads.end(), [](auto& h) { return h.IsDone(); }); }));
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string name = "r" + std::to_string(cases[i].retryCount);
    EXPECT_EQ(HitHosts(name + ".zip"), cases[i].hosts) << "retry count " << cases[i].retryCount;
    EXPECT_EQ(loads[i].Status(), AsyncOperationStatus::Failed);
    const std::string last = cases[i].hosts.back();
    EXPECT_EQ(loads[i].OperationException().value_or(""),
              "RemoteAssetBundleProvider unable to load from url " + Url(last, name + ".zip") +
                  ", result='HTTP/1.1 500 Internal Server Error'.")
        << "names the URL of the last attempt";
    EXPECT_EQ(log.Count("Web request " + Url(p, name + ".zip")) +
                  log.Count("Web request " + Url(b, name + ".zip")),
              static_cast<size_t>(cases[i].retryCount))
        << "one line per retry, none for the last failure";
  }
}

TEST_F(S3BundleProviderTest, APrimaryThatNeverAnswersIsLeftForTheBackupAfterTwoRetries) {
  StartWith({Remote("levels", {{"retryCount", 3}, {"timeout", 1}})});
  Faults({{"cdn.localhost", {{"mode", "stall"}}}});
  LogCapture log;
  auto load = Load("levels");
  ASSERT_EQ(load.Status(), AsyncOperationStatus::Succeeded) << *load.OperationException();
  EXPECT_EQ(load.Result()->name(), "levels probe");
  EXPECT_EQ(HitHosts("levels.zip"),
            (std::vector<std::string>{"cdn.localhost", "cdn.localhost", "cdn-bck.localhost"}));
  std::vector<std::string> retries;
  for (const auto& e : log.entries())
    if (e.message.starts_with("Web request ")) retries.push_back(e.message);
  const std::string url = Url("cdn.localhost", "levels.zip");
  EXPECT_EQ(retries,
            (std::vector<std::string>{
                "Web request " + url + " failed with error 'Request timeout', retrying (1/3)...",
                "Web request " + url + " failed with error 'Request timeout', retrying (2/3)..."}));
}

TEST_F(S3BundleProviderTest, EveryKindOfFailedDownloadIsRetriedOnTheBackup) {
  const std::vector<std::string> modes = {"500", "cut", "badcrc"};
  std::vector<json> bundles;
  for (const auto& mode : modes) bundles.push_back(Remote("m" + mode, {{"retryCount", 1}}));
  StartWith(bundles);
  for (const auto& mode : modes) {
    Faults({{"cdn.localhost", {{"mode", mode}, {"count", 1}}}});
    auto load = Load("m" + mode);
    EXPECT_EQ(load.Status(), AsyncOperationStatus::Succeeded)
        << mode << ": " << load.OperationException().value_or("");
    EXPECT_EQ(HitHosts("m" + mode + ".zip"),
              (std::vector<std::string>{"cdn.localhost", "cdn-bck.localhost"}))
        << mode;
  }
}

TEST_F(S3BundleProviderTest, ABundleWithAHashIsCachedAndLoadsAgainWithoutARequest) {
  const json bundle = Remote("levels", {{"hash", kHash}, {"retryCount", 2}});
  StartWith({bundle});
  auto size = Content::GetDownloadSizeAsync("levels");
  ASSERT_TRUE(RunUntil([&] { return size.IsDone(); }));
  EXPECT_EQ(size.Result(), bundle["size"].get<int64_t>());

  auto first = Load("levels");
  ASSERT_EQ(first.Status(), AsyncOperationStatus::Succeeded) << *first.OperationException();
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08x", bundle["options"]["crc"].get<uint32_t>());
  EXPECT_EQ(CachedFiles(),
            (std::vector<std::string>{"bundles/" + std::string(kHash) + "-" + crc + ".zip"}));
  Content::Release(first);
  Frames(2);
  EXPECT_EQ(RemoteProbe::Notes(),
            (std::vector<std::string>{"enable levels probe", "disable levels probe"}))
      << "the bundle went with its last asset";

  auto measured = Content::GetDownloadSizeAsync("levels");
  ASSERT_TRUE(RunUntil([&] { return measured.IsDone(); }));
  EXPECT_EQ(measured.Result(), 0) << "a cached bundle needs no download";
  LogCapture log;
  auto second = Load("levels");
  EXPECT_EQ(second.Status(), AsyncOperationStatus::Succeeded);
  EXPECT_EQ(HitHosts("levels.zip").size(), 1u) << "the second load made no request";
  EXPECT_EQ(log.Count("bundle 'levels' (" + Url("cdn.localhost", "levels.zip") +
                      ") is read from the cache: nothing to download"),
            1u);
}

// A cached copy that fails its checks is never used: it is removed, and the bundle comes again.
TEST_F(S3BundleProviderTest, ADamagedCachedCopyIsDownloadedAgain) {
  const json bundle = Remote("levels", {{"hash", kHash}});
  StartWith({bundle});
  Content::Release(Load("levels"));
  Frames(2);
  ASSERT_EQ(CachedFiles().size(), 1u);
  const std::filesystem::path cached = cacheRoot() / CachedFiles().front();
  const std::string good = engine::ReadFileBytes(cached).value();
  const std::vector<std::pair<const char*, std::string>> damages = {
      {"a byte changed", std::string(good).replace(good.size() / 2, 1, "\x7f")},
      {"cut short", good.substr(0, good.size() / 2)},
      {"empty", ""},
  };
  size_t requests = 1;
  for (const auto& [name, bytes] : damages) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(engine::WriteFileAtomically(cached, bytes));
    LogCapture log;
    auto load = Load("levels");
    ASSERT_EQ(load.Status(), AsyncOperationStatus::Succeeded) << *load.OperationException();
    EXPECT_EQ(load.Result()->name(), "levels probe");
    EXPECT_EQ(HitHosts("levels.zip").size(), ++requests);
    EXPECT_EQ(log.Count("The cached copy of bundle 'levels'"), 1u);
    EXPECT_EQ(engine::ReadFileBytes(cached).value_or(""), good) << "the cache holds it whole again";
    Content::Release(load);
    Frames(2);
  }
}

// The download is written to a file of the cache as it arrives, not held in memory; only a
// whole, checked one becomes the cached copy.
TEST_F(S3BundleProviderTest, ADownloadIsWrittenToAFileAsItArrives) {
  std::string noise(512 * 1024, '\0');
  uint32_t state = 12345;
  for (char& c : noise) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
  const auto made =
      MakeBundle("big.zip", {Probe("probe.asset.json", "big probe"), {"noise", noise}});
  StartWith({{{"name", "big"},
              {"provider", "S3BundleProvider"},
              {"path", Url("cdn.localhost", "big.zip")},
              {"size", made.size},
              {"options", {{"hash", kHash}, {"crc", made.crc}}}}});
  Faults({{"cdn.localhost", {{"mode", "slow"}, {"bytesPerSecond", 512 * 1024}}}});
  auto load = Content::LoadAssetAsync<RemoteProbe>("big");
  const std::filesystem::path downloads = cacheRoot() / "downloads";
  auto partSize = [&]() -> uintmax_t {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(downloads, ec))
      if (entry.path().extension() == ".part") return entry.file_size();
    return 0;
  };
  bool partial = false;  // a part of the body stood in the file before the rest came
  ASSERT_TRUE(RunUntil([&] {
    const uintmax_t size = partSize();
    partial = partial || (size > 0 && size < static_cast<uintmax_t>(made.size));
    return load.IsDone();
  }));
  EXPECT_TRUE(partial);
  ASSERT_EQ(load.Status(), AsyncOperationStatus::Succeeded) << *load.OperationException();
  EXPECT_EQ(partSize(), 0u) << "no download file is left";
  EXPECT_EQ(CachedFiles().size(), 1u);
}

TEST_F(S3BundleProviderTest, AWrongCrcOrACutDownloadLeavesNothingInTheCache) {
  StartWith({Remote("crc", {{"hash", kHash}}), Remote("cut", {{"hash", kHash}, {"crc", 1}})});
  Faults({{"cdn.localhost", {{"mode", "badcrc"}}}});
  auto refused = Load("crc");
  EXPECT_EQ(refused.Status(), AsyncOperationStatus::Failed);
  EXPECT_NE(refused.OperationException()->find("CRC mismatch"), std::string::npos)
      << *refused.OperationException();
  Faults({{"cdn.localhost", {{"mode", "cut"}}}});
  auto cut = Load("cut");
  EXPECT_EQ(cut.Status(), AsyncOperationStatus::Failed);
  EXPECT_EQ(HitHosts("cut.zip").size(), 1u) << "retry count 0: one attempt";
  EXPECT_TRUE(CachedFiles().empty());
}

TEST_F(S3BundleProviderTest, HashesThatAreNo32HexDigitsAreNoCacheKeys) {
  StartWith({Remote("a", {{"hash", "../../../../escape"}}), Remote("b", {{"hash", ""}}),
             Remote("c", {{"hash", std::string(kHash).substr(1) + "g"}})});
  for (const char* name : {"a", "b", "c"})
    EXPECT_EQ(Load(name).Status(), AsyncOperationStatus::Succeeded) << name;
  EXPECT_TRUE(CachedFiles().empty());
  EXPECT_FALSE(std::filesystem::exists(dataDir() / "escape"));
}

TEST_F(S3BundleProviderTest, ALocalFileIsLoadedWithoutARequestAndNotRetried) {
  const auto local = MakeBundle("local/levels.zip", {Probe("probe.asset.json", "local probe")},
                                /*underContentRoot=*/true);
  MakeBundle("local/broken.zip", {Probe("probe.asset.json", "broken probe")}, true);
  StartWith({{{"name", "levels"},
              {"provider", "S3BundleProvider"},
              {"path", "local/levels.zip"},
              {"options", {{"crc", local.crc}, {"retryCount", 3}}}},
             {{"name", "broken"},
              {"provider", "S3BundleProvider"},
              {"path", "local/broken.zip"},
              {"options", {{"crc", 1}, {"retryCount", 3}}}}});
  auto size = Content::GetDownloadSizeAsync(std::vector<std::string>{"levels", "broken"});
  ASSERT_TRUE(RunUntil([&] { return size.IsDone(); }));
  EXPECT_EQ(size.Result(), 0) << "files on the device need no download";
  LogCapture log;
  EXPECT_EQ(Load("levels").Result()->name(), "local probe");
  EXPECT_EQ(Load("broken").Status(), AsyncOperationStatus::Failed);
  EXPECT_TRUE(Hits().empty());
  EXPECT_FALSE(log.Contains("retrying"));
}

TEST_F(S3BundleProviderTest, WithoutOptionsADownloadIsOnePlainGet) {
  MakeBundle("plain.zip", {Probe("probe.asset.json", "plain probe")});
  StartWith({{{"name", "plain"},
              {"provider", "S3BundleProvider"},
              {"path", Url("cdn.localhost", "plain.zip")}},
             Remote("negative", {{"retryCount", -3}})});
  auto first = Load("plain");
  ASSERT_EQ(first.Status(), AsyncOperationStatus::Succeeded) << *first.OperationException();
  EXPECT_EQ(first.Result()->name(), "plain probe");
  Content::Release(first);
  Frames(2);

  Faults({{"cdn.localhost", {{"mode", "500"}}}});
  LogCapture log;
  EXPECT_EQ(Load("plain").Status(), AsyncOperationStatus::Failed);
  EXPECT_EQ(HitHosts("plain.zip").size(), 2u) << "no retry and no backup host";
  EXPECT_EQ(Load("negative").Status(), AsyncOperationStatus::Failed);
  EXPECT_EQ(HitHosts("negative.zip").size(), 1u) << "a negative retry count counts as 0";
  EXPECT_FALSE(log.Contains("retrying"));
}

// The provider driven by hand, for what the catalog cannot say.
struct Provided {
  std::unique_ptr<engine::IAssetBundleResource> resource;
  bool completed = false, success = false;
  std::optional<std::string> error;
};

engine::ProvideHandle HandleFor(engine::CatalogBundle location, Provided& out) {
  auto state = std::make_shared<engine::ProvideHandle::State>();
  state->location = std::move(location);
  state->onComplete = [&out](std::unique_ptr<engine::IAssetBundleResource> resource, bool success,
                             std::optional<std::string> error) {
    out = {std::move(resource), true, success, std::move(error)};
  };
  return engine::ProvideHandle(state);
}

TEST_F(S3BundleProviderTest, BadLocationsFailAtOnceWithoutARequest) {
  Start(json::array(), json::array());
  S3BundleProvider provider;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "path to AssetbundleProvider is either null or empty"},
      {"bundles/missing.zip",
       "RemoteAssetBundleProvider unable to load from url bundles/missing.zip, result='Invalid "
       "URL: "},
      {"http://a b/x.zip?sig=secret",
       "RemoteAssetBundleProvider unable to load from url http://a b/x.zip?..., result='Invalid "
       "URL: "},
  };
  for (const auto& [path, error] : cases) {
    Provided out;
    engine::CatalogBundle location;
    location.name = "bad";
    location.provider = "S3BundleProvider";
    location.path = path;
    location.options.emplace().retryCount = 3;
    provider.Provide(HandleFor(location, out));
    ASSERT_TRUE(out.completed) << path;
    EXPECT_FALSE(out.success);
    EXPECT_EQ(out.resource, nullptr);
    EXPECT_EQ(out.error.value_or("").rfind(error, 0), 0u) << out.error.value_or("");
  }
  EXPECT_TRUE(Hits().empty());
}

TEST_F(S3BundleProviderTest, TheBundleIsTakenOutOfTheDownloadOnceAndReleasedThroughTheProvider) {
  const auto made = MakeBundle("hand.zip", {Probe("probe.asset.json", "hand probe")});
  Start(json::array(), json::array());
  S3BundleProvider provider;
  Provided out;
  engine::CatalogBundle location;
  location.name = "hand";
  location.provider = "S3BundleProvider";
  location.path = Url("cdn.localhost", "hand.zip");
  location.options.emplace().crc = made.crc;
  EXPECT_EQ(provider.GetDefaultType(location), typeid(engine::IAssetBundleResource));
  provider.Provide(HandleFor(location, out));
  EXPECT_FALSE(out.completed) << "a download completes in a later frame";
  ASSERT_TRUE(RunUntil([&] { return out.completed; }));
  ASSERT_TRUE(out.success) << out.error.value_or("");
  engine::AssetBundle* bundle = out.resource->GetAssetBundle();
  ASSERT_NE(bundle, nullptr);
  EXPECT_TRUE(bundle->Contains("probe.asset.json"));
  EXPECT_EQ(out.resource->GetAssetBundle(), bundle);

  provider.Release(&location, out.resource.get());
  EXPECT_EQ(out.resource->GetAssetBundle(), nullptr) << "unloaded";
  LogCapture log;
  provider.Release(&location, nullptr);
  EXPECT_TRUE(log.Contains("Releasing null asset bundle from location " + location.path +
                           ".  This is an indication that the bundle failed to load."));
  EXPECT_THROW(provider.Release(nullptr, nullptr), std::invalid_argument);
}

// A file on the device, like the cached copy, is opened and checked off the main thread: the
// provide completes in a later frame, or at once when the content system must wait for it.
TEST_F(S3BundleProviderTest, LocalFilesAreLoadedAsynchronously) {
  const auto local = MakeBundle("local/levels.zip", {Probe("probe.asset.json", "local probe")},
                                /*underContentRoot=*/true);
  Start(json::array(), json::array());
  S3BundleProvider provider;
  engine::CatalogBundle location;
  location.name = "levels";
  location.provider = "S3BundleProvider";
  location.path = "local/levels.zip";
  location.options.emplace().crc = local.crc;

  Provided later;
  provider.Provide(HandleFor(location, later));
  EXPECT_FALSE(later.completed) << "not inside the call";
  ASSERT_TRUE(RunUntil([&] { return later.completed; }));
  ASSERT_TRUE(later.success);
  EXPECT_TRUE(later.resource->GetAssetBundle()->Contains("probe.asset.json"));

  Provided waited;
  const engine::ProvideHandle handle = HandleFor(location, waited);
  provider.Provide(handle);
  provider.WaitForCompletion(handle);
  ASSERT_TRUE(waited.completed);
  EXPECT_TRUE(waited.success);

  // A provider that goes before the file is read completes nothing.
  Provided dropped;
  {
    S3BundleProvider gone;
    gone.Provide(HandleFor(location, dropped));
  }
  Frames(3);
  EXPECT_FALSE(dropped.completed);
}

TEST_F(S3BundleProviderTest, TheComponentRegistersOneProviderWhateverHowOftenItWakes) {
  LogCapture log;
  Start(json::array(), json::array());
  engine::GameObject::Create("Again")->AddComponent<Tovrin::AddS3BundleProvider>();
  EXPECT_EQ(log.Count("Add S3BundleProvider"), 2u);
  size_t remote = 0;
  for (auto* provider : Content::ResourceProviders())
    remote += provider->ProviderId() == S3BundleProvider::kId;
  EXPECT_EQ(remote, 1u);
}

}  // namespace
