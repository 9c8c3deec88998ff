#pragma once

#include <memory>

#include "engine/anim/animation_curve.h"
#include "engine/audio/audio_source.h"
#include "engine/content/handle.h"
#include "engine/core/component.h"
#include "engine/tasks/task.h"
#include "sound/sound_clip_provider.h"

namespace Tovrin {

// Plays the clips of its provider on its audio source: after a delay, one clip at a time,
// each loaded for as long as it sounds. The volume follows the fade-in curve from the start
// of a run and the fade-out curve from a stop; all timing is real time.
class SoundGroup : public engine::Component {
 public:
  // One playback run. Runs may overlap (Play while playing), so each holds its own clip.
  struct PlayRun {
    bool stopped = false;
    engine::AsyncOperationHandle<engine::AudioClip> clipOpHandle;
  };

  engine::Ref<engine::AudioSource> audioSource;
  engine::Ref<ISoundProvider> soundProvider;
  bool playOnStart = false;
  bool DestroyAfter = false;
  bool Looping = false;
  float Delay = 0;  // seconds; negative counts as 0
  engine::AnimationCurve fadeIn = DefaultFade();
  engine::AnimationCurve fadeOut = DefaultFade();
  engine::Ref<engine::AudioClip> originalClip;
  std::shared_ptr<PlayRun> doPlayCoroutine;  // the last run started
  float originalVolume = 0;
  float timeElapsed = 0;
  bool isStopping = false;

  engine::AudioSource* AudioSource() const { return audioSource.get(); }

  // Starts a new run; a run already going on keeps going.
  void Play();
  // Ends the last run, gives back its clip and releases the group's object.
  void Stop();
  const engine::AssetReference* GetNextClipRef();
  void UpdateVolume();
  engine::Task<> DoPlay(std::shared_ptr<PlayRun> run);

  // Designer defaults, for tools that add or reset the component.
  void Reset();
  void Awake() override;
  void Start() override;
  void Update() override;

  // Full volume all along.
  static engine::AnimationCurve DefaultFade();

  template <class V>
  void VisitFields(V& v) {
    v("audioSource", audioSource);
    v("soundProvider", soundProvider);
    v("playOnStart", playOnStart);
    v("DestroyAfter", DestroyAfter);
    v("Looping", Looping);
    v("Delay", Delay);
    v("fadeIn", fadeIn);
    v("fadeOut", fadeOut);
  }

 private:
  void StartRun();
  void ReleaseObject();
};

// Designer data: a volume curve that nothing reads.
class SoundFade : public engine::Component {
 public:
  engine::AnimationCurve VolumeCurve;

  template <class V>
  void VisitFields(V& v) {
    v("VolumeCurve", VolumeCurve);
  }
};
class SoundFadeIn : public SoundFade {};
class SoundFadeOut : public SoundFade {};

}  // namespace Tovrin
