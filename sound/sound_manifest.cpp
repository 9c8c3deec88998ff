/*
 * Turns posts of one named event into playing sound groups. OnEnable subscribes to the manager's
 * event; a matching post that passes the throttle reaches SpawnNewSoundGroup, which trims surplus
 * groups and then replays a live one, copies the loaded template or starts its load.
 * OnLoadCompleted makes the copy, whether called when a load completes or directly with the
 * existing handle. Groups can die on their own, so dead entries are swept out of activeGroups
 * before they are counted.
 */
#include "sound/sound_manifest.h"

#include <algorithm>
#include <cstddef>

#include "assets/object_async_op_releaser.h"
#include "engine/content/content.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "sound/sound_manager.h"

namespace Tovrin {

ENGINE_REGISTER_DATA_ASSET(SoundManifest, "Tovrin.SoundManifest");

void SoundManifest::LogInfo(const std::string& message) const {
  if (verbose) engine::Log::Info(message, this);
}

void SoundManifest::LogError(const std::string& message) const {
  if (verbose) engine::Log::Error(message, this);
}

void SoundManifest::CannotInstantiate(const std::string& why) const {
  LogError("Cannot instantiate sound group " + soundPrefabRef.ToString() + " due to " + why);
}

void SoundManifest::OnEnable() {
  ScriptableObject::OnEnable();
  name2 = name();
  // Removing first keeps a repeated OnEnable from subscribing twice, which would deliver each post
  // twice.
  SoundManager::SoundEventPosted.Remove(this, &SoundManifest::OnEventPosted);
  SoundManager::SoundEventPosted.Add(this, &SoundManifest::OnEventPosted);
  LogInfo("SoundManifest " + name() + " registered");
  lastEventPosted = kNeverPosted;
}

void SoundManifest::OnDisable() {
  ScriptableObject::OnDisable();
  SoundManager::SoundEventPosted.Remove(this, &SoundManifest::OnEventPosted);
  for (const auto& group : activeGroups)
    if (SoundGroup* g = group.get()) engine::Destroy(g->gameObject());
  activeGroups.clear();
  soundPrefabRef.ReleaseAsset();
  LogInfo("SoundManifest " + name() + " unregistered and destroyed");
}

void SoundManifest::OnEventPosted(const std::string& evtName) {
  if (evtName != eventName) return;
  const auto now = static_cast<float>(engine::Time::realtimeSinceStartup());
  // With a throttle of 0.5 and a post accepted at 10.0, one at 10.4 is dropped and one at 10.5
  // passes. Dropped posts leave the time alone, so a steady stream cannot hold the sound off
  // forever. kNeverPosted lets the first post through.
  if (now < lastEventPosted + throttle) return;
  lastEventPosted = now;
  LogInfo("SoundManifest " + name2 + " triggered on event " + evtName);
  SpawnNewSoundGroup();
}

void SoundManifest::SpawnNewSoundGroup() {
  std::erase_if(activeGroups, [](const engine::Ref<SoundGroup>& g) { return !g.IsAlive(); });
  // Signed, because fewer groups than maxInstance must give a negative number. 3 groups with a
  // maximum of 2 give 1, so the two oldest stop; 1 with a maximum of 1 gives 0 and none does.
  const int64_t excess = static_cast<int64_t>(activeGroups.size()) - maxInstance;
  if (excess > 0) {
    // One more than the excess, to make room for the group this post asks for.
    const auto stop =
        static_cast<ptrdiff_t>(std::min(static_cast<int64_t>(activeGroups.size()), excess + 1));
    for (ptrdiff_t i = 0; i < stop; ++i) activeGroups[i]->Stop();
    activeGroups.erase(activeGroups.begin(), activeGroups.begin() + stop);
  }
  if (soundPrefabRef.IsValid()) {
    if (activeGroups.empty())
      OnLoadCompleted(soundPrefabRef.OperationHandle().Convert<engine::GameObject>());
    else
      activeGroups.front()->Play();
    return;
  }
  if (!soundPrefabRef.RuntimeKeyIsValid()) return;
  // The manifest may be gone when the load ends; the reference lets the callback notice.
  soundPrefabRef.LoadAssetAsync<engine::GameObject>().Completed(
      [self =
           engine::Ref<SoundManifest>(this)](engine::AsyncOperationHandle<engine::GameObject> h) {
        if (self.IsAlive()) self->OnLoadCompleted(h);
      });
}

void SoundManifest::OnLoadCompleted(engine::AsyncOperationHandle<engine::GameObject> handle) {
  if (handle.Status() == engine::AsyncOperationStatus::Failed) {
    CannotInstantiate(handle.OperationException().value_or("a failed load"));
    // Given up, so that the next post loads again.
    soundPrefabRef.ReleaseAsset();
    return;
  }
  // Any other status, such as a load still under way, gives up this post but keeps the load.
  if (handle.Status() != engine::AsyncOperationStatus::Succeeded) {
    CannotInstantiate(std::string(engine::ToString(handle.Status())));
    return;
  }
  engine::GameObject* prefab = handle.Result();
  LogInfo("SoundManifest " + name() + " succesfully loaded sound prefab " + prefab->name());
  engine::GameObject* instance = engine::Instantiate(*prefab);
  // Each copy holds a count of its own on the template, so copies go in any order.
  instance->AddComponent<ObjectAsyncOpReleaser>()->AddHandle(
      engine::Content::LoadAssetAsync<engine::GameObject>(soundPrefabRef));
  SoundGroup* group = instance->GetComponent<SoundGroup>();
  if (!group) {
    CannotInstantiate("the template has no SoundGroup");
    engine::Destroy(instance);
    return;
  }
  group->Play();
  activeGroups.emplace_back(group);
}

}  // namespace Tovrin
