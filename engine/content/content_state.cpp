#include "engine/content/content_state.h"

namespace engine::content_detail {

ContentState& GlobalContent() {
  static ContentState* s = [] {
    auto* state = new ContentState();  // outlives static teardown, like the engine's world
    state->providers.push_back(std::make_unique<LocalBundleProvider>());
    return state;
  }();
  return *s;
}

void RunInDispatch(std::function<void()> work) {
  GlobalContent().deferred.push_back(std::move(work));
}

// Each round runs what was queued before it began; what the last round queues waits for the
// next dispatch, so that a chain that never ends cannot hold the frame.
void RunDeferred() {
  auto& queue = GlobalContent().deferred;
  for (int round = 0; round < Content::kMaxDispatchRounds && !queue.empty(); ++round) {
    for (size_t due = queue.size(); due > 0 && !queue.empty(); --due) {
      auto work = std::move(queue.front());
      queue.pop_front();
      work();
    }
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
