#include "engine/content/content.h"

#include <deque>
#include <map>
#include <optional>
#include <set>

#include "engine/content/assets.h"
#include "engine/content/template.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"

namespace engine {
namespace {

using content_detail::Operation;
using content_detail::OperationPtr;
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

struct State {
  std::optional<Catalog> catalog;
  std::filesystem::path contentRoot, cacheRoot;
  std::vector<std::unique_ptr<ResourceProvider>> providers;
  std::map<std::string, std::unique_ptr<BundleRecord>, std::less<>> bundles;
  std::map<std::string, std::unique_ptr<AssetRecord>, std::less<>> assets;
  std::deque<std::pair<int64_t, std::function<void()>>> deferred;
  uint64_t generation = 1;
  uint64_t lastSerial = 0;
  std::vector<Tracked> instances;
  std::vector<SceneRoot> sceneRoots;
};

State& S() {
  static State* s = [] {
    auto* state = new State();  // outlives static teardown, like the engine's world
    state->providers.push_back(std::make_unique<LocalBundleProvider>());
    return state;
  }();
  return *s;
}

// Work for the dispatch phase of the next frame.
void Later(std::function<void()> work) {
  S().deferred.emplace_back(Time::frameCount(), std::move(work));
}

void RunDeferred() {
  auto& queue = S().deferred;
  const int64_t now = Time::frameCount();
  while (!queue.empty() && queue.front().first < now) {
    auto work = std::move(queue.front().second);
    queue.pop_front();
    work();
  }
}

// Wraps work so that it does nothing once the content system has been reset since.
template <class F>
auto Current(F f) {
  return [gen = S().generation, f = std::move(f)](auto&&... args) {
    if (S().generation == gen) f(std::forward<decltype(args)>(args)...);
  };
}

ResourceProvider* ProviderFor(std::string_view id) {
  for (auto& p : S().providers)
    if (p->ProviderId() == id) return p.get();
  return nullptr;
}

AssetRecord* Lookup(std::string_view address) {
  auto& assets = S().assets;
  auto it = assets.find(address);
  return it == assets.end() ? nullptr : it->second.get();
}

// ---- bundles ----

void ReleaseBundle(const std::string& name);

void FailBundle(const std::string& name, std::unique_ptr<IAssetBundleResource> resource,
                const std::string& message) {
  auto node = S().bundles.extract(name);
  if (node.empty()) return;
  std::unique_ptr<BundleRecord> record = std::move(node.mapped());
  if (record->provider) record->provider->Release(&record->listing, resource.get());
  resource.reset();
  for (auto& w : record->waiters) w(false, message);
}

void BundleProvided(const std::string& name, std::unique_ptr<IAssetBundleResource> resource,
                    bool ok, std::optional<std::string> error) {
  auto it = S().bundles.find(name);
  if (it == S().bundles.end()) return;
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
    ++b.refs;
    ReleaseBundle(name);
    return;
  }
  auto waiters = std::move(b.waiters);
  b.waiters.clear();
  for (auto& w : waiters) w(true, {});
}

void AcquireBundle(const std::string& name, Done done) {
  auto& s = S();
  if (auto it = s.bundles.find(name); it != s.bundles.end()) {
    BundleRecord& b = *it->second;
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
  record->listing = *listing;
  record->refs = 1;
  record->waiters.push_back(std::move(done));
  record->provider = ProviderFor(listing->provider);
  BundleRecord& b = *s.bundles.emplace(name, std::move(record)).first->second;
  if (!b.provider) {
    FailBundle(
        name, nullptr,
        "bundle '" + name + "': no resource provider has the id '" + b.listing.provider + "'");
    return;
  }
  auto state = std::make_shared<ProvideHandle::State>();
  state->location = b.listing;
  state->onComplete = Current([name](std::unique_ptr<IAssetBundleResource> resource, bool ok,
                                     std::optional<std::string> error) {
    BundleProvided(name, std::move(resource), ok, std::move(error));
  });
  b.provide = state;
  b.provider->Provide(ProvideHandle(state));
}

void ReleaseBundle(const std::string& name) {
  auto it = S().bundles.find(name);
  if (it == S().bundles.end()) return;
  BundleRecord& b = *it->second;
  if (--b.refs > 0 || !b.loaded) return;  // a bundle still loading goes when it arrives
  std::unique_ptr<BundleRecord> record = std::move(it->second);
  S().bundles.erase(it);
  if (record->provider) record->provider->Release(&record->listing, record->resource.get());
}

void WaitForBundle(const std::string& name) {
  auto it = S().bundles.find(name);
  if (it == S().bundles.end() || it->second->loaded || !it->second->provide) return;
  it->second->provider->WaitForCompletion(ProvideHandle(it->second->provide));
}

float BundleProgress(const std::string& name) {
  auto it = S().bundles.find(name);
  if (it == S().bundles.end()) return 0;
  if (it->second->loaded) return 1;
  auto& provide = it->second->provide;
  return provide && provide->progress ? provide->progress() : 0;
}

// ---- assets ----

void ReleaseAsset(const std::string& address);
void StartAsset(const std::string& address);

// Splits "atlas[sprite]".
bool SplitSubAsset(std::string_view address, std::string& atlas, std::string& sprite) {
  const size_t open = address.rfind('[');
  if (open == std::string_view::npos || open == 0 || address.back() != ']') return false;
  atlas = std::string(address.substr(0, open));
  sprite = std::string(address.substr(open + 1, address.size() - open - 2));
  return true;
}

// The catalog type of an address, or why there is none.
std::optional<std::string> TypeOf(std::string_view address, std::string& why) {
  auto& s = S();
  if (!s.catalog) {
    why = "the content system has no catalog";
    return std::nullopt;
  }
  if (const CatalogAsset* listing = s.catalog->FindAsset(address)) return listing->type;
  std::string atlas, sprite;
  if (SplitSubAsset(address, atlas, sprite))
    if (const CatalogAsset* listing = s.catalog->FindAsset(atlas);
        listing && listing->type == "Atlas")
      return std::string("Sprite");
  why = "no asset has the address '" + std::string(address) + "'";
  return std::nullopt;
}

AssetRecord* FindOrMake(const std::string& address, std::string& why) {
  if (AssetRecord* r = Lookup(address)) return r;
  if (!TypeOf(address, why)) return nullptr;
  auto record = std::make_unique<AssetRecord>();
  record->address = address;
  record->serial = ++S().lastSerial;
  if (const CatalogAsset* listing = S().catalog->FindAsset(address)) {
    record->listing = listing;
    record->kind = AssetKinds::ForType(listing->type);
  } else {
    SplitSubAsset(address, record->atlas, record->sprite);
  }
  return S().assets.emplace(address, std::move(record)).first->second.get();
}

void GiveBack(AssetRecord& r) {
  r.deps.GiveBack(ReleaseAsset);
  if (r.holdsBundle && r.listing) {
    r.holdsBundle = false;
    ReleaseBundle(r.listing->bundle);
  }
}

void FailAsset(const std::string& address, const std::string& message, bool defectOfFile) {
  if (defectOfFile) Log::Error(message);
  auto node = S().assets.extract(address);
  if (node.empty()) return;
  std::unique_ptr<AssetRecord> record = std::move(node.mapped());
  GiveBack(*record);
  for (auto& w : record->waiters) w(false, message);
}

void Unload(const std::string& address, bool wasAnnounced) {
  auto node = S().assets.extract(address);
  if (node.empty()) return;
  std::unique_ptr<AssetRecord> record = std::move(node.mapped());
  if (wasAnnounced && record->kind && record->kind->unloading && record->owned)
    record->kind->unloading(*record->owned);
  record->owned.reset();
  record->result = nullptr;
  GiveBack(*record);
}

void FinishLoaded(const std::string& address, std::unique_ptr<Object> owned, Object* result) {
  AssetRecord& r = *Lookup(address);
  r.source.reset();
  r.owned = std::move(owned);
  r.result = result;
  r.state = AssetRecord::State::Loaded;
  if (r.refs == 0) {  // released while it loaded
    Unload(address, false);
    return;
  }
  if (r.kind && r.kind->loaded && r.owned) r.kind->loaded(*r.owned);
  AssetRecord* still = Lookup(address);
  if (!still) return;
  auto waiters = std::move(still->waiters);
  still->waiters.clear();
  for (auto& w : waiters) w(true, {});
}

void Build(const std::string& address) {
  AssetRecord& r = *Lookup(address);
  r.state = AssetRecord::State::Building;
  if (!r.atlas.empty()) {
    auto* atlas = dynamic_cast<Atlas*>(Lookup(r.atlas)->result);
    Sprite* sprite = atlas ? atlas->GetSprite(r.sprite) : nullptr;
    if (!sprite) {
      FailAsset(address, "atlas '" + r.atlas + "' has no sprite '" + r.sprite + "'", false);
      return;
    }
    FinishLoaded(address, nullptr, sprite);
    return;
  }
  AssetSource& source = *r.source;
  source.findAsset = [address](std::string_view dep) -> Object* {
    AssetRecord* self = Lookup(address);
    for (size_t i = 0; self && i < self->deps.names.size(); ++i)
      if (self->deps.names[i] == dep && self->deps.held[i])
        if (AssetRecord* d = Lookup(dep)) return d->result;
    return nullptr;
  };
  std::unique_ptr<Object> made;
  std::string error;
  try {
    made = r.kind->load(source);
  } catch (const ContentError& e) {
    error = e.what();
  } catch (const std::exception& e) {
    error = source.file + ": " + e.what();
  }
  if (!made) {
    FailAsset(address, error.empty() ? source.file + ": nothing could be made of it" : error, true);
    return;
  }
  Object* raw = made.get();
  FinishLoaded(address, std::move(made), raw);
}

// Whether `from`, directly or through what it waits for, waits for `target`.
bool WaitsFor(std::string_view from, std::string_view target, std::set<std::string>& seen) {
  AssetRecord* r = Lookup(from);
  if (!r || r->state != AssetRecord::State::Loading) return false;
  const Claims& deps = r->deps;
  for (size_t i = 0; i < deps.names.size(); ++i) {
    if (deps.answered[i]) continue;
    if (deps.names[i] == target) return true;
    if (seen.insert(deps.names[i]).second && WaitsFor(deps.names[i], target, seen)) return true;
  }
  return false;
}

void DependencyReported(const std::string& address, size_t index, bool ok,
                        const std::string& error) {
  AssetRecord& r = *Lookup(address);  // a record waiting for its dependencies stays
  if (!r.deps.Answer(index, ok, error)) return;
  if (auto failed = r.deps.FirstFailure()) {
    FailAsset(address,
              "'" + address + "' needs '" + r.deps.names[*failed] +
                  "', which failed: " + r.deps.errors[*failed],
              false);
    return;
  }
  Build(address);
}

void AcquireAsset(const std::string& address, bool deferStart, Done done);

void AcquireDependencies(const std::string& address, std::vector<std::string> names) {
  if (names.empty()) {
    Build(address);
    return;
  }
  Lookup(address)->deps.Expect(names);
  const std::vector<std::string> deps = std::move(names);
  for (size_t i = 0; i < deps.size(); ++i) {
    std::set<std::string> seen;
    if (deps[i] == address || WaitsFor(deps[i], address, seen)) {
      DependencyReported(address, i, false, "the two name each other");
      continue;
    }
    AcquireAsset(deps[i], false, Current([address, i](bool ok, const std::string& error) {
                   DependencyReported(address, i, ok, error);
                 }));
  }
}

void ReadEntry(const std::string& address) {
  AssetRecord& r = *Lookup(address);
  AssetBundle* bundle = S().bundles.at(r.listing->bundle)->resource->GetAssetBundle();
  auto source = std::make_unique<AssetSource>();
  source->type = r.listing->type;
  source->path = r.listing->path;
  source->file = bundle->label() + ": " + r.listing->path;
  source->bundle = bundle;
  std::string why;
  if (!bundle->Read(r.listing->path, source->bytes, why)) {
    FailAsset(address, bundle->label() + ": " + why, false);
    return;
  }
  if (r.kind->json) {
    try {
      source->json = ParseJson(source->bytes, source->file);
    } catch (const ContentError& e) {
      FailAsset(address, e.what(), true);
      return;
    }
  }
  std::vector<std::string> deps;
  if (r.kind->json) deps = CollectAssetAddresses(source->json);
  r.source = std::move(source);
  AcquireDependencies(address, std::move(deps));
}

void StartAsset(const std::string& address) {
  AssetRecord& r = *Lookup(address);
  r.state = AssetRecord::State::Loading;
  if (!r.atlas.empty()) {
    AcquireDependencies(address, {r.atlas});
    return;
  }
  AcquireBundle(r.listing->bundle, Current([address](bool ok, const std::string& error) {
                  if (!ok) {
                    FailAsset(address, error, false);
                    return;
                  }
                  Lookup(address)->holdsBundle = true;
                  ReadEntry(address);
                }));
}

void AcquireAsset(const std::string& address, bool deferStart, Done done) {
  std::string why;
  AssetRecord* r = FindOrMake(address, why);
  if (!r) {
    done(false, why);
    return;
  }
  ++r->refs;
  using St = AssetRecord::State;
  switch (r->state) {
    case St::Loaded:
      done(true, {});
      return;
    case St::Loading:
    case St::Building:
      r->waiters.push_back(std::move(done));
      return;
    case St::Idle:
    case St::Queued:
      r->waiters.push_back(std::move(done));
      if (!deferStart) {
        StartAsset(address);
      } else if (r->state == St::Idle) {
        r->state = St::Queued;
        Later(Current([address, serial = r->serial] {
          AssetRecord* queued = Lookup(address);
          if (queued && queued->serial == serial && queued->state == St::Queued)
            StartAsset(address);
        }));
      }
      return;
  }
}

void ReleaseAsset(const std::string& address) {
  AssetRecord* r = Lookup(address);
  if (!r || --r->refs > 0) return;
  using St = AssetRecord::State;
  if (r->state == St::Loaded)
    Unload(address, true);
  else if (r->state == St::Idle || r->state == St::Queued)
    S().assets.erase(address);
  // A record still loading is dropped when it is done.
}

// Drives an asset's load as far as it goes without frames.
void Force(const std::string& address, int depth) {
  if (depth > 64) return;
  AssetRecord* r = Lookup(address);
  if (!r) return;
  if (r->state == AssetRecord::State::Queued || r->state == AssetRecord::State::Idle)
    StartAsset(address);
  r = Lookup(address);
  if (!r || r->state != AssetRecord::State::Loading) return;
  if (r->listing && !r->holdsBundle) WaitForBundle(r->listing->bundle);
  r = Lookup(address);
  if (!r || r->state != AssetRecord::State::Loading) return;
  std::vector<std::string> pending;
  for (size_t i = 0; i < r->deps.names.size(); ++i)
    if (!r->deps.answered[i]) pending.push_back(r->deps.names[i]);
  for (auto& dep : pending) Force(dep, depth + 1);
}

// ---- operations ----

OperationPtr FailLater(OperationPtr op, std::string message) {
  auto finish = [weak = std::weak_ptr(op), message] {
    if (auto o = weak.lock(); o && o->valid && !o->done)
      o->Finish(AsyncOperationStatus::Failed, message);
  };
  op->wait = finish;
  Later(finish);
  return op;
}

void FinishGroup(const OperationPtr& op, Claims& members) {
  if (auto failed = members.FirstFailure()) {
    members.GiveBack(ReleaseAsset);
    op->Finish(AsyncOperationStatus::Failed, members.errors[*failed]);
    return;
  }
  for (auto& a : members.names) op->objects.emplace_back(Lookup(a)->result);
  op->Finish(AsyncOperationStatus::Succeeded);
}

// One operation over assets: done when every one is.
AsyncOperationHandle<> LoadGroup(OperationPtr op, std::vector<std::string> addresses) {
  auto members = std::make_shared<Claims>();
  members->Expect(std::move(addresses));
  op->release = Current([members] { members->GiveBack(ReleaseAsset); });
  op->progress = [members] {
    float sum = 0;
    for (auto& a : members->names) {
      AssetRecord* r = Lookup(a);
      if (r && r->state == AssetRecord::State::Loaded)
        sum += 1;
      else if (r && r->listing && !r->holdsBundle)
        sum += 0.9f * BundleProgress(r->listing->bundle);
    }
    return members->names.empty() ? 0.0f : sum / static_cast<float>(members->names.size());
  };
  op->wait = Current([members] {
    for (auto& a : members->names) Force(a, 0);
  });
  std::weak_ptr<Operation> weak = op;
  const std::vector<std::string> names = members->names;
  for (size_t i = 0; i < names.size(); ++i) {
    AcquireAsset(names[i], true, Current([members, i, weak](bool ok, const std::string& error) {
                   if (!members->Answer(i, ok, error)) return;
                   auto o = weak.lock();
                   if (o && o->valid) FinishGroup(o, *members);
                 }));
  }
  return AsyncOperationHandle<>(op);
}

// The bundles that the keys' assets need, dependencies included, or why the keys are not
// sound.
bool ResolveBundles(const std::vector<std::string>& keys, std::vector<std::string>& out,
                    std::string& why) {
  auto& s = S();
  if (!s.catalog) {
    why = "the content system has no catalog";
    return false;
  }
  std::set<std::string> seen;
  std::function<void(const std::string&)> add = [&](const std::string& name) {
    if (!seen.insert(name).second) return;
    out.push_back(name);
    if (const CatalogBundle* b = s.catalog->FindBundle(name))
      for (auto& d : b->dependencies) add(d);
  };
  for (auto& key : keys) {
    std::vector<const CatalogAsset*> assets = s.catalog->WithLabel(key);
    std::string atlas, sprite;
    if (const CatalogAsset* a = s.catalog->FindAsset(key))
      assets.insert(assets.begin(), a);
    else if (SplitSubAsset(key, atlas, sprite))
      if (const CatalogAsset* a = s.catalog->FindAsset(atlas)) assets.insert(assets.begin(), a);
    if (assets.empty()) {
      why = "invalid key '" + key + "': no asset has this address or label";
      return false;
    }
    for (auto* a : assets) add(a->bundle);
  }
  return true;
}

struct Download {
  std::vector<std::string> bundles;
  Claims claims;  // from the start on
  bool started = false;
};

// ---- instances and scenes ----

void SweepDestroyed() {
  auto& s = S();
  std::vector<AsyncOperationHandle<>> freed;
  for (auto& t : s.instances)
    if (!t.object) freed.push_back(std::move(t.handle));
  std::erase_if(s.instances, [](const Tracked& t) { return !t.object; });
  // A scene's held set goes, and gives back its handles, with the last of its roots.
  std::erase_if(s.sceneRoots, [](const SceneRoot& r) { return !r.object; });
  for (auto& h : freed)
    if (h.IsValid()) Content::Release(h);
}

bool BuildSceneFromContent(std::string_view name, Scene&) {
  auto& s = S();
  if (!s.catalog) return false;
  const CatalogAsset* listing = s.catalog->FindAsset(name);
  if (!listing || listing->type != "Scene") return false;
  auto handle = Content::LoadAssetAsync<SceneAsset>(name);
  handle.WaitForCompletion();
  if (handle.Status() != AsyncOperationStatus::Succeeded) {
    if (handle.IsValid()) Content::Release(handle);
    return false;
  }
  auto held = std::make_shared<HeldSet>();
  held->handles.push_back(handle);
  for (GameObject* root : handle.Result()->Build()) s.sceneRoots.push_back({root, held});
  return true;
}

void ResetContent() {
  auto& s = S();
  ++s.generation;  // every callback and handle of before goes quiet
  auto instances = std::move(s.instances);
  auto roots = std::move(s.sceneRoots);
  s.instances.clear();
  s.sceneRoots.clear();
  auto assets = std::move(s.assets);
  s.assets.clear();
  for (auto& [address, r] : assets)
    if (r->state == AssetRecord::State::Loaded && r->kind && r->kind->unloading && r->owned)
      r->kind->unloading(*r->owned);
  assets.clear();
  auto bundles = std::move(s.bundles);
  s.bundles.clear();
  for (auto& [name, b] : bundles)
    if (b->provider && b->loaded) b->provider->Release(&b->listing, b->resource.get());
  bundles.clear();
  s.deferred.clear();
  s.catalog.reset();
  s.contentRoot.clear();
  s.cacheRoot.clear();
  s.providers.clear();
  s.providers.push_back(std::make_unique<LocalBundleProvider>());
}

[[maybe_unused]] const bool hooked = [] {
  Engine::AddPhaseHook(Phase::Dispatch, RunDeferred);
  Engine::AddPhaseHook(Phase::Destroy, SweepDestroyed);
  SceneManager::SetSceneSource(BuildSceneFromContent);
  return true;
}();
ENGINE_STATIC_RESET(ResetContent);
}  // namespace

bool Content::Initialize(std::filesystem::path contentRoot, std::filesystem::path cacheRoot) {
  auto& s = S();
  if (s.catalog) {
    Log::Error("Content::Initialize: the content system has its catalog already");
    return false;
  }
  const std::filesystem::path file = contentRoot / "catalog.json";
  std::string text, why;
  if (!ReadWholeFile(file, text, why)) {
    Log::Error("Content::Initialize: " + why);
    return false;
  }
  try {
    s.catalog = Catalog::Parse(text, file.string());
  } catch (const ContentError& e) {
    Log::Error(e.what());
    return false;
  }
  s.contentRoot = std::move(contentRoot);
  s.cacheRoot =
      cacheRoot.empty() ? Application::persistentDataPath() / "ContentCache" : std::move(cacheRoot);
  return true;
}

bool Content::IsInitialized() { return S().catalog.has_value(); }
const Catalog* Content::catalog() { return S().catalog ? &*S().catalog : nullptr; }
const std::filesystem::path& Content::contentRoot() { return S().contentRoot; }
const std::filesystem::path& Content::cacheRoot() { return S().cacheRoot; }

void Content::AddResourceProvider(std::unique_ptr<ResourceProvider> provider) {
  if (provider) S().providers.push_back(std::move(provider));
}

std::vector<ResourceProvider*> Content::ResourceProviders() {
  std::vector<ResourceProvider*> out;
  for (auto& p : S().providers) out.push_back(p.get());
  return out;
}

AsyncOperationHandle<> Content::LoadAsset(std::string_view address, TypeTest test,
                                          std::string typeName) {
  auto op = std::make_shared<Operation>();
  std::string why;
  auto type = TypeOf(address, why);
  if (!type) return AsyncOperationHandle<>(FailLater(op, why));
  if (!test(AssetKinds::Prototype(*type)))
    return AsyncOperationHandle<>(FailLater(
        op, "asset '" + std::string(address) + "' is of type " + *type + ", not " + typeName));
  return LoadGroup(op, {std::string(address)});
}

AsyncOperationHandle<> Content::LoadAssets(std::string_view label, TypeTest test,
                                           std::string typeName) {
  auto op = std::make_shared<Operation>();
  if (!S().catalog)
    return AsyncOperationHandle<>(FailLater(op, "the content system has no catalog"));
  std::vector<std::string> addresses;
  for (const CatalogAsset* a : S().catalog->WithLabel(label))
    if (test(AssetKinds::Prototype(a->type))) addresses.push_back(a->address);
  if (addresses.empty())
    return AsyncOperationHandle<>(FailLater(
        op, "invalid key '" + std::string(label) + "': no " + typeName + " carries this label"));
  return LoadGroup(op, std::move(addresses));
}

AsyncOperationHandle<GameObject> Content::InstantiateAsync(std::string_view address,
                                                           Transform* parent) {
  struct Instantiation {
    AsyncOperationHandle<GameObject> load;
    Ref<GameObject> instance;
  };
  auto op = std::make_shared<Operation>();
  auto st = std::make_shared<Instantiation>();
  st->load = LoadAssetAsync<GameObject>(address);
  op->release = [st] {
    if (GameObject* made = st->instance.get())
      ReleaseInstance(made);
    else if (st->load.IsValid())
      Release(st->load);
  };
  op->progress = [st] { return st->load.PercentComplete(); };
  op->wait = [st] { st->load.WaitForCompletion(); };
  const bool hasParent = parent != nullptr;
  st->load.Completed([weak = std::weak_ptr(op), weakState = std::weak_ptr(st), hasParent,
                      parentRef = Ref<Transform>(parent)](AsyncOperationHandle<GameObject> h) {
    auto o = weak.lock();
    auto st = weakState.lock();
    if (!o || !o->valid || !st) return;
    std::optional<std::string> failure;
    if (h.Status() != AsyncOperationStatus::Succeeded)
      failure = h.OperationException().value_or("the template could not be loaded");
    else if (hasParent && !parentRef.IsAlive())
      failure = "the parent was destroyed before the copy was made";
    if (failure) {
      st->load = {};
      Release(h);
      o->Finish(AsyncOperationStatus::Failed, failure);
      return;
    }
    GameObject* copy = Instantiate(*h.Result(), parentRef.get());
    S().instances.push_back({copy, h});
    st->load = {};
    st->instance = copy;
    o->objects.emplace_back(copy);
    o->Finish(AsyncOperationStatus::Succeeded);
  });
  return AsyncOperationHandle<GameObject>(op);
}

bool Content::ReleaseInstance(GameObject* instance) {
  if (!instance) return false;
  bool tracked = false;
  for (auto& t : S().instances) tracked = tracked || t.object == instance;
  Destroy(instance);
  return tracked;
}

AsyncOperationHandle<int64_t> Content::GetDownloadSizeAsync(std::vector<std::string> keys) {
  auto op = std::make_shared<Operation>();
  std::vector<std::string> bundles;
  std::string why;
  if (!ResolveBundles(keys, bundles, why)) return AsyncOperationHandle<int64_t>(FailLater(op, why));
  auto measure = Current([weak = std::weak_ptr(op), bundles] {
    auto o = weak.lock();
    if (!o || !o->valid || o->done) return;
    int64_t total = 0;
    for (auto& name : bundles) {
      auto it = S().bundles.find(name);
      if (it != S().bundles.end() && it->second->loaded) continue;  // on the device already
      const CatalogBundle* listing = S().catalog->FindBundle(name);
      ResourceProvider* provider = ProviderFor(listing->provider);
      if (!provider) {
        o->Finish(
            AsyncOperationStatus::Failed,
            "bundle '" + name + "': no resource provider has the id '" + listing->provider + "'");
        return;
      }
      total += provider->GetDownloadSize(*listing);
    }
    o->number = total;
    o->Finish(AsyncOperationStatus::Succeeded);
  });
  op->wait = measure;
  Later(measure);
  return AsyncOperationHandle<int64_t>(op);
}

AsyncOperationHandle<> Content::DownloadDependenciesAsync(std::vector<std::string> keys,
                                                          bool autoReleaseHandle) {
  auto op = std::make_shared<Operation>();
  auto d = std::make_shared<Download>();
  std::string why;
  if (!ResolveBundles(keys, d->bundles, why)) return AsyncOperationHandle<>(FailLater(op, why));
  op->release = Current([d] { d->claims.GiveBack(ReleaseBundle); });
  op->progress = [d] {
    float sum = 0;
    for (auto& b : d->bundles) sum += BundleProgress(b);
    return d->bundles.empty() ? 1.0f : sum / static_cast<float>(d->bundles.size());
  };
  op->downloadStatus = [d, weak = std::weak_ptr(op)] {
    DownloadStatus status;
    auto o = weak.lock();
    status.IsDone = o && o->done;
    for (auto& name : d->bundles) {
      const CatalogBundle* listing = S().catalog ? S().catalog->FindBundle(name) : nullptr;
      if (!listing) continue;
      status.TotalBytes += listing->size;
      auto it = S().bundles.find(name);
      if (it == S().bundles.end()) {
        if (status.IsDone) status.DownloadedBytes += listing->size;
      } else if (it->second->loaded) {
        status.DownloadedBytes += listing->size;
      } else if (auto& p = it->second->provide; p && p->downloadStatus) {
        status.DownloadedBytes += p->downloadStatus().DownloadedBytes;
      }
    }
    return status;
  };
  auto start = Current([d, weak = std::weak_ptr(op), autoReleaseHandle] {
    auto o = weak.lock();
    if (!o || !o->valid || d->started) return;
    d->started = true;
    d->claims.Expect(d->bundles);
    for (size_t i = 0; i < d->bundles.size(); ++i) {
      AcquireBundle(d->bundles[i],
                    Current([d, i, weak, autoReleaseHandle](bool ok, const std::string& error) {
                      if (!d->claims.Answer(i, ok, error)) return;
                      auto o = weak.lock();
                      if (!o || !o->valid) return;
                      if (auto failed = d->claims.FirstFailure()) {
                        d->claims.GiveBack(ReleaseBundle);
                        o->Finish(AsyncOperationStatus::Failed, d->claims.errors[*failed]);
                      } else {
                        o->Finish(AsyncOperationStatus::Succeeded);
                      }
                      if (autoReleaseHandle && o->valid) o->Release();
                    }));
    }
  });
  op->wait = [start, d] {
    start();
    for (auto& b : d->bundles) WaitForBundle(b);
  };
  bool allHeld = true;
  for (auto& b : d->bundles) {
    auto it = S().bundles.find(b);
    allHeld = allHeld && it != S().bundles.end() && it->second->loaded;
  }
  if (allHeld)
    start();
  else
    Later(start);
  return AsyncOperationHandle<>(op);
}

void Content::Release(const AsyncOperationHandle<>& handle) {
  if (!handle.IsValid()) {
    Log::Error("Content::Release: the handle is not valid (never set, or released already)");
    return;
  }
  handle.op_->Release();
}

AsyncOperationHandle<SceneInstance> Content::LoadSceneAsync(std::string_view name) {
  auto op = std::make_shared<Operation>();
  auto load = [weak = std::weak_ptr(op), name = std::string(name)] {
    auto o = weak.lock();
    if (!o || !o->valid || o->done) return;
    // A defect of the scene's file is the load's failure, as for any asset; held over the
    // build, the file is read once.
    AsyncOperationHandle<SceneAsset> file;
    if (const CatalogAsset* listing = S().catalog ? S().catalog->FindAsset(name) : nullptr;
        listing && listing->type == "Scene") {
      file = Content::LoadAssetAsync<SceneAsset>(name);
      file.WaitForCompletion();
      if (file.Status() == AsyncOperationStatus::Failed) {
        const std::string error = file.OperationException().value_or("it did not load");
        Content::Release(file);
        o->Finish(AsyncOperationStatus::Failed, error);
        return;
      }
    }
    const bool loaded = SceneManager::LoadScene(name);
    if (file.IsValid()) Content::Release(file);
    if (!loaded) {
      o->Finish(AsyncOperationStatus::Failed, "the scene '" + name + "' could not be loaded");
      return;
    }
    o->scene.scene = SceneManager::GetActiveScene();
    o->Finish(AsyncOperationStatus::Succeeded);
  };
  op->wait = load;
  Later(load);
  return AsyncOperationHandle<SceneInstance>(op);
}

}  // namespace engine
