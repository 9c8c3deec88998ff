#pragma once

#include <limits>
#include <string>

#include "engine/core/component.h"
#include "sound/sound_group.h"

namespace Tovrin {

// Plays the sound group on its own object when its event is posted, at most once per throttle.
class SoundPlayOnEvent : public engine::Component {
 public:
  std::string eventName;
  float throttle = 0;  // seconds of real time between two accepted posts
  engine::Ref<SoundGroup> soundGroup;
  // Real time of the last accepted post; kept while disabled, so the first post always plays.
  float lastEventPosted = std::numeric_limits<float>::lowest();

  template <class V>
  void VisitFields(V& v) {
    v("eventName", eventName);
    v("throttle", throttle);
  }

  const std::string& EventName() const { return eventName; }
  void OnEventPosted(const std::string& posted);

  void Awake() override;
  void OnEnable() override { Subscribe(); }
  void OnDisable() override { Unsubscribe(); }
  void OnDestroy() override { Unsubscribe(); }

 private:
  void Subscribe();
  void Unsubscribe();
};

}  // namespace Tovrin
