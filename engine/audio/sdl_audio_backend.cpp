/*
 * Plays clips as numbered voices on SDL_mixer channels, each clip converted once to the format the
 * device was opened with. Start gets a chunk, takes a free channel and records the voice in
 * voices_ and its number in channelVoice_; a voice counts as playing only while the two agree.
 * News of finished channels is posted through the dispatcher, and a phase hook calls EachFrame to
 * drop clips whose assets went and to follow the output gain. Both reach the object through live_,
 * which is null once it is destroyed.
 */
#include "engine/audio/sdl_audio_backend.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "engine/core/dispatcher.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/sdl/sdl_libraries.h"

namespace engine {
namespace {
// One sample of the clip's data as a float in [-1, 1].
float SampleAt(const AudioClip& clip, size_t index) {
  // The index counts single samples, not frames: in a 16-bit stereo clip, index 5 is the second
  // channel of frame 2, 10 bytes in. Nothing is bounds-checked here; ChunkFor checks the data size
  // first.
  const uint8_t* p = clip.data().data() + index * static_cast<size_t>(clip.bitsPerSample() / 8);
  if (clip.format() == SampleFormat::Float) {
    if (clip.bitsPerSample() == 64) {
      double d;
      std::memcpy(&d, p, 8);
      return static_cast<float>(d);
    }
    float f;
    std::memcpy(&f, p, 4);
    return f;
  }
  switch (clip.bitsPerSample()) {
    case 8:
      // 8-bit samples are unsigned around 128, so 0 gives -1 and 128 gives silence.
      return (static_cast<float>(p[0]) - 128) / 128;
    case 16:
      return static_cast<float>(static_cast<int16_t>(p[0] | (p[1] << 8))) / 32768;
    case 24: {
      // The three bytes go to the top of the word so that the shift back down carries the sign: FF
      // FF FF becomes FFFFFF00, then -1.
      const int32_t v = static_cast<int32_t>((uint32_t{p[0]} << 8) | (uint32_t{p[1]} << 16) |
                                             (uint32_t{p[2]} << 24)) >>
                        8;
      return static_cast<float>(v) / 8388608;
    }
    default: {
      int32_t v;
      std::memcpy(&v, p, 4);
      return static_cast<float>(static_cast<double>(v) / 2147483648.0);
    }
  }
}

// ALSA writes its own lines to standard error about every device it fails to open, SDL's
// search for one included; they say nothing the warning below does not.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa() {
  // The library that SDL opens, so the handler is set where SDL's calls go; kept for the
  // process, like the handler.
  static const bool silenced = [] {
    // The handle is never closed. Without the library, set stays null and ALSA keeps its own
    // handler.
    void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto set = alsa ? reinterpret_cast<int (*)(Handler)>(::dlsym(alsa, "snd_lib_error_set_handler"))
                    : nullptr;
    return set && set(&IgnoreAlsaError) == 0;
  }();
  (void)silenced;
}
}  // namespace

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::Open() {
  if (std::optional<std::string> why = LoadSdlLibrary(SdlLibrary::kMixer)) {
    Log::Error(*why + ": playing without sound");
    return nullptr;
  }
  SilenceAlsa();
  std::string why;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why = SDL_GetError();
  } else if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    why = Mix_GetError();
    // Balances the SDL_InitSubSystem that succeeded; the reason is read first, before another SDL
    // call can replace it.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  } else {
    return std::unique_ptr<SdlAudioBackend>(new SdlAudioBackend);
  }
  Log::Warning(kNoSoundDevice);
  Log::Info("The audio device does not open: " + why);
  return nullptr;
}

SdlAudioBackend::SdlAudioBackend() {
  Mix_AllocateChannels(kChannels);
  // Set before the callback and the hook are registered, since both work through it.
  live_ = this;
  Mix_ChannelFinished(&SdlAudioBackend::OnChannelFinished);
  frameHook_ = Engine::AddPhaseHook(Phase::Dispatch, [] {
    if (live_) live_->EachFrame();
  });
}

