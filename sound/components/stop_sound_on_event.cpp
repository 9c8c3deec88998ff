/*
 * Stops a sound group when a posted event is in the component's list. The group is either set
 * beforehand or found by walking up the transforms, and the subscription lasts from Awake to
 * OnDestroy.
 */
#include "sound/components/stop_sound_on_event.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "sound/sound_manager.h"

namespace Tovrin {

ENGINE_REGISTER_COMPONENT(StopSoundOnEvent, "Tovrin.StopSoundOnEvent");

namespace {
// Includes the start itself; a null start, as for the parent of a root object, gives null.
SoundGroup* NearestGroupFrom(engine::Transform* start) {
  for (engine::Transform* t = start; t; t = t->parent())
    if (auto* group = t->gameObject()->GetComponent<SoundGroup>()) return group;
  return nullptr;
}
}  // namespace

void StopSoundOnEvent::Reset() {
  if (!soundGroup) soundGroup = NearestGroupFrom(transform());
}

void StopSoundOnEvent::Awake() {
  // Unlike Reset, this search begins at the parent, so a group on the own object is not considered
  // here.
  if (!soundGroup) soundGroup = NearestGroupFrom(transform()->parent());
  SoundManager::SoundEventPosted.Remove(this, &StopSoundOnEvent::OnEventPosted);
  SoundManager::SoundEventPosted.Add(this, &StopSoundOnEvent::OnEventPosted);
}

void StopSoundOnEvent::OnDestroy() {
  SoundManager::SoundEventPosted.Remove(this, &StopSoundOnEvent::OnEventPosted);
}

void StopSoundOnEvent::OnEventPosted(const std::string& posted) {
  if (std::find(EventNames.begin(), EventNames.end(), posted) == EventNames.end()) return;
  // The group may go before this component does.
  if (SoundGroup* group = soundGroup.get()) group->Stop();
}

}  // namespace Tovrin
