#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "sound/sound_group.h"

namespace Tovrin {

// Stops the sound group above it when one of its events is posted.
class StopSoundOnEvent : public engine::Component {
 public:
  engine::Ref<SoundGroup> soundGroup;
  std::vector<std::string> EventNames;

  template <class V>
  void VisitFields(V& v) {
    v("soundGroup", soundGroup);
    v("EventNames", EventNames);
  }

  void OnEventPosted(const std::string& posted);

  // Designer defaults: the nearest group from the own object up.
  void Reset();
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace Tovrin
