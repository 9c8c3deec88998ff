/*
 * Starts asynchronous operations over assets, bundles, copies and scenes and ties what they hold
 * to the life of their handles. An operation takes counts on asset or bundle records, finishes in
 * a dispatch or through its wait function, and gives the counts back when it is released. Its
 * callbacks refer to it weakly, so dropping an operation is not prevented by work still under way.
 * Initialize must have read a catalog before keys can be resolved, and SweepDestroyed must run for
 * the handles behind destroyed copies and scene roots to be freed.
 */
#include "engine/content/content.h"

#include <algorithm>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/content/asset_loading.h"
#include "engine/content/bundle_records.h"
#include "engine/content/content_state.h"
#include "engine/content/template.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

// The Content facade: operations over assets and bundles, copies of templates, scenes from
// content, and the content system's reset.
namespace engine {
using namespace content_detail;

namespace {

// Reports a failure known at once as a later completion, so the caller has time to subscribe. The
// same closure serves as wait and as deferred work; whichever comes second finds done set and does
// nothing.
OperationPtr FailLater(OperationPtr op, std::string message) {
  // A strong pointer here would make the operation own itself through op->wait and never be freed.
  auto finish = [weak = std::weak_ptr(op), message] {
    if (auto o = weak.lock(); o && o->valid && !o->done)
      o->Finish(AsyncOperationStatus::Failed, message);
  };
  op->wait = finish;
  RunInDispatch(finish);
  return op;
}

// Called once all members have answered. One failure fails the group and gives all its counts back
// at once; on success the counts stay until the operation is released, since the objects handed
// out depend on them.
void FinishGroup(const OperationPtr& op, Claims& members) {
  if (auto failed = members.FirstFailure()) {
    members.GiveBack(ReleaseAsset);
    op->Finish(AsyncOperationStatus::Failed, members.errors[*failed]);
    return;
  }
  for (auto& a : members.names) op->objects.emplace_back(AssetRecordOf(a)->result);
  op->Finish(AsyncOperationStatus::Succeeded);
}

// The counts an operation holds, and whether it is still inside the call that started it.
// Answers that arrive inside that call (what it needs is held already) are acted on in the next
// dispatch, as a fresh load's are: an operation never completes inside the call that started
// it, so whoever starts one can still subscribe to it, or to what its completion raises.
struct Claimed {
  Claims claims;
  bool starting = false;
};

// Ends the start of an operation: when every answer came inside it, `finish` runs in the next
// dispatch, or sooner through WaitForCompletion.
void EndStart(const OperationPtr& op, Claimed& c, const std::function<void()>& finish) {
  // Cleared before the test: answers that come from now on call finish themselves, while those
  // already in have left it to this function. If some are still missing, the last of them finishes
  // the operation.
  c.starting = false;
  if (c.claims.waiting > 0) return;
  op->wait = finish;
  RunInDispatch(finish);
}

// One operation over assets: done when every one is.
AsyncOperationHandle<> LoadGroup(OperationPtr op, std::vector<std::string> addresses) {
  // Shared by the operation's functions and the callbacks of the single loads, so it lives as long
  // as any of them.
  auto group = std::make_shared<Claimed>();
  // The expected number is fixed before the first load starts, so an early answer cannot pass for
  // the last one.
  group->claims.Expect(std::move(addresses));
  op->release = UnlessReset([group] { group->claims.GiveBack(ReleaseAsset); });
  op->progress = [group] {
    const std::vector<std::string>& names = group->claims.names;
    float sum = 0;
    for (auto& a : names) {
      AssetRecord* r = AssetRecordOf(a);
      if (r && r->state == AssetRecord::State::Loaded)
        sum += 1;
      else if (r && r->listing && !r->holdsBundle)
        sum += 0.9f * BundleProgress(r->listing->bundle);
    }
    return names.empty() ? 0.0f : sum / static_cast<float>(names.size());
  };
  op->wait = UnlessReset([group] {
    for (auto& a : group->claims.names) DriveLoadWithoutFrames(a, 0);
  });
  auto finish = UnlessReset([group, weak = std::weak_ptr(op)] {
    auto o = weak.lock();
    if (o && o->valid && !o->done) FinishGroup(o, group->claims);
  });
  group->starting = true;
  // A copy, so the loop does not depend on the group's own list while AcquireAsset runs other
  // code.
  const std::vector<std::string> names = group->claims.names;
  for (size_t i = 0; i < names.size(); ++i) {
    AcquireAsset(names[i], true, UnlessReset([group, i, finish](bool ok, const std::string& error) {
                   if (group->claims.Answer(i, ok, error) && !group->starting) finish();
                 }));
  }
  EndStart(op, *group, finish);
  return AsyncOperationHandle<>(op);
}

// The bundles that the keys' assets need, dependencies included, or why the keys are not
// sound.
bool ResolveBundles(const std::vector<std::string>& keys, std::vector<std::string>& out,
                    std::string& why) {
  auto& s = GlobalContent();
  if (!s.catalog) {
    why = "the content system has no catalog";
    return false;
  }
  std::set<std::string> seen;
  std::function<void(const std::string&)> add = [&](const std::string& name) {
    // Keeps each bundle to one entry and ends cycles: if ui needs common and common needs ui, the
    // result is ui, common.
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
  Claimed held;  // from the start on
  bool started = false;
};

// Works in three steps: take the handles of dead copies, drop the entries, then release. The lists
// are no longer being walked when a release runs further code that might change them.
void ReleaseDestroyedCopies() {
  auto& s = GlobalContent();
  std::vector<AsyncOperationHandle<>> freed;
  for (auto& t : s.instances)
    if (!t.object) freed.push_back(std::move(t.handle));
  std::erase_if(s.instances, [](const Tracked& t) { return !t.object; });
  // A scene's held set goes, and gives back its handles, with the last of its roots.
  std::erase_if(s.sceneRoots, [](const SceneRoot& r) { return !r.object; });
  for (auto& h : freed)
    if (h.IsValid()) Content::Release(h);
}

// Answers false for names that are not Scene assets in the catalog. Otherwise it loads the file
// without waiting for frames, and the handle stays held until the last root built from it is gone.
bool BuildSceneFromContent(std::string_view name, Scene&) {
  auto& s = GlobalContent();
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
  // All roots share one held set. If the scene has no roots, the set ends with this function and
  // the handle is given back at once.
  for (GameObject* root : handle.Result()->Build()) s.sceneRoots.push_back({root, held});
  return true;
}

// Brings the content system back to its state before Initialize. Assets go before the bundles, and
// bundles before the providers, because a bundle's record still calls its provider to release it.
void ResetContent() {
  auto& s = GlobalContent();
  ++s.generation;  // every callback and handle of before goes quiet
  // Each list is moved out and cleared before its contents are destroyed, so code that runs on the
  // way sees empty lists, not ones being taken apart.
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
  s.catalogVariables.clear();
  s.contentRoot.clear();
  s.cacheRoot.clear();
  s.providers.clear();
  // The local provider is put back, so that Initialize can be called again without registering it.
  s.providers.push_back(std::make_unique<LocalBundleProvider>());
}

// The initializer runs for its side effect during static initialization: it makes content a source
// of scenes before any scene is loaded by name.
[[maybe_unused]] const bool sceneSourceSet = [] {
  SceneManager::SetSceneSource(BuildSceneFromContent);
  return true;
}();
ENGINE_STATIC_RESET(ResetContent);
}  // namespace

// Takes effect only for a catalog parsed afterwards, so it belongs before Initialize. The value
// becomes part of bundle paths: "8080" is accepted, while "a/b" or an empty value is refused and
// an earlier value stays in place.
bool Content::SetCatalogVariable(std::string name, std::string value) {
  const bool plain = !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
  });
  if (!plain) {
    Log::Error("Content::SetCatalogVariable: the value of {" + name +
               "} may hold only letters, digits, '.', '-' and '_'");
    return false;
  }
  GlobalContent().catalogVariables[std::move(name)] = std::move(value);
  return true;
}

