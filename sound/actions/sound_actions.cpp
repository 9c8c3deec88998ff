/*
 * Lets flow graphs post sound events and write or read sound parameters through SoundManager. Each
 * action finishes before it does its work, so one with an empty name also ends, without reaching
 * the manager.
 */
#include "sound/actions/sound_actions.h"

#include "sound/sound_manager.h"

namespace Tovrin {

ENGINE_REGISTER_ACTION(PostSoundEvent, "Tovrin.PostSoundEvent");
ENGINE_REGISTER_ACTION(SetSoundParam, "Tovrin.SetSoundParam");
ENGINE_REGISTER_ACTION(GetSoundParam, "Tovrin.GetSoundParam");

void PostSoundEvent::OnEnter() {
  Finish();
  if (!eventName.Value().empty()) SoundManager::PostEvent(eventName.Value(), 1);
}

void SetSoundParam::OnEnter() {
  Finish();
  if (!paramName.Value().empty()) SoundManager::SetParameter(paramName.Value(), value.Value());
}

void GetSoundParam::OnEnter() {
  Finish();
  if (!paramName.Value().empty()) value.SetValue(SoundManager::GetParameter(paramName.Value()));
}

}  // namespace Tovrin
