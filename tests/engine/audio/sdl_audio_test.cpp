/*
 * Plays a real clip through the SDL_mixer backend and compares what the source reports with the
 * wall clock and with the mixer channel itself. The fixture opens the backend on the dummy driver,
 * hands it to Audio and takes it away again before the engine is torn down. The last test uses no
 * fixture: it opens the backend where no device can be had and reads the process's standard error
 * at the descriptor, since C libraries write there past the program's own log.
 */
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/sdl_audio_backend.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "tests/support/engine_fixture.h"

namespace {
using namespace engine;
using Clock = std::chrono::steady_clock;

// Real playing on SDL's dummy device, which consumes sound in real time without a speaker.
class SdlAudioTest : public porrel::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The variable must be set before Open, because SDL reads it when it starts its audio.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto backend = SdlAudioBackend::Open();
    ASSERT_NE(backend, nullptr);
    Audio::SetBackend(std::move(backend));
    std::string why;
    clip = AudioClip::LoadWavFile(
        porrel::testing::SourceDir() / "tests/fixtures/content/base/audio/beep.wav", &why);
    ASSERT_NE(clip, nullptr) << why;
    source = GameObject::Create("speaker")->AddComponent<AudioSource>();
    source->SetPlayOnAwake(false);
    source->SetClip(clip.get());
  }
  void TearDown() override {
    Audio::SetBackend(nullptr);
    EngineTest::TearDown();
  }
  std::unique_ptr<AudioClip> clip;  // half a second
  AudioSource* source = nullptr;
};

TEST_F(SdlAudioTest, AClipPlaysThenStopsAtItsLength) {
  const auto start = Clock::now();
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  // The device plays in real time, so a busy machine only makes it later: no upper bound but
  // the wait's own.
  ASSERT_TRUE(RunUntil([&] { return !source->isPlaying(); }));
  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_GE(took, 0.45) << "the whole clip sounded";
}

TEST_F(SdlAudioTest, StopAndLoopFollowTheChannel) {
  source->SetLoop(true);
  source->Play();
  const auto start = Clock::now();
  bool playedThrough = true;
  // The condition is also the probe: at each check it notes whether the source plays, and one
  // silent moment leaves playedThrough false. 800 ms runs past the half-second clip.
  RunUntil([&] {
    playedThrough = playedThrough && source->isPlaying();
    return Clock::now() - start > std::chrono::milliseconds(800);
  });
  EXPECT_TRUE(playedThrough) << "a looping clip goes on past its length";
  source->SetLoop(false);
  EXPECT_TRUE(RunUntil([&] { return !source->isPlaying(); })) << "ends with its pass";
  source->Play();
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(SdlAudioTest, TheMixersExposedVolumesApply) {
  AudioMixer mixer;
  mixer.ExposeParameter("MasterVolume", 0);
  Audio::SetOutputMixer(&mixer);
  source->SetVolume(0.5f);
  source->Play();
  Frames(1);
  auto& backend = static_cast<SdlAudioBackend&>(Audio::backend());
  const int channel = backend.channelOf(1);
  // A channel of -1 would make Mix_Volume speak for all channels, so the test ends here if the
  // source has none.
  ASSERT_GE(channel, 0);
  // A volume of -1 only asks. Half the source volume at 0 dB gives 128 / 2 = 64.
  EXPECT_EQ(Mix_Volume(channel, -1), MIX_MAX_VOLUME / 2);
  mixer.SetFloat("MasterVolume", -80);
  Frames(1);
  EXPECT_EQ(Mix_Volume(channel, -1), 0);
}

// What the process writes on its standard error, at the descriptor, while `run` runs.
std::string StandardErrorOf(const std::function<void()>& run) {
  std::fflush(stderr);
  FILE* file = std::tmpfile();
  const int saved = ::dup(2);
  ::dup2(::fileno(file), 2);
  run();
  // What run left in the buffer must reach the file before descriptor 2 points back to the real
  // standard error.
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  std::string written;
  // The copies of the descriptor share one file position, which stands at the end after the
  // writing.
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) written += static_cast<char>(c);
  std::fclose(file);
  return written;
}

TEST(SdlAudioDeviceTest, WithoutASoundDeviceItIsOneWarningAndTheSoundLibrariesSayNothing) {
  struct Case {
    const char* driver;
    const char* alsaConfig;  // none: as it is
  } cases[] = {
      {"alsa", "/nonexistent/asound.conf"},  // the ALSA library finds no device, and says so
      {"no-such-driver", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    if (c.alsaConfig) setenv("ALSA_CONFIG_PATH", c.alsaConfig, 1);
    // A new capture for each case, so the counts start from zero.
    LogCapture log;
    std::unique_ptr<SdlAudioBackend> backend;
    const std::string said = StandardErrorOf([&] { backend = SdlAudioBackend::Open(); });
    unsetenv("ALSA_CONFIG_PATH");
    EXPECT_EQ(backend, nullptr);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_EQ(log.Count(SdlAudioBackend::kNoSoundDevice), 1u);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
  }
}

}  // namespace
