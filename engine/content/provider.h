#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>

#include "engine/content/bundle.h"
#include "engine/content/catalog.h"
#include "engine/content/handle.h"

namespace engine {

// A bundle as a provider delivers it.
class IAssetBundleResource {
 public:
  virtual ~IAssetBundleResource() = default;
  virtual AssetBundle* GetAssetBundle() = 0;
};

// One provide call: the location to fetch and the completion the provider gives, at once or
// later on the main thread.
class ProvideHandle {
 public:
  struct State;
  explicit ProvideHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}

  const CatalogBundle& location() const;
  // Ends the provide. A success must carry a resource that gives a bundle.
  void Complete(std::unique_ptr<IAssetBundleResource> resource, bool success,
                std::optional<std::string> error = std::nullopt) const;
  bool IsCompleted() const;
  // Progress from 0 to 1 while the provide runs, and its download status.
  void SetProgressCallback(std::function<float()> progress) const;
  void SetDownloadStatusCallback(std::function<DownloadStatus()> status) const;

 private:
  std::shared_ptr<State> state_;
};

struct ProvideHandle::State {
  CatalogBundle location;
  bool completed = false;
  std::function<void(std::unique_ptr<IAssetBundleResource>, bool, std::optional<std::string>)>
      onComplete;
  std::function<float()> progress;
  std::function<DownloadStatus()> downloadStatus;
};

// Fetches bundles for the locations that name its id. Providers sit in an ordered list
// (Content::AddResourceProvider); a location goes to the first one with its id.
class ResourceProvider {
 public:
  virtual ~ResourceProvider() = default;
  virtual std::string_view ProviderId() const = 0;
  virtual void Provide(ProvideHandle handle) = 0;
  // The kind of resource that a provide of the location completes with. The catalog's
  // locations are bundles, so the content system asks bundles only of a provider that gives
  // the bundle-resource interface.
  virtual std::type_index GetDefaultType(const CatalogBundle& /*location*/) const {
    return typeid(IAssetBundleResource);
  }
  // Bytes still to download for the bundle; 0 when it is on the device.
  virtual int64_t GetDownloadSize(const CatalogBundle& /*location*/) const { return 0; }
  // The content system no longer needs the bundle; asset is null when the provide failed.
  // The content system destroys the resource after this returns.
  virtual void Release(const CatalogBundle* /*location*/, IAssetBundleResource* /*asset*/) {}
  // Drives a provide that has not completed to its end without frames, when it can.
  virtual void WaitForCompletion(const ProvideHandle& /*handle*/) {}
};

// Bundles that ship with the application: a ZIP archive or a folder under the content root;
// an installed one (the sample content's fonts, where Debian puts them) is under /usr/share,
// where the system's packages install files, and is named after the package that installs it,
// so that a missing one says what to install.
class LocalBundleProvider : public ResourceProvider {
 public:
  static constexpr std::string_view kId = "local";
  static constexpr const char* kInstalledRoot = "/usr/share";
  std::string_view ProviderId() const override { return kId; }
  void Provide(ProvideHandle handle) override;
};

}  // namespace engine
