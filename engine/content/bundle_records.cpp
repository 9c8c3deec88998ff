/*
 * Keeps one record per bundle name, counts its holders and loads it through the provider its
 * listing names. The first AcquireBundle creates the record and starts the provider, later ones
 * join it, and BundleProvided or FailBundle answers those waiting. A record leaves the shared map
 * before its provider is told to release, so code called from there finds no half-dead entry.
 */
#include "engine/content/bundle_records.h"

#include <memory>
#include <optional>
#include <utility>

namespace engine::content_detail {
namespace {

// Takes the record out of the map before anyone hears of the failure, so a waiter that asks for
// the same bundle again starts a fresh load instead of joining the failed one.
void FailBundle(const std::string& name, std::unique_ptr<IAssetBundleResource> resource,
                const std::string& message) {
  auto node = GlobalContent().bundles.extract(name);
  if (node.empty()) return;
  std::unique_ptr<BundleRecord> record = std::move(node.mapped());
  if (record->provider) record->provider->Release(&record->listing, resource.get());
  resource.reset();
  for (auto& w : record->waiters) w(false, message);
}

// The provider's answer arrives here. Success without an actual bundle inside the resource counts
// as failure too.
void BundleProvided(const std::string& name, std::unique_ptr<IAssetBundleResource> resource,
                    bool ok, std::optional<std::string> error) {
  auto it = GlobalContent().bundles.find(name);
  if (it == GlobalContent().bundles.end()) return;
  BundleRecord& b = *it->second;
  if (!ok || !resource || !resource->GetAssetBundle()) {
    FailBundle(name, std::move(resource),
               error ? *error : "bundle '" + name + "' could not be loaded");
    return;
  }
  b.resource = std::move(resource);
  b.loaded = true;
  b.provide.reset();
  if (b.refs == 0) {  // everyone who asked has gone
    // The count is raised to 1 so that ReleaseBundle can lower it to 0 again and, with loaded now
    // set, take its normal unloading path.
    ++b.refs;
    ReleaseBundle(name);
    return;
  }
  // Moved out first, because a waiter may release the bundle and so destroy the record that b
  // refers to.
  auto waiters = std::move(b.waiters);
  b.waiters.clear();
  for (auto& w : waiters) w(true, {});
}

}  // namespace

void AcquireBundle(const std::string& name, Done done) {
  auto& s = GlobalContent();
  if (auto it = s.bundles.find(name); it != s.bundles.end()) {
    BundleRecord& b = *it->second;
    // This also revives a bundle whose holders all left while it was loading: the count goes from
    // 0 to 1 and the running load is kept.
    ++b.refs;
    if (b.loaded)
      done(true, {});
    else
      b.waiters.push_back(std::move(done));
    return;
  }
  const CatalogBundle* listing = s.catalog ? s.catalog->FindBundle(name) : nullptr;
  if (!listing) {
    done(false, "no bundle is named '" + name + "'");
    return;
  }
  auto record = std::make_unique<BundleRecord>();
  // The record has its own copy of the listing, so it does not depend on the catalog's storage.
  record->listing = *listing;
  record->refs = 1;
  record->waiters.push_back(std::move(done));
  record->provider = ProviderFor(listing->provider);
  // Entered in the map before the provider is checked or started, since FailBundle and
  // BundleProvided find the record by name, possibly while this call is still running.
  BundleRecord& b = *s.bundles.emplace(name, std::move(record)).first->second;
  if (!b.provider) {
    FailBundle(
        name, nullptr,
        "bundle '" + name + "': no resource provider has the id '" + b.listing.provider + "'");
    return;
  }
  if (b.provider->GetDefaultType(b.listing) != typeid(IAssetBundleResource)) {
    FailBundle(name, nullptr,
               "bundle '" + name + "': the resource provider '" + b.listing.provider +
                   "' provides no bundles");
    return;
  }
  auto state = std::make_shared<ProvideHandle::State>();
  state->location = b.listing;
  state->onComplete = UnlessReset([name](std::unique_ptr<IAssetBundleResource> resource, bool ok,
                                         std::optional<std::string> error) {
    BundleProvided(name, std::move(resource), ok, std::move(error));
  });
  // Stored before Provide, so that WaitForBundle and BundleProgress can reach the running load.
  b.provide = state;
  b.provider->Provide(ProvideHandle(state));
}

void ReleaseBundle(const std::string& name) {
  auto it = GlobalContent().bundles.find(name);
  if (it == GlobalContent().bundles.end()) return;
  BundleRecord& b = *it->second;
  // With two holders the first release leaves 1 and stops here; the second reaches 0 and unloads,
  // provided the bundle has loaded.
  if (--b.refs > 0 || !b.loaded) return;  // a bundle still loading goes when it arrives
  std::unique_ptr<BundleRecord> record = std::move(it->second);
  GlobalContent().bundles.erase(it);
  if (record->provider) record->provider->Release(&record->listing, record->resource.get());
}

void WaitForBundle(const std::string& name) {
  auto it = GlobalContent().bundles.find(name);
  if (it == GlobalContent().bundles.end() || it->second->loaded || !it->second->provide) return;
  it->second->provider->WaitForCompletion(ProvideHandle(it->second->provide));
}

float BundleProgress(const std::string& name) {
  auto it = GlobalContent().bundles.find(name);
  if (it == GlobalContent().bundles.end()) return 0;
  if (it->second->loaded) return 1;
  auto& provide = it->second->provide;
  return provide && provide->progress ? provide->progress() : 0;
}

}  // namespace engine::content_detail
