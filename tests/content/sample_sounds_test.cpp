// Every sound event the system posts sounds with the sample content.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "engine/content/content.h"
#include "engine/core/game_object.h"
#include "sound/sound_manager.h"
#include "sound/sound_manifest.h"
#include "tests/support/engine_fixture.h"

namespace porrel::testing {
namespace {

using engine::Content;
using engine::GameObject;
using Tovrin::SoundManager;
using Tovrin::SoundManifest;

// Both tests rest on this set: the first holds the sources' string literals against it, the second
// plays each name in it. A name added here therefore also needs a manifest in the sample content
// with the same event name and a clip.
const std::set<std::string> kPosted = {
    "BtnSFX",   "CardSFX",       "Card2SFX", "Match3SFX",        "MatchWinSFX", "MatchLoseSFX",
    "PowerSFX", "OrderReadySFX", "FussySFX", "OrderCompleteSFX", "AngrySFX",    "PleasedSFX"};

TEST(SampleSounds, TheSourcesPostOnlyTheListedEvents) {
  // A name posted in code but missing here would go unheard: the list must keep up.
  const std::regex literal("\"([A-Za-z0-9]+SFX)\"");
  for (const char* folder : {"game", "online", "screens", "actions", "ui_toolkit", "sound"}) {
    const auto root = SourceDir() / folder;
    if (!std::filesystem::exists(root)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
      std::ifstream in(entry.path());
      const std::string text((std::istreambuf_iterator<char>(in)), {});
      // The first group leaves the quotes off, so the literal "BtnSFX" is looked up as BtnSFX. The
      // matches point into text, which must stay alive and unchanged while the iterator runs.
      for (std::sregex_iterator m(text.begin(), text.end(), literal), end; m != end; ++m)
        EXPECT_TRUE(kPosted.count((*m)[1])) << (*m)[1] << " in " << entry.path();
    }
  }
}

class SampleSoundsTest : public EngineTest {};

TEST_F(SampleSoundsTest, EachPostedEventPlaysItsClip) {
  ASSERT_TRUE(Content::Initialize(SourceDir() / "content"));
  GameObject::Create("Sound")->AddComponent<SoundManager>();
  auto manifests = Content::LoadAssetsAsync<SoundManifest>("sounds");
  manifests.WaitForCompletion();
  ASSERT_EQ(manifests.Status(), engine::AsyncOperationStatus::Succeeded);
  for (const std::string& event : kPosted) {
    SCOPED_TRACE(event);
    SoundManifest* found = nullptr;
    // With two manifests for one event the last one wins, since the loop does not stop at a match.
    for (SoundManifest* m : manifests.Result())
      if (m->EventName() == event) found = m;
    ASSERT_NE(found, nullptr);
    SoundManager::PostEvent(event, 1);
    // The frames run between the post and the checks, so the sound system gets its updates before
    // the group and its source are looked at.
    Frames(3);
    ASSERT_FALSE(found->activeGroups.empty());
    Tovrin::SoundGroup* group = found->activeGroups.back().get();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->AudioSource()->isPlaying());
    EXPECT_NE(group->AudioSource()->clip(), nullptr);
  }
}

}  // namespace
}  // namespace porrel::testing
