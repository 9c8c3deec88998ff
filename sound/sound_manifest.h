#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/content/asset_reference.h"
#include "engine/content/data_asset.h"
#include "engine/content/handle.h"
#include "engine/core/game_object.h"
#include "sound/sound_group.h"

namespace Tovrin {

// Binds one sound event to a sound group template. While enabled it hears every post; an
// accepted one plays the group: a new copy of the template, or the live copy again. The
// template stays loaded while the manifest is enabled, and each copy holds it too.
class SoundManifest : public engine::ScriptableObject {
 public:
  static constexpr float kNeverPosted = std::numeric_limits<float>::lowest();

  std::string eventName;
  engine::AssetReference soundPrefabRef;
  float throttle = 0;  // seconds of real time between two accepted posts
  bool preload = false;
  bool verbose = false;  // every log line of the manifest, errors included
  int32_t maxInstance = 1;
  float lastEventPosted = kNeverPosted;
  std::vector<engine::Ref<SoundGroup>> activeGroups;  // oldest first
  std::string name2;

  const std::string& EventName() const { return eventName; }

  void OnEnable() override;
  void OnDisable() override;
  void OnEventPosted(const std::string& evtName);
  void SpawnNewSoundGroup();
  void OnLoadCompleted(engine::AsyncOperationHandle<engine::GameObject> handle);

  template <class V>
  void VisitFields(V& v) {
    v("eventName", eventName);
    v("soundPrefabRef", soundPrefabRef);
    v("throttle", throttle);
    v("preload", preload);
    v("verbose", verbose);
    v("maxInstance", maxInstance);
  }

 private:
  void LogInfo(const std::string& message) const;
  void LogError(const std::string& message) const;
  void CannotInstantiate(const std::string& why) const;
};

}  // namespace Tovrin
