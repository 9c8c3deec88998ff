/*
 * Carries an asset from its address to a built object and back out of memory. AcquireAsset and
 * ReleaseAsset count references on records kept in GlobalContent; a first acquire starts a chain
 * that opens the bundle, reads the entry, acquires the assets it names and builds the object. A
 * sprite inside an atlas skips the bundle and depends on the atlas instead. The chain can pause at
 * a callback, so its steps pass the address and look the record up afresh. It ends in FinishLoaded
 * or FailAsset, which answer the waiters.
 */
#include "engine/content/asset_loading.h"

#include <exception>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/content/bundle_records.h"
#include "engine/content/json_reader.h"
#include "engine/core/log.h"

namespace engine::content_detail {

// Splits at the last '[': "ui/main[play]" gives atlas "ui/main" and sprite "play". The outputs are
// untouched when it returns false.
bool SplitSubAsset(std::string_view address, std::string& atlas, std::string& sprite) {
  const size_t open = address.rfind('[');
  if (open == std::string_view::npos || open == 0 || address.back() != ']') return false;
  atlas = std::string(address.substr(0, open));
  sprite = std::string(address.substr(open + 1, address.size() - open - 2));
  return true;
}

std::optional<std::string> CatalogTypeOf(std::string_view address, std::string& why) {
  auto& s = GlobalContent();
  if (!s.catalog) {
    why = "the content system has no catalog";
    return std::nullopt;
  }
  // A listing under the full address wins, so a catalog address that itself ends in brackets is
  // not taken for a sprite.
  if (const CatalogAsset* listing = s.catalog->FindAsset(address)) return listing->type;
  std::string atlas, sprite;
  if (SplitSubAsset(address, atlas, sprite))
    if (const CatalogAsset* listing = s.catalog->FindAsset(atlas);
        listing && listing->type == "Atlas")
      return std::string("Sprite");
  why = "no asset has the address '" + std::string(address) + "'";
  return std::nullopt;
}

namespace {

AssetRecord* FindOrMake(const std::string& address, std::string& why) {
  if (AssetRecord* r = AssetRecordOf(address)) return r;
  if (!CatalogTypeOf(address, why)) return nullptr;
  auto record = std::make_unique<AssetRecord>();
  record->address = address;
  // The serial tells this record from a later one with the same address, which a deferred start
  // relies on.
  record->serial = ++GlobalContent().lastSerial;
  if (const CatalogAsset* listing = GlobalContent().catalog->FindAsset(address)) {
    record->listing = listing;
    record->kind = AssetKinds::ForType(listing->type);
  } else {
    SplitSubAsset(address, record->atlas, record->sprite);
  }
  return GlobalContent().assets.emplace(address, std::move(record)).first->second.get();
}

void GiveBack(AssetRecord& r) {
  r.deps.GiveBack(ReleaseAsset);
  // The flag is cleared before the release, so the bundle is given back once at most.
  if (r.holdsBundle && r.listing) {
    r.holdsBundle = false;
    ReleaseBundle(r.listing->bundle);
  }
}

void FailAsset(const std::string& address, const std::string& message, bool defectOfFile) {
  if (defectOfFile) Log::Error(message);
  // The record leaves the table before anyone is told, so a waiter that asks for the address again
  // gets a new record instead of this failed one.
  auto node = GlobalContent().assets.extract(address);
  if (node.empty()) return;
  std::unique_ptr<AssetRecord> record = std::move(node.mapped());
  GiveBack(*record);
  for (auto& w : record->waiters) w(false, message);
}

// Callers pass wasAnnounced as false when the kind's loaded step has not run, which skips its
// unloading counterpart.
void Unload(const std::string& address, bool wasAnnounced) {
  auto node = GlobalContent().assets.extract(address);
  if (node.empty()) return;
  std::unique_ptr<AssetRecord> record = std::move(node.mapped());
  if (wasAnnounced && record->kind && record->kind->unloading && record->owned)
    record->kind->unloading(*record->owned);
  // The object goes before its dependencies and bundle are given back, so whatever it refers to
  // there outlives it.
  record->owned.reset();
  record->result = nullptr;
  GiveBack(*record);
}

// For a sprite, owned is null and result points into the atlas, which the record's dependency
// claim keeps loaded.
void FinishLoaded(const std::string& address, std::unique_ptr<Object> owned, Object* result) {
  AssetRecord& r = *AssetRecordOf(address);
  r.source.reset();
  r.owned = std::move(owned);
  r.result = result;
  r.state = AssetRecord::State::Loaded;
  if (r.refs == 0) {  // released while it loaded
    Unload(address, false);
    return;
  }
  if (r.kind && r.kind->loaded && r.owned) r.kind->loaded(*r.owned);
  // The loaded step may release this asset and so destroy the record; r must not be used after it.
  AssetRecord* still = AssetRecordOf(address);
  if (!still) return;
  // Moved to a local because a waiter may release the asset, which would destroy the list being
  // walked.
  auto waiters = std::move(still->waiters);
  still->waiters.clear();
  for (auto& w : waiters) w(true, {});
}

// Runs once the dependencies have been answered without failure, so the atlas record looked up
// below exists and is loaded.
void Build(const std::string& address) {
  AssetRecord& r = *AssetRecordOf(address);
  r.state = AssetRecord::State::Building;
  if (!r.atlas.empty()) {
    auto* atlas = dynamic_cast<Atlas*>(AssetRecordOf(r.atlas)->result);
    Sprite* sprite = atlas ? atlas->GetSprite(r.sprite) : nullptr;
    if (!sprite) {
      FailAsset(address, "atlas '" + r.atlas + "' has no sprite '" + r.sprite + "'", false);
      return;
    }
    FinishLoaded(address, nullptr, sprite);
    return;
  }
  AssetSource& source = *r.source;
  // Finds only dependencies this record holds; any other address gives null, even if that asset
  // happens to be loaded.
  source.findAsset = [address](std::string_view dep) -> Object* {
    AssetRecord* self = AssetRecordOf(address);
    for (size_t i = 0; self && i < self->deps.names.size(); ++i)
      if (self->deps.names[i] == dep && self->deps.held[i])
        if (AssetRecord* d = AssetRecordOf(dep)) return d->result;
    return nullptr;
  };
  std::unique_ptr<Object> made;
  std::string error;
  try {
    made = r.kind->load(source);
  } catch (const ContentError& e) {
    error = e.what();
  } catch (const std::exception& e) {
    // Other exceptions do not name the file, so its label is put in front.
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
  AssetRecord* r = AssetRecordOf(from);
  if (!r || r->state != AssetRecord::State::Loading) return false;
  const Claims& deps = r->deps;
  for (size_t i = 0; i < deps.names.size(); ++i) {
    // An answered dependency no longer blocks anything, so only open ones count as edges of the
    // wait.
    if (deps.answered[i]) continue;
    if (deps.names[i] == target) return true;
    // Each name is followed once, which keeps the search finite when the waits form a loop or
    // share dependencies.
    if (seen.insert(deps.names[i]).second && WaitsFor(deps.names[i], target, seen)) return true;
  }
  return false;
}

void DependencyReported(const std::string& address, size_t index, bool ok,
                        const std::string& error) {
  AssetRecord& r = *AssetRecordOf(address);  // a record waiting for its dependencies stays
  // Failures are looked at only when Answer returns true; until then the record stays in place for
  // the answers still to come.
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

void AcquireDependencies(const std::string& address, std::vector<std::string> names) {
  if (names.empty()) {
    Build(address);
    return;
  }
  // The names are registered before any is acquired, since an answer can arrive inside the loop
  // and WaitsFor reads them to find loops.
  AssetRecordOf(address)->deps.Expect(names);
  // A local copy, because the last answer may build or fail this asset and remove its record while
  // the loop is still running.
  const std::vector<std::string> deps = std::move(names);
  for (size_t i = 0; i < deps.size(); ++i) {
    std::set<std::string> seen;
    // If A needs B and B needs A, B finds A still waiting for it and fails, which then fails A;
    // otherwise both would wait for ever.
    if (deps[i] == address || WaitsFor(deps[i], address, seen)) {
      DependencyReported(address, i, false, "the two name each other");
      continue;
    }
    AcquireAsset(deps[i], false, UnlessReset([address, i](bool ok, const std::string& error) {
                   DependencyReported(address, i, ok, error);
                 }));
  }
}

void ReadEntry(const std::string& address) {
  AssetRecord& r = *AssetRecordOf(address);
  AssetBundle* bundle = GlobalContent().bundles.at(r.listing->bundle)->resource->GetAssetBundle();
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
  // Stored before the dependencies are acquired, because with none to wait for Build runs at once
  // and reads it.
  r.source = std::move(source);
  AcquireDependencies(address, std::move(deps));
}

void StartAsset(const std::string& address) {
  AssetRecord& r = *AssetRecordOf(address);
  r.state = AssetRecord::State::Loading;
  if (!r.atlas.empty()) {
    AcquireDependencies(address, {r.atlas});
    return;
  }
  AcquireBundle(r.listing->bundle, UnlessReset([address](bool ok, const std::string& error) {
                  if (!ok) {
                    FailAsset(address, error, false);
                    return;
                  }
                  // The record must still exist: ReleaseAsset leaves one in the Loading state
                  // alone even at zero references.
                  AssetRecordOf(address)->holdsBundle = true;
                  ReadEntry(address);
                }));
}

}  // namespace

void AcquireAsset(const std::string& address, bool deferStart, Done done) {
  std::string why;
  AssetRecord* r = FindOrMake(address, why);
  if (!r) {
    done(false, why);
    return;
  }
  // Counted before the start, because a load that finishes within this call would otherwise see
  // zero references and unload itself.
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
      // A queued asset asked for without deferral starts now; the dispatched start later finds the
      // state changed and does nothing.
      r->waiters.push_back(std::move(done));
      if (!deferStart) {
        StartAsset(address);
      } else if (r->state == St::Idle) {
        r->state = St::Queued;
        RunInDispatch(UnlessReset([address, serial = r->serial] {
          AssetRecord* queued = AssetRecordOf(address);
          // If the asset was released and asked for again meanwhile, the serial differs and this
          // old start leaves the new record alone.
          if (queued && queued->serial == serial && queued->state == St::Queued)
            StartAsset(address);
        }));
      }
      return;
  }
}

void ReleaseAsset(const std::string& address) {
  AssetRecord* r = AssetRecordOf(address);
  if (!r || --r->refs > 0) return;
  using St = AssetRecord::State;
  // Only a loaded asset has an object to take down; an idle or queued one has acquired nothing
  // yet, so erasing the record is enough.
  if (r->state == St::Loaded)
    Unload(address, true);
  else if (r->state == St::Idle || r->state == St::Queued)
    GlobalContent().assets.erase(address);
  // A record still loading is dropped when it is done.
}

// Pushes a load forward within the call: starts it, waits for its bundle, then does the same for
// each open dependency, at most 64 levels below the first.
void DriveLoadWithoutFrames(const std::string& address, int depth) {
  if (depth > 64) return;
  AssetRecord* r = AssetRecordOf(address);
  if (!r) return;
  if (r->state == AssetRecord::State::Queued || r->state == AssetRecord::State::Idle)
    StartAsset(address);
  // Starting or waiting can finish or fail the asset, so the record is looked up again after each.
  r = AssetRecordOf(address);
  if (!r || r->state != AssetRecord::State::Loading) return;
  if (r->listing && !r->holdsBundle) WaitForBundle(r->listing->bundle);
  r = AssetRecordOf(address);
  if (!r || r->state != AssetRecord::State::Loading) return;
  // The names are copied first, since driving one dependency can complete this asset and destroy
  // its record.
  std::vector<std::string> pending;
  for (size_t i = 0; i < r->deps.names.size(); ++i)
    if (!r->deps.answered[i]) pending.push_back(r->deps.names[i]);
  for (auto& dep : pending) DriveLoadWithoutFrames(dep, depth + 1);
}

}  // namespace engine::content_detail
