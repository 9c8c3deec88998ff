#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace engine {

enum class SampleFormat { Pcm, Float };

// Sound data: frames of interleaved samples as stored in the file. The content system loads
// clips from WAV files.
class AudioClip : public Object {
 public:
  // A clip of silence; for code that makes its own sounds, and for tests.
  static std::unique_ptr<AudioClip> Create(std::string name, int64_t lengthSamples, int channels,
                                           int frequency);
  // Reads a RIFF/WAVE file of integer PCM (8, 16, 24 or 32 bits) or float samples (32 or 64
  // bits). Null, with the reason in `error`, for anything else or anything broken.
  static std::unique_ptr<AudioClip> FromWav(std::span<const uint8_t> bytes, std::string name,
                                            std::string* error = nullptr);
  static std::unique_ptr<AudioClip> LoadWavFile(const std::filesystem::path& file,
                                                std::string* error = nullptr);

  // Seconds.
  float length() const;
  // Frames (samples per channel).
  int64_t samples() const { return samples_; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  int bitsPerSample() const { return bitsPerSample_; }
  SampleFormat format() const { return format_; }
  const std::vector<uint8_t>& data() const { return data_; }

 private:
  int64_t samples_ = 0;
  int channels_ = 1;
  int frequency_ = 44100;
  int bitsPerSample_ = 16;
  SampleFormat format_ = SampleFormat::Pcm;
  std::vector<uint8_t> data_;
};

}  // namespace engine
