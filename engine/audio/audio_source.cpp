/*
 * Lets a component play a clip through whichever back end is current. Current and OutputMixer hold
 * the back end and the mixer for the whole program. Play asks the back end for a voice number and
 * keeps it in voice_, and the later volume, loop, stop and time calls pass that number on.
 * NullAudioBackend is in place from the first use and works out playing and position from the
 * real-time clock alone.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/time.h"

namespace engine {
namespace {
std::unique_ptr<AudioBackend>& Current() {
  static std::unique_ptr<AudioBackend> backend = std::make_unique<NullAudioBackend>();
  return backend;
}
Ref<AudioMixer>& OutputMixer() {
  static Ref<AudioMixer> mixer;
  return mixer;
}
void ResetAudio() {
  Audio::backend().StopAll();
  OutputMixer() = nullptr;
}
ENGINE_STATIC_RESET(ResetAudio);
}  // namespace

ENGINE_REGISTER_COMPONENT(AudioSource, "engine.AudioSource");

// ---- NullAudioBackend

uint64_t NullAudioBackend::Start(const AudioClip& clip, float volume, bool loop) {
  // Counting up before use makes the first voice 1, which keeps 0 free to mean no voice.
  const uint64_t voice = ++last_;
  voices_[voice] = {Time::realtimeSinceStartup(), clip.length(), volume, loop};
  return voice;
}

void NullAudioBackend::SetVolume(uint64_t voice, float volume) {
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.volume = volume;
}

void NullAudioBackend::SetLoop(uint64_t voice, bool loop) {
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.loop = loop;
}

bool NullAudioBackend::IsPlaying(uint64_t voice) const {
  auto it = voices_.find(voice);
  // A clip without length does not count as playing even when looped.
  if (it == voices_.end() || it->second.length <= 0) return false;
  return it->second.loop || Time::realtimeSinceStartup() - it->second.start < it->second.length;
}

// With a 2 second clip started 2.5 seconds ago, a looping voice reads 0.5 and a single one stays
// at 2. The length check also keeps fmod from dividing by zero.
double NullAudioBackend::Position(uint64_t voice) const {
  auto it = voices_.find(voice);
  if (it == voices_.end() || it->second.length <= 0) return 0;
  const double played = Time::realtimeSinceStartup() - it->second.start;
  return it->second.loop ? std::fmod(played, it->second.length)
                         : std::min(played, it->second.length);
}

// ---- Audio

AudioBackend& Audio::backend() { return *Current(); }

void Audio::SetBackend(std::unique_ptr<AudioBackend> backend) {
  // The outgoing back end is silenced while it still exists, before the assignment destroys it.
  Current()->StopAll();
  Current() = backend ? std::move(backend) : std::make_unique<NullAudioBackend>();
}

void Audio::SetOutputMixer(AudioMixer* mixer) { OutputMixer() = mixer; }

float Audio::outputGain() {
  const AudioMixer* mixer = OutputMixer().get();
  return mixer ? mixer->outputGain() : 1.0f;
}

// ---- AudioSource

void AudioSource::SetClip(AudioClip* clip) {
  // Setting the same clip again leaves a running sound alone.
  if (clip == clip_.get()) return;
  Stop();
  clip_ = clip;
}

void AudioSource::SetVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  if (voice_) Audio::backend().SetVolume(voice_, volume_);
}

void AudioSource::SetLoop(bool loop) {
  loop_ = loop;
  if (voice_) Audio::backend().SetLoop(voice_, loop_);
}

// Stopping first keeps a source to one voice at a time. Start may return 0 when it cannot play,
// and voice_ then simply reads as not playing.
void AudioSource::Play() {
  Stop();
  AudioClip* clip = clip_.get();
  if (!clip || !isActiveAndEnabled()) return;
  voice_ = Audio::backend().Start(*clip, volume_, loop_);
}

void AudioSource::Stop() {
  if (!voice_) return;
  Audio::backend().Stop(voice_);
  voice_ = 0;
}

bool AudioSource::isPlaying() const {
  return voice_ && clip_ && Audio::backend().IsPlaying(voice_);
}

float AudioSource::time() const {
  return isPlaying() ? static_cast<float>(Audio::backend().Position(voice_)) : 0;
}

void AudioSource::OnEnable() {
  Component::OnEnable();
  if (playOnAwake_ && clip_) Play();
}

void AudioSource::OnDisable() {
  Stop();
  Component::OnDisable();
}

}  // namespace engine