SdlAudioBackend::~SdlAudioBackend() {
  // The order matters: with the hook and the callback gone, halting the channels posts no more
  // news, and the chunks are freed only when no channel plays them.
  Engine::RemovePhaseHook(frameHook_);
  Mix_ChannelFinished(nullptr);
  Mix_HaltChannel(-1);
  live_ = nullptr;
  for (auto& [id, clip] : clips_) Mix_FreeChunk(clip.chunk);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  // SDL as a whole is shut down only when no other subsystem is still in use.
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

// Only the channel number crosses threads; live_ is read when the posted call runs, by which time
// the backend may be gone.
void SdlAudioBackend::OnChannelFinished(int channel) {
  Dispatcher::Post([channel] {
    if (live_) live_->ChannelFinished(channel);
  });
}

Mix_Chunk* SdlAudioBackend::ChunkFor(const AudioClip& clip) {
  if (auto it = clips_.find(clip.GetInstanceID()); it != clips_.end() && it->second.asset)
    return it->second.chunk;
  int frequency = 0, channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&frequency, &format, &channels);
  const size_t count = static_cast<size_t>(clip.samples()) * static_cast<size_t>(clip.channels());
  // An empty clip, or one with less data than its frame count needs, gives no chunk: 1000 stereo
  // frames of 16 bits need 4000 bytes.
  if (count == 0 || clip.data().size() < count * static_cast<size_t>(clip.bitsPerSample() / 8))
    return nullptr;
  std::vector<float> source(count);
  for (size_t i = 0; i < count; ++i) source[i] = SampleAt(clip, i);
  SDL_AudioStream* stream =
      SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(clip.channels()), clip.frequency(),
                         format, static_cast<Uint8>(channels), frequency);
  if (!stream) {
    Log::Error("Clip " + clip.name() + " does not convert: " + SDL_GetError());
    return nullptr;
  }
  SDL_AudioStreamPut(stream, source.data(), static_cast<int>(count * sizeof(float)));
  // Tells the converter that no more input comes, so it gives out the samples it holds back for
  // resampling.
  SDL_AudioStreamFlush(stream);
  Clip& made = clips_[clip.GetInstanceID()];
  if (made.chunk) Mix_FreeChunk(made.chunk);
  made.asset = &clip;
  made.samples.resize(static_cast<size_t>(SDL_AudioStreamAvailable(stream)));
  const int got =
      SDL_AudioStreamGet(stream, made.samples.data(), static_cast<int>(made.samples.size()));
  SDL_FreeAudioStream(stream);
  made.samples.resize(static_cast<size_t>(std::max(got, 0)));
  // The chunk points into made.samples without copying, so that vector must not be resized or
  // freed while the chunk lives.
  made.chunk = Mix_QuickLoad_RAW(made.samples.data(), static_cast<Uint32>(made.samples.size()));
  return made.chunk;
}

uint64_t SdlAudioBackend::Start(const AudioClip& clip, float volume, bool loop) {
  Mix_Chunk* chunk = ChunkFor(clip);
  if (!chunk) return 0;
  const int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
  if (channel < 0 || channel >= kChannels) {
    Log::Warning("Clip " + clip.name() + " does not play: " + Mix_GetError());
    return 0;
  }
  // A channel that finished may already carry a new voice before its news arrives.
  if (uint64_t old = channelVoice_[channel]) voices_.erase(old);
  // Numbers start at 1 and are not reused, so an old number never reaches a newer voice.
  const uint64_t id = ++last_;
  channelVoice_[channel] = id;
  Voice& voice = voices_[id];
  voice = {channel, chunk, static_cast<double>(clip.length()), SDL_GetTicks64(), volume, loop};
  ApplyVolume(voice);
  return id;
}

SdlAudioBackend::Voice* SdlAudioBackend::Find(uint64_t id) {
  auto it = voices_.find(id);
  return it == voices_.end() ? nullptr : &it->second;
}

const SdlAudioBackend::Voice* SdlAudioBackend::Find(uint64_t id) const {
  auto it = voices_.find(id);
  return it == voices_.end() ? nullptr : &it->second;
}