// Can succeed once until the next reset. When the file cannot be read or parsed, the catalog and
// both roots stay unset, so the call may be repeated.
bool Content::Initialize(std::filesystem::path contentRoot, std::filesystem::path cacheRoot,
                         std::filesystem::path catalogFile) {
  auto& s = GlobalContent();
  if (s.catalog) {
    Log::Error("Content::Initialize: the content system has its catalog already");
    return false;
  }
  // Built while contentRoot still has its value; it is moved away further down.
  const std::filesystem::path file =
      catalogFile.empty() ? contentRoot / "catalog.json" : std::move(catalogFile);
  std::string text, why;
  if (!ReadWholeFile(file, text, why)) {
    Log::Error("Content::Initialize: " + why);
    return false;
  }
  try {
    s.catalog = Catalog::Parse(text, file.string(), s.catalogVariables);
  } catch (const ContentError& e) {
    Log::Error(e.what());
    return false;
  }
  s.contentRoot = std::move(contentRoot);
  s.cacheRoot =
      cacheRoot.empty() ? Application::persistentDataPath() / "ContentCache" : std::move(cacheRoot);
  return true;
}

void Content::Dispatch() { RunDeferred(); }

void Content::SweepDestroyed() {
  ReleaseDestroyedCopies();
  SweepDataAssetCopies();
}

