/*
 * Holds the single ContentState and the frame-stamped queue of postponed work, plus lookups of
 * providers and asset records that answer null for an unknown name.
 */
#include "engine/content/content_state.h"

#include "engine/core/time.h"

namespace engine::content_detail {

ContentState& GlobalContent() {
  static ContentState* s = [] {
    auto* state = new ContentState();  // outlives static teardown, like the engine's world
    state->providers.push_back(std::make_unique<LocalBundleProvider>());
    return state;
  }();
  return *s;
}

// Work for the dispatch phase of the next frame.
void RunNextFrame(std::function<void()> work) {
  GlobalContent().deferred.emplace_back(Time::frameCount(), std::move(work));
}

void RunDeferred() {
  auto& queue = GlobalContent().deferred;
  const int64_t now = Time::frameCount();
  // Entries are appended in frame order, so the first one that is not older ends the loop. Work
  // queued in frame 7, even by work running here, waits for frame 8.
  while (!queue.empty() && queue.front().first < now) {
    auto work = std::move(queue.front().second);
    queue.pop_front();
    work();
  }
}

ResourceProvider* ProviderFor(std::string_view id) {
  for (auto& p : GlobalContent().providers)
    if (p->ProviderId() == id) return p.get();
  return nullptr;
}

AssetRecord* AssetRecordOf(std::string_view address) {
  auto& assets = GlobalContent().assets;
  auto it = assets.find(address);
  return it == assets.end() ? nullptr : it->second.get();
}

}  // namespace engine::content_detail
