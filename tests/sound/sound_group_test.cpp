/*
 * Checks how a provider picks the next clip and how a group plays a run: delay, load, playback,
 * fade and end. The provider tests call GetClipRef directly and need no frames. The group tests
 * step the engine by kFrame, so delays and clip lengths become whole numbers of frames: Clip A
 * takes 4, Clip B 8 and Clip C 2. The bundle counters of the fixture show whether each run gave
 * back what it had fetched.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/content/content.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "sound/sound_clip_provider.h"
#include "sound/sound_group.h"
#include "tests/sound/sound_support.h"

namespace porrel::testing {
namespace {

using engine::AssetReference;
using engine::AudioClip;
using engine::AudioSource;
using engine::Content;
using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;
using Tovrin::ESoundClipSelection;
using Tovrin::SoundClipProvider;
using Tovrin::SoundGroup;

SoundClipProvider* MakeProvider(std::vector<std::string> clips,
                                ESoundClipSelection selection = ESoundClipSelection::Sequential) {
  auto* provider = GameObject::Create("Provider")->AddComponent<SoundClipProvider>();
  for (auto& c : clips) provider->clipsRef.emplace_back(c);
  provider->selection = selection;
  return provider;
}

// Turns a missing reference into a plain string, so that a null result fails a comparison and does
// not crash the test.
std::string Key(const AssetReference* ref) { return ref ? ref->RuntimeKey() : "none"; }

class SoundClipProviderTest : public SoundTest {};

TEST_F(SoundClipProviderTest, SequentialWalksTheListAndStartsOverFromAnyIndexOutsideIt) {
  SoundClipProvider* provider = MakeProvider({"Clip A", "Clip B", "Clip C"});
  std::vector<std::string> got;
  // Seven calls make two full rounds of three and the first step of a third.
  for (int i = 0; i < 7; ++i) got.push_back(Key(provider->GetClipRef()));
  EXPECT_EQ(got, (std::vector<std::string>{"Clip A", "Clip B", "Clip C", "Clip A", "Clip B",
                                           "Clip C", "Clip A"}));
  // Index 2 is the last valid one, so its successor 3 is past the end; 3, 9 and -5 are not in the
  // list at all. All four must lead back to index 0.
  for (int outside : {2, 3, 9, -5}) {
    provider->lastSelectedId = outside;
    EXPECT_EQ(Key(provider->GetClipRef()), "Clip A") << "last index " << outside;
    EXPECT_EQ(provider->lastSelectedId, 0);
  }
}

TEST_F(SoundClipProviderTest, WithoutAListTheMainClipAndAnUnknownSelectionGivesNone) {
  SoundClipProvider* provider = MakeProvider({});
  provider->mainClipRef = AssetReference("Clip B");
  // With an empty list the selection does not matter: even Randomize gives the main clip and draws
  // nothing from the list.
  provider->selection = ESoundClipSelection::Randomize;
  EXPECT_EQ(Key(provider->GetClipRef()), "Clip B");
  provider->clipsRef.emplace_back("Clip A");
  // The list is filled and the main clip still set, so the null result shows that an unknown
  // selection falls back to neither.
  provider->selection = static_cast<ESoundClipSelection>(7);
  EXPECT_EQ(provider->GetClipRef(), nullptr);
}

TEST_F(SoundClipProviderTest, RandomDrawsAgainOnARepeatAndGivesUpAfterTenDraws) {
  auto random = ScriptRandom();
  SoundClipProvider* two = MakeProvider({"Clip A", "Clip B"}, ESoundClipSelection::Randomize);
  // The first call takes the first 0, Clip A. The second draws 0 and 0, both repeats of the last
  // index, and then 1, Clip B: four draws in all.
  random->ints = {0, 0, 0, 1};
  EXPECT_EQ(Key(two->GetClipRef()), "Clip A");
  EXPECT_EQ(Key(two->GetClipRef()), "Clip B");
  EXPECT_EQ(random->draws, 4);

  random->draws = 0;
  // With a single clip, each draw after the first pick is a repeat. The script is used up and
  // yields the minimum, 0, so the second call runs to kMaxDraws and then accepts the repeat
  // instead of returning none.
  SoundClipProvider* one = MakeProvider({"Clip C"}, ESoundClipSelection::Randomize);
  EXPECT_EQ(Key(one->GetClipRef()), "Clip C");
  EXPECT_EQ(random->draws, 1) << "the first pick is never a repeat";
  EXPECT_EQ(Key(one->GetClipRef()), "Clip C");
  EXPECT_EQ(random->draws, 1 + SoundClipProvider::kMaxDraws);
  EXPECT_EQ(one->lastSelectedId, 0);
}

TEST_F(SoundClipProviderTest, RandomNeverRepeatsTheLastOfSeveralClips) {
  SoundClipProvider* provider =
      MakeProvider({"Clip A", "Clip B", "Clip C"}, ESoundClipSelection::Randomize);
  // Starts empty, which differs from each key, so the first call passes the check below.
  std::string last;
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string key = Key(provider->GetClipRef());
    EXPECT_NE(key, last) << "call " << i;
    seen.insert(key);
    last = key;
  }
  EXPECT_EQ(seen.size(), 3u);
}

class SoundGroupTest : public SoundTest {
 protected:
  // A group on its own root object, its source at volume 0.8.
  SoundGroup* MakeGroup(std::vector<std::string> clips, bool looping = false,
                        bool destroyAfter = false) {
    GameObject* object = GameObject::Create("Group");
    AudioSource* source = object->AddComponent<AudioSource>();
    // Must come before the group is added: the group takes this flag over as playOnStart when it
    // is added, and the run would then start without a call to Play.
    source->SetPlayOnAwake(false);
    source->SetVolume(0.8f);
    auto* provider = object->AddComponent<SoundClipProvider>();
    for (auto& c : clips) provider->clipsRef.emplace_back(c);
    auto* group = object->AddComponent<SoundGroup>();
    group->Looping = looping;
    group->DestroyAfter = destroyAfter;
    return group;
  }

  // The name of the clip on the source after each of n frames, repeats left out.
  static std::vector<std::string> Heard(SoundGroup* group, int frames) {
    // Only changes are recorded, with "-" for a source without a clip. The list therefore gives
    // the order of the clips but not how long each one stayed.
    std::vector<std::string> heard;
    for (int i = 0; i < frames; ++i) {
      Frames(1, kFrame);
      AudioClip* clip = group->AudioSource()->clip();
      const std::string name = clip ? clip->name() : "-";
      if (heard.empty() || heard.back() != name) heard.push_back(name);
    }
    return heard;
  }
};

TEST_F(SoundGroupTest, NegativeDelayIsZeroAndTheClipLoadsOnceTheDelaysFrameHasPassed) {
  // Holding the clip loaded throughout the test makes the run's own load take a known number of
  // frames.
  auto held = Content::LoadAssetAsync<AudioClip>("Clip A");
  held.WaitForCompletion();
  SoundGroup* group = MakeGroup({"Clip A"});
  group->Delay = -2;
  group->Play();
  EXPECT_EQ(group->Delay, 0.0f);
  EXPECT_FALSE(group->AudioSource()->isPlaying());
  Frames(1, kFrame);  // the delay's one frame; the held clip's load completes in the next
  EXPECT_FALSE(group->AudioSource()->isPlaying());
  Frames(1, kFrame);
  EXPECT_TRUE(group->AudioSource()->isPlaying());
  EXPECT_EQ(group->gameObject()->scene(), engine::SceneManager::persistentScene())
      << "a run that passed its delay keeps its object across scene loads";
}

TEST_F(SoundGroupTest, DelayAndClipLengthAreRealTime) {
  SoundGroup* group = MakeGroup({"Clip A"}, false, true);
  // The fixture keeps the game's time scale at 0, so a delay or clip length counted in game time
  // would never pass.
  group->Delay = 0.5f;
  group->Play();
  Frames(4, kFrame);  // 0.5 s: the delay is over, the load starts
  EXPECT_EQ(group->AudioSource()->clip(), nullptr);
  Frames(1, kFrame);
  ASSERT_TRUE(group->AudioSource()->isPlaying());
  // A Ref can still be asked whether its object is alive after the object has gone; the plain
  // group pointer must not be used by then.
  engine::Ref<GameObject> object = group->gameObject();
  // The clip lasts 0.5 / 0.125 = 4 frames. Three of them stay within it, and the fourth ends the
  // run and releases the object.
  Frames(static_cast<int>(kClipA / kFrame) - 1, kFrame);
  EXPECT_TRUE(object.IsAlive()) << "still within the clip";
  Frames(1, kFrame);
  EXPECT_FALSE(object.IsAlive()) << "released when the run ends";
}

TEST_F(SoundGroupTest, SequentialClipsAcrossRunsAndWithinALoopingRun) {
  SoundGroup* looping = MakeGroup({"Clip A", "Clip B", "Clip C"}, true);
  looping->Play();
  // One frame without a clip comes before each clip, so the 24 frames are 1+4, 1+8, 1+2, 1+4 and
  // 1+1: the last one just reaches the second "b".
  EXPECT_EQ(Heard(looping, 24),
            (std::vector<std::string>{"-", "a", "-", "b", "-", "c", "-", "a", "-", "b"}));
  engine::Destroy(looping->gameObject());

  SoundGroup* once = MakeGroup({"Clip A", "Clip B", "Clip C"});
  std::vector<std::string> firsts;
  for (int run = 0; run < 4; ++run) {
    once->Play();
    // Entry 0 is the "-" of the load and entry 1 the clip. Twelve frames outlast even Clip B with
    // its 1 + 8, so each run is over before the next starts, while the provider keeps its place in
    // the list between runs.
    firsts.push_back(Heard(once, 12).at(1));
  }
  EXPECT_EQ(firsts, (std::vector<std::string>{"a", "b", "c", "a"}));
}

TEST_F(SoundGroupTest, VolumeFollowsTheFadeInOverRealTime) {
  SoundGroup* flat = MakeGroup({"Clip B"});
  flat->Play();
  Frames(3, kFrame);
  EXPECT_FLOAT_EQ(flat->AudioSource()->volume(), 0.8f) << "the default curves keep the volume";

  SoundGroup* rising = MakeGroup({"Clip B"});
  rising->fadeIn = engine::AnimationCurve{{0, 0}, {1, 1}};
  rising->Play();
  Frames(1, kFrame);  // the run starts: time 0
  EXPECT_FLOAT_EQ(rising->AudioSource()->volume(), 0);
  // Four frames are 0.5 s on the curve, which gives 0.5, times the source's 0.8. The fade counts
  // from the start of the run, not from the moment the clip is loaded.
  Frames(4, kFrame);
  EXPECT_FLOAT_EQ(rising->AudioSource()->volume(), 0.4f) << "half way up the curve";
  Frames(8, kFrame);
  EXPECT_FLOAT_EQ(rising->AudioSource()->volume(), 0.8f) << "held after the last key";
}

TEST_F(SoundGroupTest, OverlappingRunsEachHoldAndGiveBackTheirOwnClip) {
  LogCapture log;
  SoundGroup* group = MakeGroup({"Clip A", "Clip B"});
  // The runs share one source and one provider: the first gets Clip A, the second Clip B.
  group->Play();
  group->Play();
  Frames(2, kFrame);  // both loaded; the second run's clip is on the source
  EXPECT_EQ(group->AudioSource()->clip()->name(), "b");
  // Both clips started in the same frame. These 4 frames use up Clip A, and the (1 - 0.5) / 0.125
  // = 4 further down complete the 8 of Clip B.
  Frames(static_cast<int>(kClipA / kFrame), kFrame);
  EXPECT_EQ(counts().released["clip-a"], 1) << "the first run gave back its own clip";
  EXPECT_EQ(counts().released["clip-b"], 0) << "the second run still holds its clip";
  EXPECT_EQ(group->AudioSource()->clip(), nullptr) << "the first run's end took the clip off";
  Frames(static_cast<int>((kClipB - kClipA) / kFrame), kFrame);
  EXPECT_EQ(counts().released["clip-b"], 1);
  ExpectAllGivenBack(log);
}

// Each way a run can end gives its clip back exactly once.
TEST_F(SoundGroupTest, EveryWayOutGivesTheClipBackOnce) {
  // One way to end a run: `act` is applied once `framesBefore` frames have passed since Play. A
  // case with more than one clip loops.
  struct Case {
    const char* name;
    std::vector<std::string> clips;
    float delay;
    // 0: in the delay; 1: waiting for the clip's load (fetched in that frame, the run goes on
    // in the next); 2 on: playing
    int framesBefore;
    std::function<void(SoundGroup*)> act;
    bool fetched;  // the clip's bundle was fetched at all
  };
  auto stop = [](SoundGroup* g) { g->Stop(); };
  auto destroy = [](SoundGroup* g) { engine::Destroy(g->gameObject()); };
  auto destroyGroupOnly = [](SoundGroup* g) { engine::Destroy(g); };
  // A delay of 1 s is 8 frames, so one frame is well inside it. In the loop, 1+2 frames for Clip
  // C, 1+4 for Clip A and one more for the load make 9, and the tenth is the first of Clip B.
  const Case cases[] = {
      {"stop while playing", {"Clip B"}, 0, 2, stop, true},
      {"stop while loading", {"Clip B"}, 0, 1, stop, true},
      {"stop in the delay", {"Clip B"}, 1, 1, stop, false},
      {"object destroyed while playing", {"Clip B"}, 0, 2, destroy, true},
      {"object destroyed while loading", {"Clip B"}, 0, 1, destroy, true},
      {"object destroyed in the delay", {"Clip B"}, 1, 1, destroy, false},
      {"group destroyed while loading", {"Clip B"}, 0, 1, destroyGroupOnly, true},
      {"stop in the third clip of a loop", {"Clip C", "Clip A", "Clip B"}, 0, 10, stop, true},
      {"run to its end", {"Clip C"}, 0, 12, [](SoundGroup*) {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counters outlive a case. Without clearing them, a case stopped in its delay would see
    // the fetches of the cases before it.
    counts().provided.clear();
    counts().released.clear();
    LogCapture log;
    SoundGroup* group = MakeGroup(c.clips, c.clips.size() > 1);
    group->Delay = c.delay;
    group->Play();
    Frames(c.framesBefore, kFrame);
    // Taken before the act, which may destroy the group. The Ref is empty if the whole object
    // went; if only the group was destroyed, the source remains and must be silent.
    engine::Ref<AudioSource> source = group->AudioSource();
    c.act(group);
    // A load still under way when the run was ended gets time to complete here, since its bundle
    // has to be given back too.
    Frames(16, kFrame);
    if (source) {
      EXPECT_FALSE(source->isPlaying());
    }
    EXPECT_EQ(!counts().provided.empty(), c.fetched);
    ExpectAllGivenBack(log);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
  }
}

TEST_F(SoundGroupTest, AFailedClipLoadEndsTheRunWithAWarning) {
  LogCapture log;
  // Looping is on, so the single warning also shows that a failed load ends the run and is not
  // tried again in the next round.
  SoundGroup* group = MakeGroup({"Nowhere"}, true, true);
  engine::Ref<GameObject> object = group->gameObject();
  group->Play();
  Frames(3, kFrame);
  EXPECT_EQ(log.Count("SoundGroup: the clip load failed"), 1u);
  EXPECT_FALSE(object.IsAlive()) << "released, as the group destroys itself after a run";
  ExpectAllGivenBack(log);
}

TEST_F(SoundGroupTest, PlayOnAwakeOfTheSourceBecomesPlayOnStart) {
  GameObject* object = GameObject::Create("Group");
  AudioSource* source = object->AddComponent<AudioSource>();  // plays on awake by default
  source->SetLoop(true);
  object->AddComponent<SoundClipProvider>()->mainClipRef = AssetReference("Clip C");
  auto* group = object->AddComponent<SoundGroup>();
  EXPECT_TRUE(group->playOnStart);
  EXPECT_TRUE(group->Looping);
  EXPECT_FALSE(source->playOnAwake());
  EXPECT_TRUE(source->loop()) << "the source's own loop flag is left alone";
  // Play is never called here: the run comes from playOnStart alone.
  Frames(3, kFrame);
  EXPECT_TRUE(source->isPlaying()) << "started before the first frame";
}

TEST_F(SoundGroupTest, ResetTakesTheSourceFlagsOverWithAnInfoLineEach) {
  GameObject* object = GameObject::Create("Group");
  AudioSource* source = object->AddComponent<AudioSource>();
  source->SetLoop(true);
  auto* provider = object->AddComponent<SoundClipProvider>();
  auto* group = object->AddComponent<SoundGroup>();
  // Adding the group has already taken the flags over, so they are cleared here, and play on awake
  // is switched on again below, to make the work of Reset visible.
  group->playOnStart = false;
  group->Looping = false;
  // A curve with the single key 0 is 0 everywhere, so the 1 read at the end proves that Reset put
  // the default curve back.
  group->fadeOut = engine::AnimationCurve{{0, 0}};
  source->SetPlayOnAwake(true);
  // Capturing starts only now, so that lines logged while the group was added are not counted.
  LogCapture log;
  group->Reset();
  EXPECT_TRUE(group->playOnStart);
  EXPECT_TRUE(group->Looping);
  EXPECT_FALSE(source->playOnAwake());
  // Unlike adding the group, Reset also clears the source's own loop flag.
  EXPECT_FALSE(source->loop());
  EXPECT_EQ(group->soundProvider.get(), provider);
  EXPECT_EQ(log.Count(LogLevel::Info), 2u);
  EXPECT_EQ(group->fadeOut.Evaluate(0.5f), 1.0f);
}

}  // namespace
}  // namespace porrel::testing