bool Content::IsInitialized() { return GlobalContent().catalog.has_value(); }
const Catalog* Content::catalog() {
  return GlobalContent().catalog ? &*GlobalContent().catalog : nullptr;
}
const std::filesystem::path& Content::contentRoot() { return GlobalContent().contentRoot; }
const std::filesystem::path& Content::cacheRoot() { return GlobalContent().cacheRoot; }

// The content system owns the provider from here on, and a null one is ignored.
void Content::AddResourceProvider(std::unique_ptr<ResourceProvider> provider) {
  if (provider) GlobalContent().providers.push_back(std::move(provider));
}

std::vector<ResourceProvider*> Content::ResourceProviders() {
  std::vector<ResourceProvider*> out;
  for (auto& p : GlobalContent().providers) out.push_back(p.get());
  return out;
}

// The type is tested against a prototype of the catalog's type before anything is loaded, so
// asking for the wrong type costs no file access.
AsyncOperationHandle<> Content::LoadAsset(std::string_view address, TypeTest test,
                                          std::string typeName) {
  auto op = std::make_shared<Operation>();
  std::string why;
  auto type = CatalogTypeOf(address, why);
  if (!type) return AsyncOperationHandle<>(FailLater(op, why));
  if (!test(AssetKinds::Prototype(*type)))
    return AsyncOperationHandle<>(FailLater(
        op, "asset '" + std::string(address) + "' is of type " + *type + ", not " + typeName));
  return LoadGroup(op, {std::string(address)});
}

// Loads only those assets under the label that pass the type test and skips the others without an
// error. It fails when none is left.
AsyncOperationHandle<> Content::LoadAssets(std::string_view label, TypeTest test,
                                           std::string typeName) {
  auto op = std::make_shared<Operation>();
  if (!GlobalContent().catalog)
    return AsyncOperationHandle<>(FailLater(op, "the content system has no catalog"));
  std::vector<std::string> addresses;
  for (const CatalogAsset* a : GlobalContent().catalog->WithLabel(label))
    if (test(AssetKinds::Prototype(a->type))) addresses.push_back(a->address);
  if (addresses.empty())
    return AsyncOperationHandle<>(FailLater(
        op, "invalid key '" + std::string(label) + "': no " + typeName + " carries this label"));
  return LoadGroup(op, std::move(addresses));
}

// Loads the template, then copies it once the load completes. The load's handle passes to the
// tracked instance, so the template stays loaded until the copy is destroyed and swept, even if
// the copy is destroyed by other means.
AsyncOperationHandle<GameObject> Content::InstantiateAsync(std::string_view address,
                                                           Transform* parent) {
  struct Instantiation {
    AsyncOperationHandle<GameObject> load;
    Ref<GameObject> instance;
  };
  auto op = std::make_shared<Operation>();
  auto st = std::make_shared<Instantiation>();
  st->load = LoadAssetAsync<GameObject>(address);
  // Before the copy exists, the load is given back. Afterwards the copy is destroyed instead, and
  // its handle follows with the next sweep. If the copy is gone already, there is nothing left to
  // do here.
  op->release = [st] {
    if (GameObject* made = st->instance.get())
      ReleaseInstance(made);
    else if (st->load.IsValid())
      Release(st->load);
  };
  op->progress = [st] { return st->load.PercentComplete(); };
  op->wait = [st] { st->load.WaitForCompletion(); };
  // Kept apart from the reference, which reads as null once the parent is destroyed; without the
  // flag the copy would then be made without a parent instead of failing.
  const bool hasParent = parent != nullptr;
  // The state is held weakly because it holds the load, and the load holds this callback; a strong
  // pointer would close the circle.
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
      // Emptied before the release, so that op->release does not try to give the same load back
      // again.
      st->load = {};
      Release(h);
      o->Finish(AsyncOperationStatus::Failed, failure);
      return;
    }
    GameObject* copy = Instantiate(*h.Result(), parentRef.get());
    // Tracked before Finish, since code that reacts to the completion may release or destroy the
    // copy straight away.
    GlobalContent().instances.push_back({copy, h});
    st->load = {};
    st->instance = copy;
    o->objects.emplace_back(copy);
    o->Finish(AsyncOperationStatus::Succeeded);
  });
  return AsyncOperationHandle<GameObject>(op);
}