void SdlAudioBackend::Stop(uint64_t id) {
  Voice* voice = Find(id);
  if (!voice) return;
  const int channel = voice->channel;
  // Cleared before the halt, so the news that the halt causes finds voice 0, which does not exist,
  // and does nothing.
  channelVoice_[channel] = 0;
  voices_.erase(id);
  Mix_HaltChannel(channel);
}

void SdlAudioBackend::StopAll() {
  Mix_HaltChannel(-1);
  voices_.clear();
  std::fill(std::begin(channelVoice_), std::end(channelVoice_), 0);
}

void SdlAudioBackend::SetVolume(uint64_t id, float volume) {
  if (Voice* voice = Find(id)) {
    voice->volume = volume;
    ApplyVolume(*voice);
  }
}

void SdlAudioBackend::ApplyVolume(const Voice& voice) const {
  // Volume 0.5 at gain 0.5 gives 0.25, which is 32 of the mixer's 128 steps.
  const float level = std::clamp(voice.volume * gain_, 0.0f, 1.0f);
  Mix_Volume(voice.channel, static_cast<int>(std::lround(level * MIX_MAX_VOLUME)));
}

void SdlAudioBackend::SetLoop(uint64_t id, bool loop) {
  Voice* voice = Find(id);
  if (!voice || voice->loop == loop) return;
  voice->loop = loop;
  if (!loop) {
    // The mixer cannot take back its loops: end the channel where the current pass ends.
    const double left = voice->length - Position(id);
    Mix_ExpireChannel(voice->channel, std::max(1, static_cast<int>(std::ceil(left * 1000))));
  }
  // Turned on, the channel is started again looping when its single pass finishes.
}

bool SdlAudioBackend::IsPlaying(uint64_t id) const {
  const Voice* voice = Find(id);
  return voice && channelVoice_[voice->channel] == id && Mix_Playing(voice->channel);
}

int SdlAudioBackend::channelOf(uint64_t id) const { return IsPlaying(id) ? Find(id)->channel : -1; }

// Measured by the clock, not asked of the mixer: 2.5 seconds after the start of a 2-second clip, a
// looping voice is at 0.5 and a single pass stays at 2.
double SdlAudioBackend::Position(uint64_t id) const {
  const Voice* voice = Find(id);
  if (!voice || voice->length <= 0) return 0;
  const double played = static_cast<double>(SDL_GetTicks64() - voice->started) / 1000;
  return voice->loop ? std::fmod(played, voice->length) : std::min(played, voice->length);
}

void SdlAudioBackend::ChannelFinished(int channel) {
  // A channel that is playing again was reused after the news was posted, so the news is about an
  // earlier voice.
  if (channel < 0 || channel >= kChannels || Mix_Playing(channel)) return;
  const uint64_t id = channelVoice_[channel];
  Voice* voice = Find(id);
  if (!voice) return;
  // Restarting on the same channel keeps the voice's number valid for its holder; only its clock
  // begins again.
  if (voice->loop && Mix_PlayChannel(channel, voice->chunk, -1) == channel) {
    voice->started = SDL_GetTicks64();
    return;
  }
  channelVoice_[channel] = 0;
  voices_.erase(id);
}

void SdlAudioBackend::EachFrame() {
  // Clips whose assets went: their channels stop first, then the chunks go.
  for (auto it = clips_.begin(); it != clips_.end();) {
    if (it->second.asset) {
      ++it;
      continue;
    }
    // Several voices may play the same clip, so every voice with this chunk is stopped before the
    // chunk is freed.
    for (auto v = voices_.begin(); v != voices_.end();) {
      if (v->second.chunk != it->second.chunk) {
        ++v;
        continue;
      }
      Mix_HaltChannel(v->second.channel);
      channelVoice_[v->second.channel] = 0;
      v = voices_.erase(v);
    }
    Mix_FreeChunk(it->second.chunk);
    it = clips_.erase(it);
  }
  const float gain = Audio::outputGain();
  // Channels are touched only when the gain changes; voices started later pick up gain_ in Start.
  if (gain != gain_) {
    gain_ = gain;
    for (const auto& [id, voice] : voices_) ApplyVolume(voice);
  }
}

}  // namespace engine
