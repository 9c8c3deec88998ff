/*
 * Keeps one current manager and offers static calls that work through it. Posts pass a chance test
 * and are raised on a static event, at once or after a wait; mixer parameters are set and read
 * through the current manager's mixer. Both Create functions empty the current place first, and
 * the new copy claims it in Awake; until then posts are dropped.
 */
#include "sound/sound_manager.h"

#include "engine/audio/audio_source.h"
#include "engine/content/content.h"
#include "engine/content/resources.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/singleton.h"

namespace Tovrin {

ENGINE_REGISTER_COMPONENT(SoundManager, "Tovrin.SoundManager");
ENGINE_STATIC_RESET(SoundManager::InitializeStatic);

namespace {
// Draws in [0, 1): a post of probability 1 always goes through. 2^24 steps are every float
// of that range with full precision.
constexpr int kChanceSteps = 1 << 24;

void WarnProblemLoading(std::string_view location) {
  engine::Log::Warning("Problem loading prefab " + std::string(location));
}
}  // namespace

void SoundManager::InitializeStatic() {
  Current.Reset();
  creation_ = {};
  SoundEventPosted.Clear();
  OnSoundSettingChanged.Clear();
}

// The largest draw gives 1 - 2^-24, still below 1, and no draw lies below 0. For 0.25 the draws 0
// to 4194303 of 16777216 pass.
bool SoundManager::Accepts(float probability) {
  const float v = static_cast<float>(engine::Random::Range(0, kChanceSteps)) / kChanceSteps;
  return v < probability;
}

void SoundManager::PostEvent(const std::string& eventName, float probability) {
  if (!Current.IsAlive() || !Accepts(probability) || eventName.empty()) return;
  SoundEventPosted.Raise(eventName);
}

// The chance is drawn now, not when the wait ends. A zero or negative delay raises within this
// call.
void SoundManager::PostEventDelay(const std::string& eventName, float delay, float probability) {
  if (!Current.IsAlive() || !Accepts(probability)) return;
  if (delay > 0)
    engine::Run(Current.get(), RaiseLater(eventName, delay));
  else
    SoundEventPosted.Raise(eventName);
}

// The name is taken by value because the coroutine can outlive the caller's string.
engine::Task<> SoundManager::RaiseLater(std::string eventName, float delay) {
  co_await engine::Delay(delay, engine::Clock::Realtime);
  SoundEventPosted.Raise(eventName);
}

void SoundManager::SetParameter(std::string_view paramName, float value) {
  if (Current.IsAlive())
    if (engine::AudioMixer* mixer = Current->audioMixer.get()) mixer->SetFloat(paramName, value);
  // Raised even when no mixer took the value. It carries neither name nor value, so listeners have
  // to read the parameter themselves.
  OnSoundSettingChanged.Raise();
}

float SoundManager::GetParameter(std::string_view paramName) {
  if (!Current.IsAlive()) return 0;
  engine::AudioMixer* mixer = Current->audioMixer.get();
  float value = 0;
  if (!mixer || !mixer->GetFloat(paramName, value)) return 0;
  return value;
}

void SoundManager::DropCurrent() {
  if (SoundManager* current = Current.get()) engine::Destroy(current);
  // Cleared here rather than left to OnDestroy, so the place is free for the next manager's Awake.
  Current.Reset();
}

void SoundManager::CreateFromAddressable(std::string_view address,
                                         std::function<void(SoundManager*)> onComplete) {
  DropCurrent();
  creation_ = engine::Content::InstantiateAsync(address);
  // The address is copied, as the view may be gone when the load ends. onComplete is not called
  // after a failed load, and gets null when the copy has no SoundManager.
  creation_.Completed([location = std::string(address), onComplete = std::move(onComplete)](
                          engine::AsyncOperationHandle<engine::GameObject> h) {
    if (h.Status() != engine::AsyncOperationStatus::Succeeded) {
      WarnProblemLoading(location);
      return;
    }
    engine::GameObject* made = h.Result();
    if (onComplete) onComplete(made ? made->GetComponent<SoundManager>() : nullptr);
  });
}

SoundManager* SoundManager::CreateFromResource(std::string_view prefabName) {
  DropCurrent();
  const auto* prefab = engine::Resources::Load<engine::GameObject>(prefabName);
  if (!prefab) {
    WarnProblemLoading(prefabName);
    return nullptr;
  }
  engine::GameObject* made = engine::Instantiate(*prefab);
  return made ? made->GetComponent<SoundManager>() : nullptr;
}

void SoundManager::Awake() {
  Component::Awake();
  if (!engine::ClaimCurrent(Current, this, this)) return;
  engine::DontDestroyOnLoad(gameObject());
  // Its mixer's volumes are what the speakers hear.
  engine::Audio::SetOutputMixer(audioMixer.get());
}

void SoundManager::OnDestroy() {
  Component::OnDestroy();
  // A manager that has already been replaced must not take away the output mixer its successor
  // set.
  if (Current.get() == this) engine::Audio::SetOutputMixer(nullptr);
  engine::ReleaseCurrent(Current, this);
}

}  // namespace Tovrin
