/*
 * Listens to posted sound events and plays the object's group when the name matches and the
 * throttle has passed.
 */
#include "sound/components/sound_play_on_event.h"

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "sound/sound_manager.h"

namespace Tovrin {

ENGINE_REGISTER_COMPONENT(SoundPlayOnEvent, "Tovrin.SoundPlayOnEvent");

void SoundPlayOnEvent::Awake() {
  Subscribe();
  soundGroup = GetComponent<SoundGroup>();
}

void SoundPlayOnEvent::Subscribe() {
  // Awake and OnEnable both subscribe; removing first keeps a single handler, so one post is not
  // handled twice.
  Unsubscribe();
  SoundManager::SoundEventPosted.Add(this, &SoundPlayOnEvent::OnEventPosted);
}

void SoundPlayOnEvent::Unsubscribe() {
  SoundManager::SoundEventPosted.Remove(this, &SoundPlayOnEvent::OnEventPosted);
}

void SoundPlayOnEvent::OnEventPosted(const std::string& posted) {
  if (posted != eventName) return;
  const float now = static_cast<float>(engine::Time::realtimeSinceStartup());
  // With a throttle of 0.5 and a post accepted at 10.0, one at 10.4 is dropped and one at 10.5
  // plays. Dropped posts do not extend the wait.
  if (now < lastEventPosted + throttle) return;
  // Nothing to play without a group on the object.
  SoundGroup* group = soundGroup.get();
  if (!group) return;
  lastEventPosted = now;
  group->Play();
}

}  // namespace Tovrin
