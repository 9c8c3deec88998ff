#pragma once

// The sound fixture tree (tests/fixtures/sound), with clips written as WAV files, and a
// bundle provider that counts how often each bundle is fetched and given back.

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/content/provider.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "sound/sound_manager.h"
#include "tests/support/engine_fixture.h"

namespace porrel::testing {

// Serves folders like the local provider, counting per bundle name.
class CountingProvider : public engine::LocalBundleProvider {
 public:
  static constexpr std::string_view kId = "counted";
  std::string_view ProviderId() const override { return kId; }
  void Provide(engine::ProvideHandle handle) override;
  void Release(const engine::CatalogBundle* location, engine::IAssetBundleResource*) override;

  std::map<std::string, int> provided, released;
};

// Integers come from a script, kTop standing for the range's largest; once the script is out,
// the range's minimum. Floats are never asked for.
class ScriptedRandom : public engine::RandomGenerator {
 public:
  static constexpr int kTop = -1;
  std::deque<int> ints;
  int draws = 0;
  int Range(int min, int max) override;
  float Range(float min, float) override { return min; }
  float value() override { return 0; }
};

// Every sound event posted while it lives.
struct Heard {
  std::vector<std::string> names;
  engine::Subscription token;
  Heard() {
    token = Tovrin::SoundManager::SoundEventPosted.Add(
        [this](const std::string& n) { names.push_back(n); });
  }
  ~Heard() { Tovrin::SoundManager::SoundEventPosted.Remove(token); }
};

// Mono 8-bit PCM at 1000 Hz, `seconds` long.
void WriteWav(const std::filesystem::path& file, double seconds);

// Runs with the game's time scale at 0: sound keeps real time.
class SoundTest : public EngineTest {
 protected:
  // Clip A lasts 0.5 s, B 1 s, C 0.25 s.
  static constexpr double kClipA = 0.5, kClipB = 1.0, kClipC = 0.25;
  static constexpr float kFrame = 0.125f;  // exact in binary, so real time adds up exactly

  void SetUp() override;
  // Every bundle was given back as often as it was fetched, and no handle was released twice.
  void ExpectAllGivenBack(const engine::LogCapture& log) const;
  const std::filesystem::path& root() const { return root_; }
  CountingProvider& counts() const { return *counts_; }
  std::shared_ptr<ScriptedRandom> ScriptRandom();

 private:
  std::filesystem::path root_;
  CountingProvider* counts_ = nullptr;
};

}  // namespace porrel::testing
