/*
 * These helpers make sound tests repeatable: scripted random integers, silent clips of known
 * length and counts of bundle traffic. SetUp builds a content tree in the test's own data folder,
 * initializes content from it and then installs the counting provider. A test plays sounds, then
 * calls ExpectAllGivenBack to compare the two counts.
 */
#include "tests/sound/sound_support.h"

#include <cstdint>
#include <fstream>
#include <vector>

#include "engine/content/content.h"
#include "engine/core/application.h"
#include "engine/core/time.h"

namespace porrel::testing {

void CountingProvider::Provide(engine::ProvideHandle handle) {
  // The name is read before the handle is moved into the base call, since a moved-from handle must
  // not be asked for its location.
  ++provided[handle.location().name];
  LocalBundleProvider::Provide(std::move(handle));
}

void CountingProvider::Release(const engine::CatalogBundle* location,
                               engine::IAssetBundleResource*) {
  // A null location has no name to count under, so it is ignored.
  if (location) ++released[location->name];
}

int ScriptedRandom::Range(int min, int max) {
  ++draws;
  if (ints.empty()) return min;
  const int v = ints.front();
  ints.pop_front();
  // max is exclusive for integers, so kTop in Range(0, 5) gives 4. Other scripted values are
  // returned without a range check.
  return v == kTop ? max - 1 : v;
}

void WriteWav(const std::filesystem::path& file, double seconds) {
  const uint32_t rate = 1000;
  const auto samples = static_cast<uint32_t>(seconds * rate);
  std::vector<uint8_t> out;
  auto text = [&](const char* s) { out.insert(out.end(), s, s + 4); };
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  text("RIFF");
  // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
  // for the data header make 36. A clip of 0.25 s has 250 samples, giving 286.
  u32(36 + samples);
  text("WAVE");
  text("fmt ");
  u32(16);
  u16(1);     // PCM
  u16(1);     // mono
  u32(rate);  // frames a second
  u32(rate);  // bytes a second
  u16(1);     // block
  u16(8);     // bits
  text("data");
  u32(samples);
  // 8-bit PCM is unsigned, so its midpoint is 128, not 0.
  out.insert(out.end(), samples, 128);  // silence
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

void SoundTest::SetUp() {
  EngineTest::SetUp();
  root_ = dataDir() / "content";
  std::filesystem::copy(SourceDir() / "tests/fixtures/sound", root_,
                        std::filesystem::copy_options::recursive);
  WriteWav(root_ / "clips/a/a.wav", kClipA);
  WriteWav(root_ / "clips/b/b.wav", kClipB);
  WriteWav(root_ / "clips/c/c.wav", kClipC);
  engine::Application::SetContentPath(root_);
  ASSERT_TRUE(engine::Content::Initialize(root_));
  auto provider = std::make_unique<CountingProvider>();
  // The raw pointer is taken before ownership moves to Content; it is valid only while Content
  // keeps the provider.
  counts_ = provider.get();
  engine::Content::AddResourceProvider(std::move(provider));
  engine::Time::SetTimeScale(0);
}

void SoundTest::ExpectAllGivenBack(const engine::LogCapture& log) const {
  for (auto& [bundle, n] : counts_->provided)
    EXPECT_EQ(counts_->released[bundle], n) << "bundle " << bundle;
  EXPECT_EQ(log.Count("the handle is not valid"), 0u);
}

std::shared_ptr<ScriptedRandom> SoundTest::ScriptRandom() {
  auto random = std::make_shared<ScriptedRandom>();
  engine::Random::SetGenerator(random);
  return random;
}

}  // namespace porrel::testing
