/*
 * Plays clips in one coroutine per run: wait for the delay, load the provider's next clip, let it
 * sound for its length, give it back, and repeat while Looping. The group and the coroutine share
 * the run; Stop marks it as stopped, and DoPlay looks at that mark after each wait. Beside the
 * coroutine, Update advances timeElapsed every frame and scales the volume that Awake read from
 * the source, so Awake has to come before any volume update.
 */
#include "sound/sound_group.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "engine/content/content.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace Tovrin {

ENGINE_REGISTER_COMPONENT(SoundGroup, "Tovrin.SoundGroup");
ENGINE_REGISTER_COMPONENT(SoundFadeIn, "Tovrin.SoundFadeIn");
ENGINE_REGISTER_COMPONENT(SoundFadeOut, "Tovrin.SoundFadeOut");

namespace {
// The test covers a run that has no load yet, such as one stopped during its initial delay.
void ReleaseClip(SoundGroup::PlayRun& run) {
  if (run.clipOpHandle.IsValid()) engine::Content::Release(run.clipOpHandle);
}

// Gives the run's clip back however the run ends: finished, stopped, failed, or dropped with
// its object.
struct ClipGuard {
  std::shared_ptr<SoundGroup::PlayRun> run;
  ~ClipGuard() { ReleaseClip(*run); }
};

// timeElapsed keeps growing past a curve's last key, so neither end may wrap into a repeated fade.
void PlayOnce(engine::AnimationCurve& curve) {
  curve.preWrapMode = engine::WrapMode::Once;
  curve.postWrapMode = engine::WrapMode::Once;
}
}  // namespace

engine::AnimationCurve SoundGroup::DefaultFade() {
  engine::AnimationCurve curve{{0, 1}, {1, 1}};
  PlayOnce(curve);
  return curve;
}

void SoundGroup::Reset() {
  audioSource = GetComponent<engine::AudioSource>();
  if (engine::AudioSource* source = audioSource.get()) {
    if (source->playOnAwake()) {
      source->SetPlayOnAwake(false);
      playOnStart = true;
      engine::Log::Info(
          "SoundGroup: the audio source's play-on-awake was switched off; the group's "
          "playOnStart is used instead",
          this);
    }
    if (source->loop()) {
      source->SetLoop(false);
      Looping = true;
      engine::Log::Info(
          "SoundGroup: the audio source's loop was switched off; the group's Looping is used "
          "instead",
          this);
    }
  }
  soundProvider = GetComponent<ISoundProvider>();
  fadeIn = DefaultFade();
  fadeOut = DefaultFade();
}

void SoundGroup::Awake() {
  Component::Awake();
  engine::AudioSource* source = GetComponent<engine::AudioSource>();
  if (!source) source = gameObject()->AddComponent<engine::AudioSource>();
  audioSource = source;
  // The group decides when the source sounds.
  playOnStart = playOnStart || source->playOnAwake();
  source->SetPlayOnAwake(false);
  originalClip = source->clip();
  originalVolume = source->volume();
  Looping = Looping || source->loop();
  soundProvider = GetComponent<ISoundProvider>();
  PlayOnce(fadeIn);
  PlayOnce(fadeOut);
}

void SoundGroup::Start() {
  Component::Start();
  if (!playOnStart) return;
  StartRun();
  isStopping = false;
}

void SoundGroup::Update() {
  Component::Update();
  timeElapsed += engine::Time::unscaledDeltaTime();
  UpdateVolume();
}

void SoundGroup::Play() {
  timeElapsed = 0;
  isStopping = false;
  StartRun();
}

void SoundGroup::StartRun() {
  // The coroutine keeps its own share of the run, so an earlier run lives on when this pointer is
  // replaced, and Stop then reaches only the new one.
  doPlayCoroutine = std::make_shared<PlayRun>();
  engine::Run(this, DoPlay(doPlayCoroutine));
}

void SoundGroup::Stop() {
  isStopping = true;
  timeElapsed = 0;
  // Taking the run out of the field makes a second Stop skip this block. The mark is set before
  // the release, so the coroutine returns at its next resume without touching the source.
  if (std::shared_ptr<PlayRun> run = std::exchange(doPlayCoroutine, nullptr)) {
    run->stopped = true;
    if (run->clipOpHandle.IsValid()) {
      try {
        ReleaseClip(*run);
        audioSource->SetClip(nullptr);
      } catch (const std::exception& e) {
        engine::Log::Warning(std::string("audio source invalid handle: ") + e.what(), this);
      }
    }
  }
  ReleaseObject();
}

const engine::AssetReference* SoundGroup::GetNextClipRef() {
  ISoundProvider* provider = soundProvider.get();
  return provider ? provider->GetClipRef() : nullptr;
}

void SoundGroup::UpdateVolume() {
  engine::AudioSource* source = audioSource.get();
  if (!source) return;
  const engine::AnimationCurve& curve = isStopping ? fadeOut : fadeIn;
  // The factor applies to the stored base, not to the source's current volume, which would shrink
  // further each frame: base 0.8 and curve value 0.5 give 0.4 every time.
  source->SetVolume(originalVolume * curve.Evaluate(timeElapsed));
}

void SoundGroup::ReleaseObject() { engine::Content::ReleaseInstance(gameObject()); }

engine::Task<> SoundGroup::DoPlay(std::shared_ptr<PlayRun> run) {
  const ClipGuard guard{run};
  Delay = std::max(Delay, 0.0f);
  co_await engine::Delay(Delay, engine::Clock::Realtime);
  if (run->stopped) co_return;
  if (!gameObject()->parent()) engine::DontDestroyOnLoad(gameObject());
  // Update has counted through the delay too; starting again at zero lets the fade-in begin with
  // the sound. This happens once per run, so later rounds of a loop do not fade in again.
  timeElapsed = 0;
  UpdateVolume();
  do {
    const engine::AssetReference* ref = GetNextClipRef();
    if (ref) {
      run->clipOpHandle = engine::Content::LoadAssetAsync<engine::AudioClip>(*ref);
      co_await run->clipOpHandle;
      if (run->stopped) co_return;
    }
    if (run->clipOpHandle.Status() != engine::AsyncOperationStatus::Succeeded) {
      const std::string why =
          ref ? run->clipOpHandle.OperationException().value_or("the load did not succeed")
              : "the provider gives no clip";
      engine::Log::Warning("SoundGroup: the clip load failed: " + why, this);
      if (DestroyAfter) ReleaseObject();
      co_return;
    }
    engine::AudioClip* clip = run->clipOpHandle.Result();
    audioSource->SetClip(clip);
    audioSource->Play();
    co_await engine::Delay(clip ? clip->length() : 0, engine::Clock::Realtime);
    if (run->stopped) co_return;
    ReleaseClip(*run);
    audioSource->SetClip(nullptr);
  } while (Looping);
  // Reached only by a run that ended by itself; Stop releases the object whatever DestroyAfter
  // says.
  if (DestroyAfter) ReleaseObject();
}

}  // namespace Tovrin
