#pragma once

// The content system's own state and the records it keeps of bundles and assets, shared by its
// parts: bundle records (bundle_records.cpp), asset loading (asset_loading.cpp) and the
// Content facade (content.cpp). Not for use outside engine/content.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/content/asset_kinds.h"
#include "engine/content/catalog.h"
#include "engine/content/content.h"
#include "engine/content/handle.h"
#include "engine/content/provider.h"
#include "engine/core/game_object.h"

namespace engine::content_detail {

// How a load reports to whoever waits for it. A waiter holds one count from the moment it
// asked; a failure takes that count away with the record.
using Done = std::function<void(bool ok, const std::string& error)>;

// Counts held on named records (assets or bundles): which are still held, which have answered
// and how. Each count is given back once.
struct Claims {
  std::vector<std::string> names;
  std::vector<bool> held, answered;
  std::vector<std::string> errors;
  size_t waiting = 0;

  void Expect(std::vector<std::string> list) {
    names = std::move(list);
    held.assign(names.size(), true);
    answered.assign(names.size(), false);
    errors.assign(names.size(), {});
    waiting = names.size();
  }
  // Notes an answer; true when it was the last one awaited. A failure takes its count away.
  bool Answer(size_t i, bool ok, const std::string& error) {
    answered[i] = true;
    if (!ok) {
      held[i] = false;
      errors[i] = error.empty() ? "the load failed" : error;
    }
    return --waiting == 0;
  }
  // The first failure in the order of the names.
  std::optional<size_t> FirstFailure() const {
    for (size_t i = 0; i < names.size(); ++i)
      if (!errors[i].empty()) return i;
    return std::nullopt;
  }
  void GiveBack(void (*release)(const std::string&)) {
    for (size_t i = 0; i < names.size(); ++i)
      if (held[i]) {
        held[i] = false;
        release(names[i]);
      }
  }
};

struct BundleRecord {
  CatalogBundle listing;
  bool loaded = false;
  int refs = 0;
  ResourceProvider* provider = nullptr;
  std::unique_ptr<IAssetBundleResource> resource;
  std::shared_ptr<ProvideHandle::State> provide;
  std::vector<Done> waiters;
};

struct AssetRecord {
  enum class State { Idle, Queued, Loading, Building, Loaded };
  std::string address;
  uint64_t serial = 0;
  const CatalogAsset* listing = nullptr;
  const AssetKind* kind = nullptr;
  std::string atlas;  // for "atlas[sprite]": the atlas and the sprite
  std::string sprite;
  State state = State::Idle;
  int refs = 0;
  std::unique_ptr<Object> owned;
  Object* result = nullptr;
  bool holdsBundle = false;
  Claims deps;                          // the assets the file names, acquired for it
  std::unique_ptr<AssetSource> source;  // kept from reading the entry until building
  std::vector<Done> waiters;
};

struct Tracked {
  Ref<GameObject> object;
  AsyncOperationHandle<> handle;
};

// Handles that stay held while any of the objects made with them lives.
struct HeldSet {
  std::vector<AsyncOperationHandle<>> handles;
  ~HeldSet() {
    for (auto& h : handles)
      if (h.IsValid()) Content::Release(h);
  }
};

struct SceneRoot {
  Ref<GameObject> object;
  std::shared_ptr<HeldSet> held;
};

// Everything the content system holds; one per process, put back by Engine::Reset.
struct ContentState {
  std::optional<Catalog> catalog;
  CatalogVariables catalogVariables;
  std::filesystem::path contentRoot, cacheRoot;
  std::vector<std::unique_ptr<ResourceProvider>> providers;
  std::map<std::string, std::unique_ptr<BundleRecord>, std::less<>> bundles;
  std::map<std::string, std::unique_ptr<AssetRecord>, std::less<>> assets;
  std::deque<std::function<void()>> deferred;
  uint64_t generation = 1;
  uint64_t lastSerial = 0;
  std::vector<Tracked> instances;
  std::vector<SceneRoot> sceneRoots;
};

ContentState& GlobalContent();

// Runs work in the content system's next dispatch: later in this one when asked from the
// frame's dispatch phase (a completion that starts the next load), else in the next frame's.
void RunInDispatch(std::function<void()> work);
// Runs the work queued so far, and what that work queues, up to Content::kMaxDispatchRounds
// links of a chain; the content system's share of the dispatch.
void RunDeferred();
// Frees the data-asset copies destroyed since the last sweep, disabling each first.
void SweepDataAssetCopies();

// Wraps work so that it does nothing once the content system has been reset since.
template <class F>
auto UnlessReset(F f) {
  return [gen = GlobalContent().generation, f = std::move(f)](auto&&... args) {
    if (GlobalContent().generation == gen) f(std::forward<decltype(args)>(args)...);
  };
}

ResourceProvider* ProviderFor(std::string_view id);
AssetRecord* AssetRecordOf(std::string_view address);

}  // namespace engine::content_detail