// Destroys the object even when content did not make it; the result only tells whether it did. The
// template's handle is not given back here but in ReleaseDestroyedCopies.
bool Content::ReleaseInstance(GameObject* instance) {
  if (!instance) return false;
  bool tracked = false;
  // Looked up before Destroy, as the tracked reference may no longer match afterwards.
  for (auto& t : GlobalContent().instances) tracked = tracked || t.object == instance;
  Destroy(instance);
  return tracked;
}

// The keys are resolved at the call, but sizes are asked for in the dispatch, so a bundle loaded
// in between counts as 0. If one of two bundles is loaded and the provider states 50 bytes for the
// other, the result is 50.
AsyncOperationHandle<int64_t> Content::GetDownloadSizeAsync(std::vector<std::string> keys) {
  auto op = std::make_shared<Operation>();
  std::vector<std::string> bundles;
  std::string why;
  if (!ResolveBundles(keys, bundles, why)) return AsyncOperationHandle<int64_t>(FailLater(op, why));
  auto measure = UnlessReset([weak = std::weak_ptr(op), bundles] {
    auto o = weak.lock();
    if (!o || !o->valid || o->done) return;
    int64_t total = 0;
    for (auto& name : bundles) {
      auto it = GlobalContent().bundles.find(name);
      if (it != GlobalContent().bundles.end() && it->second->loaded)
        continue;  // on the device already
      const CatalogBundle* listing = GlobalContent().catalog->FindBundle(name);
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
  RunInDispatch(measure);
  return AsyncOperationHandle<int64_t>(op);
}

// Loads the bundles behind the keys and holds them until the operation is released. With
// autoReleaseHandle that happens right after completion, so the bundles remain loaded only if
// someone else holds them.
AsyncOperationHandle<> Content::DownloadDependenciesAsync(std::vector<std::string> keys,
                                                          bool autoReleaseHandle) {
  auto op = std::make_shared<Operation>();
  auto d = std::make_shared<Download>();
  std::string why;
  if (!ResolveBundles(keys, d->bundles, why)) return AsyncOperationHandle<>(FailLater(op, why));
  op->release = UnlessReset([d] { d->held.claims.GiveBack(ReleaseBundle); });
  op->progress = [d] {
    float sum = 0;
    for (auto& b : d->bundles) sum += BundleProgress(b);
    return d->bundles.empty() ? 1.0f : sum / static_cast<float>(d->bundles.size());
  };
  // Bundles loaded already count in both sums: of two with 100 and 50 bytes, the first loaded and
  // the second at 20, it reports 120 of 150.
  op->downloadStatus = [d, weak = std::weak_ptr(op)] {
    DownloadStatus status;
    auto o = weak.lock();
    status.IsDone = o && o->done;
    for (auto& name : d->bundles) {
      const CatalogBundle* listing =
          GlobalContent().catalog ? GlobalContent().catalog->FindBundle(name) : nullptr;
      if (!listing) continue;
      status.TotalBytes += listing->size;
      auto it = GlobalContent().bundles.find(name);
      if (it == GlobalContent().bundles.end()) {
        if (status.IsDone) status.DownloadedBytes += listing->size;
      } else if (it->second->loaded) {
        status.DownloadedBytes += listing->size;
      } else if (auto& p = it->second->provide; p && p->downloadStatus) {
        status.DownloadedBytes += p->downloadStatus().DownloadedBytes;
      }
    }
    return status;
  };
  auto finish = UnlessReset([d, weak = std::weak_ptr(op), autoReleaseHandle] {
    auto o = weak.lock();
    if (!o || !o->valid || o->done) return;
    Claims& claims = d->held.claims;
    if (auto failed = claims.FirstFailure()) {
      claims.GiveBack(ReleaseBundle);
      o->Finish(AsyncOperationStatus::Failed, claims.errors[*failed]);
    } else {
      o->Finish(AsyncOperationStatus::Succeeded);
    }
    // After Finish, so that subscribers still see the result. One of them may have released the
    // operation itself, hence the second look at valid.
    if (autoReleaseHandle && o->valid) o->Release();
  });
  auto start = UnlessReset([d, weak = std::weak_ptr(op), finish] {
    auto o = weak.lock();
    // Both the dispatch and a wait call this; started keeps the second from taking another count
    // on each bundle.
    if (!o || !o->valid || d->started) return;
    d->started = true;
    // Set up before the first AcquireBundle, which answers inside the call when the bundle is
    // loaded.
    d->held.claims.Expect(d->bundles);
    for (size_t i = 0; i < d->bundles.size(); ++i) {
      AcquireBundle(d->bundles[i], UnlessReset([d, i, finish](bool ok, const std::string& error) {
                      if (d->held.claims.Answer(i, ok, error) && !d->held.starting) finish();
                    }));
    }
  });
  op->wait = [start, d] {
    start();
    for (auto& b : d->bundles) WaitForBundle(b);
  };
  // Stays true for an empty list, so a call without keys also completes in the next dispatch.
  bool allHeld = true;
  for (auto& b : d->bundles) {
    auto it = GlobalContent().bundles.find(b);
    allHeld = allHeld && it != GlobalContent().bundles.end() && it->second->loaded;
  }
  if (allHeld) {  // claimed at once, so that nothing unloads them in between
    // Holds back finish while the answers come in during this call; EndStart then leaves it to the
    // next dispatch.
    d->held.starting = true;
    start();
    EndStart(op, d->held, finish);
  } else {
    // starting stays false on this path: start runs in a dispatch or a wait, where finishing at
    // once is allowed.
    RunInDispatch(start);
  }
  return AsyncOperationHandle<>(op);
}

void Content::Release(const AsyncOperationHandle<>& handle) {
  if (!handle.IsValid()) {
    Log::Error("Content::Release: the handle is not valid (never set, or released already)");
    return;
  }
  handle.op_->Release();
}

// Works for scenes from any source SceneManager knows. Only one listed as a Scene asset has its
// file loaded first, so that its own error text can be reported.
AsyncOperationHandle<SceneInstance> Content::LoadSceneAsync(std::string_view name) {
  auto op = std::make_shared<Operation>();
  auto load = [weak = std::weak_ptr(op), name = std::string(name)] {
    auto o = weak.lock();
    if (!o || !o->valid || o->done) return;
    // A defect of the scene's file is the load's failure, as for any asset; held over the
    // build, the file is read once.
    AsyncOperationHandle<SceneAsset> file;
    if (const CatalogAsset* listing =
            GlobalContent().catalog ? GlobalContent().catalog->FindAsset(name) : nullptr;
        listing && listing->type == "Scene") {
      file = Content::LoadAssetAsync<SceneAsset>(name);
      file.WaitForCompletion();
      if (file.Status() == AsyncOperationStatus::Failed) {
        // Copied before the release, after which the handle can no longer be asked for it.
        const std::string error = file.OperationException().value_or("it did not load");
        Content::Release(file);
        o->Finish(AsyncOperationStatus::Failed, error);
        return;
      }
    }
    const bool loaded = SceneManager::LoadScene(name);
    // Released only now, because BuildSceneFromContent takes its own hold on the same asset during
    // LoadScene and so finds it loaded.
    if (file.IsValid()) Content::Release(file);
    if (!loaded) {
      o->Finish(AsyncOperationStatus::Failed, "the scene '" + name + "' could not be loaded");
      return;
    }
    o->scene.scene = SceneManager::GetActiveScene();
    o->Finish(AsyncOperationStatus::Succeeded);
  };
  op->wait = load;
  RunInDispatch(load);
  return AsyncOperationHandle<SceneInstance>(op);
}

}  // namespace engine
