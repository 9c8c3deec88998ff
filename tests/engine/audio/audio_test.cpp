/*
 * Builds WAV files in memory and checks how AudioClip reads or refuses them, then exercises audio
 * sources on created clips and the mixer's exposed parameters. The helpers nest: Fmt makes a
 * format body, C wraps a body as a chunk through Chunk, and Riff joins the chunks into the bytes
 * given to FromWav. The source tests pass frames of a chosen length, so play positions come out as
 * plain sums.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "tests/support/engine_fixture.h"

namespace {
using namespace engine;
using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
// WAV numbers are little-endian, so the low half goes first: 0x00010002 becomes 02 00 01 00.
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
// claimed lets a broken file state a size other than the body's; UINT32_MAX means the true size.
// The byte that pads an odd body is not counted: a body of 3 bytes states 3 and takes 4.
void Chunk(Bytes& b, const char* id, const Bytes& body, uint32_t claimed = UINT32_MAX) {
  // Room first: g++ 12 at -O2 warns falsely of an overflow when an empty vector takes the id.
  b.reserve(b.size() + 9 + body.size());
  b.insert(b.end(), id, id + 4);
  Put32(b, claimed == UINT32_MAX ? static_cast<uint32_t>(body.size()) : claimed);
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() % 2) b.push_back(0);
}
Bytes Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, int blockAlign = -1) {
  Bytes f;
  // A frame holds one value for each channel: 2 channels of 24 bits make 6 bytes. A blockAlign of
  // 0 or more replaces that and lets a case contradict its own format.
  const uint16_t align = blockAlign < 0 ? channels * bits / 8 : static_cast<uint16_t>(blockAlign);
  Put16(f, tag);
  Put16(f, channels);
  Put32(f, rate);
  Put32(f, rate * align);
  Put16(f, align);
  Put16(f, bits);
  return f;
}
Bytes Riff(const std::vector<Bytes>& chunks) {
  Bytes body{'W', 'A', 'V', 'E'};
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes out{'R', 'I', 'F', 'F'};
  // The size counts WAVE and the chunks but not the 8 bytes of the RIFF id and size: a lone
  // 16-byte fmt chunk gives 4 + 24 = 28.
  Put32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}
Bytes C(const char* id, const Bytes& body, uint32_t claimed = UINT32_MAX) {
  Bytes b;
  Chunk(b, id, body, claimed);
  return b;
}

TEST(AudioClipTest, ReadsWaveFiles) {
  // The extension follows the 16 basic bytes. Its length, 22, counts what comes after that field,
  // so the body must be 16 + 2 + 22 = 40 bytes long; the fields written here reach 26 and zeros
  // fill the rest.
  Bytes extensible = Fmt(0xFFFE, 2, 48000, 16);
  Put16(extensible, 22);
  Put16(extensible, 16);
  Put32(extensible, 3);
  Put16(extensible, 1);  // the sub-format: integer PCM
  extensible.resize(40, 0);
  struct Case {
    const char* what;
    Bytes file;
    int64_t samples;
    int channels, rate, bits;
    float length;
  };
  // samples counts frames, not single values: 3200 bytes of 16-bit mono are 1600, and 1600 / 8000
  // gives 0.2 s. In the 24-bit stereo case 1504 bytes hold 250 frames of 6 bytes and 4 bytes that
  // are dropped.
  const Case cases[] = {
      {"16-bit mono", Riff({C("fmt ", Fmt(1, 1, 8000, 16)), C("data", Bytes(3200))}), 1600, 1, 8000,
       16, 0.2f},
      {"an odd chunk before the data is padded",
       Riff({C("fmt ", Fmt(1, 1, 8000, 8)), C("LIST", Bytes(3)), C("data", Bytes(800))}), 800, 1,
       8000, 8, 0.1f},
      {"24-bit stereo, a partial frame left out",
       Riff({C("fmt ", Fmt(1, 2, 1000, 24)), C("data", Bytes(6 * 250 + 4))}), 250, 2, 1000, 24,
       0.25f},
      {"float", Riff({C("fmt ", Fmt(3, 1, 4000, 32)), C("data", Bytes(4000 * 4))}), 4000, 1, 4000,
       32, 1},
      {"extensible", Riff({C("fmt ", extensible), C("data", Bytes(48000 * 4))}), 48000, 2, 48000,
       16, 1},
  };
  for (const Case& c : cases) {
    std::string error;
    auto clip = AudioClip::FromWav(c.file, "clip", &error);
    ASSERT_TRUE(clip) << c.what << ": " << error;
    EXPECT_EQ(clip->samples(), c.samples) << c.what;
    EXPECT_EQ(clip->channels(), c.channels) << c.what;
    EXPECT_EQ(clip->frequency(), c.rate) << c.what;
    EXPECT_EQ(clip->bitsPerSample(), c.bits) << c.what;
    EXPECT_FLOAT_EQ(clip->length(), c.length) << c.what;
    EXPECT_EQ(clip->data().size(), static_cast<size_t>(c.samples * c.channels * c.bits / 8));
    EXPECT_EQ(clip->name(), "clip");
  }
}

TEST(AudioClipTest, RefusesBrokenFilesWithAReason) {
  const Bytes fmt = Fmt(1, 1, 8000, 16);
  struct Case {
    Bytes file;
    const char* reason;
  };
  const Case cases[] = {
      {Bytes{'R', 'I', 'F', 'F'}, "not a RIFF/WAVE file"},
      {Riff({C("fmt ", fmt)}), "no data chunk"},
      {Riff({C("data", Bytes(4))}), "no fmt chunk"},
      {Riff({C("fmt ", Bytes(14)), C("data", Bytes(4))}), "fmt chunk is too short"},
      {Riff({C("fmt ", fmt), C("data", Bytes(4), 1000)}), "runs past the end"},
      {Riff({C("fmt ", Fmt(2, 1, 8000, 4)), C("data", Bytes(4))}), "unsupported coding 2"},
      {Riff({C("fmt ", Fmt(1, 1, 8000, 12)), C("data", Bytes(4))}), "with 12 bits"},
      {Riff({C("fmt ", Fmt(1, 0, 8000, 16)), C("data", Bytes(4))}), "no channels"},
      {Riff({C("fmt ", Fmt(1, 1, 0, 16)), C("data", Bytes(4))}), "sample rate of 0"},
      {Riff({C("fmt ", Fmt(1, 2, 8000, 16, 2)), C("data", Bytes(4))}), "block size"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(AudioClip::FromWav(c.file, "bad", &error), nullptr) << c.reason;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(error.rfind("WAV bad: ", 0), 0u) << error;
  }
}

class AudioTest : public porrel::testing::EngineTest {};

TEST_F(AudioTest, LoadsAFileAndNamesTheMissingOne) {
  const Bytes file = Riff({C("fmt ", Fmt(1, 1, 8000, 16)), C("data", Bytes(1600))});
  const auto path = dataDir() / "Click.wav";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the clip is loaded.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  auto clip = AudioClip::LoadWavFile(path);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->name(), "Click");
  std::string error;
  EXPECT_EQ(AudioClip::LoadWavFile(dataDir() / "none.wav", &error), nullptr);
  EXPECT_NE(error.find("cannot be opened"), std::string::npos);
}

TEST_F(AudioTest, SourcePlaysForTheClipsLengthInRealTime) {
  auto clip = AudioClip::Create("beep", 4000, 1, 8000);  // 0.5 s
  auto* source = GameObject::Create("s")->AddComponent<AudioSource>();
  source->Play();
  EXPECT_FALSE(source->isPlaying()) << "no clip, no sound";
  source->SetClip(clip.get());
  source->Play();
  Time::SetTimeScale(0);  // real time goes on
  // Three frames of 0.125 s reach 0.375 of the clip's 0.5 s; the fourth reaches the end and stops
  // it.
  Frames(3, 0.125f);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_FLOAT_EQ(source->time(), 0.375f);
  Frames(1, 0.125f);
  EXPECT_FALSE(source->isPlaying());

  source->SetLoop(true);
  source->Play();
  // Ten frames make 1.25 s, which is two passes of 0.5 s and 0.25 s into the third.
  Frames(10, 0.125f);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_FLOAT_EQ(source->time(), 0.25f);
  auto other = AudioClip::Create("other", 8000, 1, 8000);
  source->SetClip(other.get());
  EXPECT_FALSE(source->isPlaying()) << "a new clip stops the sound";
  source->Play();
  source->SetEnabled(false);
  EXPECT_FALSE(source->isPlaying());
  source->Play();
  EXPECT_FALSE(source->isPlaying()) << "a disabled source stays silent";
}

TEST_F(AudioTest, PlayOnAwakeStartsWhenEnabledWithAClip) {
  auto clip = AudioClip::Create("beep", 8000, 1, 8000);
  GameObject* go = GameObject::Create("s");
  // While the object is inactive the source is not enabled, so the clip can be set before the
  // start that play on awake waits for.
  go->SetActive(false);
  auto* source = go->AddComponent<AudioSource>();
  source->SetClip(clip.get());
  go->SetActive(true);
  EXPECT_TRUE(source->isPlaying());
  auto* quiet = GameObject::Create("q")->AddComponent<AudioSource>();
  quiet->SetPlayOnAwake(false);
  quiet->SetClip(clip.get());
  // Switching it off and on repeats the enabling with a clip in place, so only the play-on-awake
  // setting can account for the silence.
  quiet->SetEnabled(false);
  quiet->SetEnabled(true);
  EXPECT_FALSE(quiet->isPlaying());
}

TEST(AudioMixerTest, OnlyExposedParametersAreReached) {
  AudioMixer mixer;
  mixer.ExposeParameter("MusicVolume", -10);
  float value = 0;
  EXPECT_TRUE(mixer.GetFloat("MusicVolume", value));
  EXPECT_EQ(value, -10);
  EXPECT_TRUE(mixer.SetFloat("MusicVolume", 0));
  EXPECT_TRUE(mixer.GetFloat("MusicVolume", value));
  EXPECT_EQ(value, 0);
  EXPECT_FALSE(mixer.SetFloat("Other", 1));
  EXPECT_FALSE(mixer.GetFloat("Other", value));
  EXPECT_EQ(value, 0);
}

TEST(AudioMixerTest, ExposedVolumesInDecibelsGiveTheOutputGain) {
  // Gain is 10^(dB / 20): -20 dB gives 0.1, and two levels of -10 add up to the same. -80 dB must
  // give silence, as the formula's 0.0001 lies outside the tolerance of 1e-6. Pitch does not
  // count: with its -40 the sum would be -60 and the gain 0.001.
  struct Case {
    std::vector<std::pair<std::string, float>> parameters;
    float gain;
  } cases[] = {
      {{}, 1},
      {{{"MasterVolume", 0}}, 1},
      {{{"MasterVolume", -20}}, 0.1f},
      {{{"MasterVolume", -10}, {"SFXVolume", -10}}, 0.1f},  // levels add up
      {{{"MasterVolume", -80}}, 0},
      {{{"MasterVolume", 12}}, 1},  // never louder than full
      {{{"Pitch", -40}, {"Volume", -20}}, 0.1f},
  };
  for (const Case& c : cases) {
    AudioMixer mixer;
    for (const auto& [name, value] : c.parameters) mixer.ExposeParameter(name, value);
    EXPECT_NEAR(mixer.outputGain(), c.gain, 1e-6f)
        << (c.parameters.empty() ? "" : c.parameters[0].first);
  }
}
}  // namespace
