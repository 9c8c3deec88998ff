#pragma once

// The program's own bundle provider for bundles on remote storage: a bundle comes from a file
// on the device when the location names one, else from a download with immediate retries,
// the later attempts going to the backup host ("-bck" on the first label of the host name).
// Downloads go to a file as they arrive and are checked there; those of a bundle with a hash
// are kept in the content cache under hash and CRC. Files are opened and checked on a thread
// of their own, and the bundle is handed over to the main thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/content/bundle.h"
#include "engine/content/catalog.h"
#include "engine/content/provider.h"
#include "engine/core/component.h"
#include "engine/net/web_request.h"

namespace Tovrin {

// An archive file being opened and checked on a thread of its own.
struct BundleFileLoad;

// One bundle being provided for one location.
class S3AssetBundleResource : public engine::IAssetBundleResource {
 public:
  // Hands the resource over to whoever completes the provide; called once, at the end.
  using TakeOwnership = std::function<std::unique_ptr<S3AssetBundleResource>()>;
  // The largest bundle downloaded.
  static constexpr uint64_t kMaxDownloadBytes = uint64_t{1} << 30;

  S3AssetBundleResource() = default;
  S3AssetBundleResource(const S3AssetBundleResource&) = delete;
  S3AssetBundleResource& operator=(const S3AssetBundleResource&) = delete;
  ~S3AssetBundleResource() override;

  void Start(engine::ProvideHandle provideHandle, TakeOwnership takeOwnership);
  engine::AssetBundle* GetAssetBundle() override;
  // Progress of the running download from 0 to 1; 0 when none runs.
  float PercentComplete() const;
  void Unload();
  // Finishes at once a file load that is running; nothing for a download.
  void WaitForFile();
  bool Serves(const engine::ProvideHandle& handle) const;

  // The backup location: the first label of the host name gets "-bck"; scheme, port, path and
  // query stay. None for a path that is no URL with a host.
  static std::optional<std::string> ComputeSecondaryLocation(std::string_view path);

 private:
  // A download that arrived whole and passed its checks; the bundle is taken out of it.
  struct BundleDownloadHandler {
    std::unique_ptr<engine::AssetBundle> bundle;
  };
  using FileLoaded = std::function<void(std::unique_ptr<engine::AssetBundle>, std::string why)>;

  void BeginOperation();
  // The request of this attempt; none, with the reason in why, for a location that is no URL.
  std::optional<engine::WebRequest> CreateWebRequest(std::string* why) const;
  void StartDownload();
  // Opens and checks the archive file on a thread of its own; `then` runs on the main thread.
  void LoadFile(std::filesystem::path file, FileLoaded then);
  void CancelFileLoad();
  void CacheLoaded(const std::filesystem::path& file, std::unique_ptr<engine::AssetBundle> bundle,
                   const std::string& why);
  void LocalRequestOperationCompleted(std::unique_ptr<engine::AssetBundle> bundle);
  void WebRequestOperationCompleted(engine::WebRequest& request);
  void DownloadChecked(const std::string& url, std::unique_ptr<engine::AssetBundle> bundle,
                       const std::string& why);
  // A web attempt that failed: the next one, or the end of the provide.
  void AttemptFailed(const std::string& url, const std::string& error);
  // Ends the provide. `this` may be gone when it returns.
  void Complete(bool giveResource, bool success, std::optional<std::string> error);
  std::optional<uint32_t> Crc() const;
  std::string Label() const;

  int32_t retries_ = 0;
  std::unique_ptr<engine::AssetBundle> assetBundle_;
  std::unique_ptr<BundleDownloadHandler> downloadHandler_;
  std::optional<engine::ProvideHandle> provideHandle_;
  std::optional<engine::WebRequest> asyncOperation_;
  std::optional<engine::BundleOptions> options_;
  TakeOwnership takeOwnership_;
  std::shared_ptr<BundleFileLoad> fileLoad_;
  std::filesystem::path partFile_;  // the download being written or checked
};

class S3BundleProvider : public engine::ResourceProvider {
 public:
  static constexpr std::string_view kId = "S3BundleProvider";

  std::string_view ProviderId() const override { return kId; }
  void Provide(engine::ProvideHandle handle) override;
  // The bundle-resource interface: what every provide of this provider completes with.
  std::type_index GetDefaultType(const engine::CatalogBundle& location) const override;
  void WaitForCompletion(const engine::ProvideHandle& handle) override;
  // 0 for a bundle on the device (a file, or a cached download), else the catalog's size.
  int64_t GetDownloadSize(const engine::CatalogBundle& location) const override;
  void Release(const engine::CatalogBundle* location, engine::IAssetBundleResource* asset) override;

  // Where a download of the location is cached; none without a sound hash.
  static std::optional<std::filesystem::path> CacheFile(const engine::CatalogBundle& location);
  // The file on the device that the location names, when there is one.
  static std::optional<std::filesystem::path> LocalFile(const engine::CatalogBundle& location);

 private:
  std::vector<std::unique_ptr<S3AssetBundleResource>> pending_;
};

// Registers the remote bundle provider with the content system when it wakes.
class AddS3BundleProvider : public engine::Component {
 public:
  void Awake() override;
};

// A URL as logs show it: scheme, host, port and path; a query becomes "?..." (it may carry a
// signature), user names and fragments are left out.
std::string UrlForLog(std::string_view url);

}  // namespace Tovrin
