#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/audio/audio_mixer.h"
#include "engine/content/handle.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/tasks/task.h"

namespace Tovrin {

// The one entry for sounds: posts go by name to every listener of SoundEventPosted (the
// manifests and the sound components). Also reaches the exposed parameters of the mixer.
// A singleton that survives scene loads; without a current manager posts do nothing.
class SoundManager : public engine::Component {
 public:
  using SoundEventPostedHandle = engine::Event<const std::string&>;
  using SoundSettingChanged = engine::Event<>;

  static inline engine::Ref<SoundManager> Current;
  static inline SoundEventPostedHandle SoundEventPosted;
  static inline SoundSettingChanged OnSoundSettingChanged;

  engine::Ref<engine::AudioMixer> audioMixer;

  // Posts with the given chance (1 always, 0 never); an empty name is dropped. Handlers run
  // at once, and an exception from one reaches the poster.
  static void PostEvent(const std::string& eventName, float probability);
  // The same chance; the post is raised after `delay` seconds of real time.
  static void PostEventDelay(const std::string& eventName, float delay, float probability);
  static void SetParameter(std::string_view paramName, float value);
  // 0 without a manager, a mixer, or such a parameter.
  static float GetParameter(std::string_view paramName);
  // Replaces the manager by a copy of the template at `address`.
  static void CreateFromAddressable(std::string_view address,
                                    std::function<void(SoundManager*)> onComplete);
  // Replaces the manager by a copy of a built-in template; null when there is none.
  static SoundManager* CreateFromResource(std::string_view prefabName);

  static void InitializeStatic();

  void Awake() override;
  void OnDestroy() override;

  template <class V>
  void VisitFields(V& v) {
    v("audioMixer", audioMixer);
  }

 private:
  // The chance test: true when a post of this probability goes through.
  static bool Accepts(float probability);
  static void DropCurrent();
  static engine::Task<> RaiseLater(std::string eventName, float delay);

  // The copy being made by CreateFromAddressable; a dropped handle would call it off.
  static inline engine::AsyncOperationHandle<engine::GameObject> creation_;
};

}  // namespace Tovrin
