/*
 * Turns WAV bytes into clips, or makes silent ones. LoadWavFile reads the file and passes its
 * bytes to FromWav, which walks the chunks, keeps the first format and the first data chunk,
 * checks that the format is supported and consistent, and only then builds the clip. Failures
 * return null through one helper that also fills in the optional error text. Samples are copied as
 * stored, without conversion.
 */
#include "engine/audio/audio_clip.h"

#include "engine/core/file_io.h"

#include <optional>
#include <string_view>

namespace engine {
namespace {
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Assembles little-endian values byte by byte, so neither the host's byte order nor the alignment
// of the pointer matters.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
// Reads four bytes, so the caller must have checked that they are there.
bool Is(const uint8_t* p, std::string_view tag) {
  return std::string_view(reinterpret_cast<const char*>(p), 4) == tag;
}

std::unique_ptr<AudioClip> Fail(std::string* error, const std::string& name,
                                const std::string& why) {
  if (error) *error = "WAV " + name + ": " + why;
  return nullptr;
}

struct Format {
  uint16_t tag;
  int channels;
  int rate;
  int blockAlign;
  int bits;
};
}  // namespace

float AudioClip::length() const {
  // Divides in double, because a float cannot hold every sample count above 16777216 exactly.
  // 22050 frames at 44100 give 0.5.
  return frequency_ > 0 ? static_cast<float>(static_cast<double>(samples_) / frequency_) : 0;
}

std::unique_ptr<AudioClip> AudioClip::Create(std::string name, int64_t lengthSamples, int channels,
                                             int frequency) {
  auto clip = std::make_unique<AudioClip>();
  clip->SetName(std::move(name));
  clip->samples_ = lengthSamples > 0 ? lengthSamples : 0;
  clip->channels_ = channels > 0 ? channels : 1;
  clip->frequency_ = frequency > 0 ? frequency : 44100;
  // Two bytes per sample match the default 16-bit PCM format, where zero is silence: 100 stereo
  // frames take 400 bytes.
  clip->data_.assign(static_cast<size_t>(clip->samples_) * clip->channels_ * 2, 0);
  return clip;
}

std::unique_ptr<AudioClip> AudioClip::FromWav(std::span<const uint8_t> bytes, std::string name,
                                              std::string* error) {
  const size_t size = bytes.size();
  const uint8_t* b = bytes.data();
  if (size < 12 || !Is(b, "RIFF") || !Is(b + 8, "WAVE"))
    return Fail(error, name, "not a RIFF/WAVE file");
  // Chunks end where the RIFF header says, or at the end of the bytes when that is sooner.
  const size_t end = std::min<uint64_t>(size, uint64_t{8} + U32(b + 4));
  std::optional<Format> format;
  std::span<const uint8_t> samples;
  bool haveData = false;
  for (size_t at = 12; at + 8 <= end;) {
    const uint8_t* chunk = b + at;
    const uint64_t length = U32(chunk + 4);
    const size_t body = at + 8;
    // The loop condition keeps body at or below end, so this subtraction cannot underflow.
    if (length > end - body)
      return Fail(error, name,
                  "chunk \"" + std::string(reinterpret_cast<const char*>(chunk), 4) +
                      "\" runs past the end of the file");
    if (Is(chunk, "fmt ") && !format) {
      if (length < 16) return Fail(error, name, "the fmt chunk is too short");
      const uint8_t* f = b + body;
      Format fmt{U16(f), U16(f + 2), static_cast<int>(U32(f + 4)), U16(f + 12), U16(f + 14)};
      if (fmt.tag == kFormatExtensible) {
        if (length < 40) return Fail(error, name, "the extensible fmt chunk is too short");
        fmt.tag = U16(f + 24);  // the sub-format's first two bytes name the coding
      }
      // A rate beyond the int range becomes 0, so the rate check after the loop rejects it.
      if (U32(f + 4) > 0x7FFFFFFF) fmt.rate = 0;
      format = fmt;
    } else if (Is(chunk, "data") && !haveData) {
      samples = bytes.subspan(body, static_cast<size_t>(length));
      haveData = true;
    }
    // A chunk of 5 bytes moves on by 6. The step may land one past the end when the last pad byte
    // is absent, and the loop then simply stops.
    at = body + static_cast<size_t>(length) + (length & 1);  // chunks are padded to even sizes
  }
  if (!format) return Fail(error, name, "there is no fmt chunk");
  if (!haveData) return Fail(error, name, "there is no data chunk");
  const Format& f = *format;
  const bool pcm =
      f.tag == kFormatPcm && (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
  const bool flt = f.tag == kFormatFloat && (f.bits == 32 || f.bits == 64);
  if (!pcm && !flt)
    return Fail(error, name,
                "unsupported coding " + std::to_string(f.tag) + " with " + std::to_string(f.bits) +
                    " bits");
  if (f.channels < 1) return Fail(error, name, "no channels");
  if (f.rate < 1) return Fail(error, name, "a sample rate of " + std::to_string(f.rate));
  // 16-bit stereo needs 2 * 16 / 8 = 4 bytes per frame. With at least one channel and 8 bits, the
  // block size that passes is never zero, so the division below is valid.
  if (f.blockAlign != f.channels * f.bits / 8)
    return Fail(error, name, "a block size that does not fit the channels and bits");
  auto clip = std::make_unique<AudioClip>();
  clip->SetName(std::move(name));
  // Rounds down to whole frames: 10 bytes at 4 per frame give 2 frames, and 8 bytes are copied.
  clip->samples_ = static_cast<int64_t>(samples.size() / static_cast<size_t>(f.blockAlign));
  clip->channels_ = f.channels;
  clip->frequency_ = f.rate;
  clip->bitsPerSample_ = f.bits;
  clip->format_ = pcm ? SampleFormat::Pcm : SampleFormat::Float;
  // A trailing partial frame is left out.
  clip->data_.assign(samples.begin(),
                     samples.begin() + clip->samples_ * static_cast<int64_t>(f.blockAlign));
  return clip;
}

std::unique_ptr<AudioClip> AudioClip::LoadWavFile(const std::filesystem::path& file,
                                                  std::string* error) {
  bool opened = false;
  const std::optional<std::string> bytes = ReadFileBytes(file, &opened);
  if (!bytes) {
    if (error)
      *error = "WAV " + file.string() + (opened ? ": cannot be read" : ": cannot be opened");
    return nullptr;
  }
  const auto* data = reinterpret_cast<const uint8_t*>(bytes->data());
  // The clip is named after the file without directory or extension, so "sounds/click.wav" becomes
  // "click". FromWav copies the samples it keeps, so the buffer may go when this returns.
  return FromWav({data, bytes->size()}, file.stem().string(), error);
}

}  // namespace engine
