#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/component.h"

namespace engine {

// Where sounds go. Voices are numbered from 1; 0 is no voice.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual uint64_t Start(const AudioClip& clip, float volume, bool loop) = 0;
  virtual void Stop(uint64_t voice) = 0;
  virtual void SetVolume(uint64_t voice, float volume) = 0;
  virtual void SetLoop(uint64_t voice, bool loop) = 0;
  // Sounding: started, not stopped, and within the clip's length unless looping.
  virtual bool IsPlaying(uint64_t voice) const = 0;
  // Seconds into the clip.
  virtual double Position(uint64_t voice) const = 0;
  virtual void StopAll() = 0;
};

// Plays nothing and keeps time: a voice sounds for its clip's length of real time.
class NullAudioBackend : public AudioBackend {
 public:
  uint64_t Start(const AudioClip& clip, float volume, bool loop) override;
  void Stop(uint64_t voice) override { voices_.erase(voice); }
  void SetVolume(uint64_t voice, float volume) override;
  void SetLoop(uint64_t voice, bool loop) override;
  bool IsPlaying(uint64_t voice) const override;
  double Position(uint64_t voice) const override;
  void StopAll() override { voices_.clear(); }

 private:
  struct Voice {
    double start;
    double length;
    float volume;
    bool loop;
  };
  std::map<uint64_t, Voice> voices_;
  uint64_t last_ = 0;
};

class Audio {
 public:
  // The null back end unless another is set.
  static AudioBackend& backend();
  // Null puts the null back end back.
  static void SetBackend(std::unique_ptr<AudioBackend> backend);
  // The mixer whose exposed volumes the back end applies to everything it plays; none
  // applies full volume. Engine::Reset clears it.
  static void SetOutputMixer(AudioMixer* mixer);
  static float outputGain();
};

class AudioSource : public Component {
 public:
  AudioClip* clip() const { return clip_.get(); }
  // Another clip stops the sound.
  void SetClip(AudioClip* clip);
  float volume() const { return volume_; }
  // 0 to 1.
  void SetVolume(float volume);
  bool loop() const { return loop_; }
  void SetLoop(bool loop);
  // Play when enabled, if there is a clip.
  bool playOnAwake() const { return playOnAwake_; }
  void SetPlayOnAwake(bool value) { playOnAwake_ = value; }

  // From the start of the clip; nothing without a clip or while disabled.
  void Play();
  void Stop();
  bool isPlaying() const;
  // Seconds into the clip; 0 when not playing.
  float time() const;

  void OnEnable() override;
  void OnDisable() override;

  template <class V>
  void VisitFields(V& v) {
    v("clip", clip_);
    v("volume", volume_);
    v("loop", loop_);
    v("playOnAwake", playOnAwake_);
  }

 private:
  Ref<AudioClip> clip_;
  float volume_ = 1;
  bool loop_ = false;
  bool playOnAwake_ = true;
  uint64_t voice_ = 0;
};

}  // namespace engine
