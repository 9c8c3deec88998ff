/*
 * Fetches bundles from the local disk and carries the outcome of a provide back through its
 * callback. Copies of a ProvideHandle share one State, so a completion made through one copy shows
 * in the others. LocalBundleProvider resolves the location's path, opens the folder or archive
 * found there, and completes the handle before Provide returns, with a bundle or a message.
 */
#include "engine/content/provider.h"

#include <system_error>

#include "engine/content/content.h"
#include "engine/content/safe_path.h"

namespace engine {
namespace {
// Owns the opened bundle; the pointer from GetAssetBundle is valid only while this resource lives.
class LocalBundleResource : public IAssetBundleResource {
 public:
  explicit LocalBundleResource(std::unique_ptr<AssetBundle> bundle) : bundle_(std::move(bundle)) {}
  AssetBundle* GetAssetBundle() override { return bundle_.get(); }

 private:
  std::unique_ptr<AssetBundle> bundle_;
};
}  // namespace

const CatalogBundle& ProvideHandle::location() const { return state_->location; }

bool ProvideHandle::IsCompleted() const { return state_->completed; }

void ProvideHandle::Complete(std::unique_ptr<IAssetBundleResource> resource, bool success,
                             std::optional<std::string> error) const {
  // The first completion wins; a resource brought by a later call is destroyed with its parameter.
  if (state_->completed) return;
  // Set before the callback runs, so that a nested Complete returns early.
  state_->completed = true;
  state_->progress = nullptr;
  if (auto done = std::move(state_->onComplete))
    done(std::move(resource), success, std::move(error));
}

void ProvideHandle::SetProgressCallback(std::function<float()> progress) const {
  state_->progress = std::move(progress);
}

void ProvideHandle::SetDownloadStatusCallback(std::function<DownloadStatus()> status) const {
  state_->downloadStatus = std::move(status);
}

void LocalBundleProvider::Provide(ProvideHandle handle) {
  const CatalogBundle& location = handle.location();
  const std::string label = "bundle '" + location.name + "' (" + location.path + ")";
  std::string why;
  // An installed location with path "fonts/x" resolves to /usr/share/fonts/x; a path such as
  // "a/../b" is refused.
  auto path = ResolveUnder(
      location.installed ? std::filesystem::path(kInstalledRoot) : Content::contentRoot(),
      location.path, &why);
  if (!path) {
    handle.Complete(nullptr, false, label + ": the path is refused: " + why);
    return;
  }
  std::error_code ec;
  // With an error code, a missing entry gives a file type instead of an exception and falls
  // through to the messages below.
  const auto status = std::filesystem::symlink_status(*path, ec);
  std::unique_ptr<AssetBundle> bundle;
  if (std::filesystem::is_directory(status)) {
    bundle = AssetBundle::OpenFolder(*path, label, why);
  } else if (std::filesystem::is_regular_file(status)) {
    // Stays empty when the location has no options; a folder is opened without a checksum.
    std::optional<uint32_t> crc;
    if (location.options) crc = location.options->crc;
    bundle = AssetBundle::LoadFromFile(*path, crc, label, why);
  } else if (location.installed) {
    why = label + ": there is no such file or folder under " + kInstalledRoot + ": the package '" +
          location.name + "' installs it (scripts/setup installs every package the program needs)";
  } else {
    why = label + ": there is no such file or folder";
  }
  if (!bundle) {
    handle.Complete(nullptr, false, why);
    return;
  }
  handle.Complete(std::make_unique<LocalBundleResource>(std::move(bundle)), true);
}

}  // namespace engine
