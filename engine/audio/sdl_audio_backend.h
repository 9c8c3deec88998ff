#pragma once

// Sound out loud: audio sources play through SDL_mixer. Each clip is converted once to the
// device's format (and dropped when its asset goes); every voice is a mixer channel, and a
// voice is playing exactly while its channel is. The mixer tells of finished channels on its
// own thread; that news is handed to the main thread through the dispatcher.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_source.h"

struct Mix_Chunk;

namespace engine {

class SdlAudioBackend : public AudioBackend {
 public:
  // Opens the audio device; null when it does not open. Without a device that is the one
  // warning kNoSoundDevice (why, on an information line; the ALSA library's own complaints are
  // silenced), without SDL_mixer one error line that names its Debian package.
  static std::unique_ptr<SdlAudioBackend> Open();
  static constexpr const char* kNoSoundDevice = "no sound device: playing without sound";
  ~SdlAudioBackend() override;

  uint64_t Start(const AudioClip& clip, float volume, bool loop) override;
  void Stop(uint64_t voice) override;
  void SetVolume(uint64_t voice, float volume) override;
  void SetLoop(uint64_t voice, bool loop) override;
  bool IsPlaying(uint64_t voice) const override;
  double Position(uint64_t voice) const override;
  void StopAll() override;

  // The mixer channel of a voice that plays, else -1.
  int channelOf(uint64_t voice) const;

  static constexpr int kChannels = 32;

 private:
  SdlAudioBackend();
  struct Clip {
    Ref<const AudioClip> asset;
    Mix_Chunk* chunk = nullptr;
    std::vector<uint8_t> samples;  // what the chunk plays
  };
  struct Voice {
    int channel = -1;
    Mix_Chunk* chunk = nullptr;
    double length = 0;     // seconds
    uint64_t started = 0;  // SDL ticks of the current pass's start
    float volume = 1;
    bool loop = false;
  };
  Mix_Chunk* ChunkFor(const AudioClip& clip);
  void ApplyVolume(const Voice& voice) const;
  void ChannelFinished(int channel);
  void EachFrame();
  // Voice on a channel, or null.
  Voice* Find(uint64_t voice);
  const Voice* Find(uint64_t voice) const;

  static void OnChannelFinished(int channel);      // on the mixer's thread
  static inline SdlAudioBackend* live_ = nullptr;  // main thread only

  std::unordered_map<int64_t, Clip> clips_;
  std::map<uint64_t, Voice> voices_;
  uint64_t channelVoice_[kChannels] = {};
  uint64_t last_ = 0;
  float gain_ = 1;
  uint64_t frameHook_ = 0;
};

}  // namespace engine
