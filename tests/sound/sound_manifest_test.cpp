/*
 * Checks the path of a sound event. SoundManager passes a posted name on by chance, at once or
 * after a delay, and a loaded SoundManifest that listens for the name loads a template and plays a
 * copy of its SoundGroup. The manager tests also cover a missing, a second and a replaced manager.
 * The manifest tests need a current manager and the manifests loaded by their label, which their
 * SetUp provides in that order. The fixture's shared bundle counts show whether templates and
 * clips are given back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/audio/audio_mixer.h"
#include "engine/content/content.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "sound/sound_manager.h"
#include "sound/sound_manifest.h"
#include "tests/sound/sound_support.h"
#include "tests/support/current_probe.h"

namespace porrel::testing {
namespace {

using engine::AsyncOperationHandle;
using engine::Content;
using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;
using engine::Ref;
using Tovrin::SoundGroup;
using Tovrin::SoundManager;
using Tovrin::SoundManifest;

class SoundManagerTest : public SoundTest {
 protected:
  // The new component becomes SoundManager::Current, unless a manager is already there; then it
  // removes itself.
  static SoundManager* MakeManager(const char* name = "Sound") {
    return GameObject::Create(name)->AddComponent<SoundManager>();
  }
};

TEST_F(SoundManagerTest, PostsPassByChanceFromZeroUpToButNotIncludingOne) {
  struct Case {
    const char* name;
    float probability;
    int draw;
    bool heard;
  };
  // The results fit a draw from 0 up to but not including 1 that has to be strictly below the
  // probability. A draw of 0 is not below 0, so probability 0 never passes, but it is below 1e-7.
  // The highest draw lies between 0.9999 and 1, so it fails the one and passes the other.
  const Case cases[] = {
      {"BtnSFX", 1, ScriptedRandom::kTop, true},  // the highest draw still passes a sure post
      {"BtnSFX", 1, 0, true},
      {"BtnSFX", 0, 0, false},
      {"BtnSFX", 0.9999f, ScriptedRandom::kTop, false},
      {"BtnSFX", 1e-7f, 0, true},
      {"", 1, 0, false},
  };
  MakeManager();
  auto random = ScriptRandom();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.probability));
    Heard heard;
    // Exactly one value is scripted. Using it up shows that a draw is made even where the result
    // is certain, as with an empty name.
    random->ints = {c.draw};
    SoundManager::PostEvent(c.name, c.probability);
    EXPECT_EQ(heard.names.size(), c.heard ? 1u : 0u);
    EXPECT_EQ(random->ints.size(), 0u) << "one draw a post";
  }
}

TEST_F(SoundManagerTest, WithoutAManagerNothingIsPostedAndParametersReadZero) {
  Heard heard;
  int settingChanges = 0;
  SoundManager::OnSoundSettingChanged.Add([&] { ++settingChanges; });
  // There is no manager in this test, so these static calls have to return without effect instead
  // of reaching for the current one.
  SoundManager::PostEvent("BtnSFX", 1);
  SoundManager::PostEventDelay("BtnSFX", 0, 1);
  SoundManager::SetParameter("Music", 0.5f);
  EXPECT_EQ(SoundManager::GetParameter("Music"), 0);
  EXPECT_TRUE(heard.names.empty());
  EXPECT_EQ(settingChanges, 1) << "a setting change is announced even without a manager";
}

TEST_F(SoundManagerTest, ParametersReachOnlyTheMixersExposedFloats) {
  engine::AudioMixer mixer;
  mixer.ExposeParameter("Music", 1);
  SoundManager* manager = MakeManager();
  EXPECT_EQ(SoundManager::GetParameter("Music"), 0) << "no mixer yet";
  manager->audioMixer = &mixer;
  SoundManager::SetParameter("Music", 0.25f);
  // This name was never exposed on the mixer, so the value is dropped and reading it gives 0, not
  // 0.75.
  SoundManager::SetParameter("Hidden", 0.75f);
  EXPECT_EQ(SoundManager::GetParameter("Music"), 0.25f);
  EXPECT_EQ(SoundManager::GetParameter("Hidden"), 0);
}

TEST_F(SoundManagerTest, DelayedPostsWaitRealTime) {
  MakeManager();
  Heard heard;
  // A delay of 0 posts within the call itself, so "Now" is heard before any frame. The 0.5 s of
  // "Later" are four frames: after three, 0.375 s, it is still waiting. "Never" fails its chance,
  // not its delay.
  SoundManager::PostEventDelay("Later", 0.5f, 1);
  SoundManager::PostEventDelay("Now", 0, 1);
  SoundManager::PostEventDelay("Never", 0, 0);
  EXPECT_EQ(heard.names, std::vector<std::string>{"Now"});
  Frames(3, kFrame);
  EXPECT_EQ(heard.names.size(), 1u);
  Frames(1, kFrame);
  EXPECT_EQ(heard.names, (std::vector<std::string>{"Now", "Later"}));
}

TEST_F(SoundManagerTest, AHandlersExceptionStopsTheRestAndReachesThePoster) {
  MakeManager();
  int later = 0;
  // Handlers run in the order they were added, inside the call to PostEvent. An exception
  // therefore leaves through the poster and skips the handlers still to come.
  SoundManager::SoundEventPosted.Add([](const std::string&) { throw std::runtime_error("bad"); });
  SoundManager::SoundEventPosted.Add([&](const std::string&) { ++later; });
  EXPECT_THROW(SoundManager::PostEvent("BtnSFX", 1), std::runtime_error);
  EXPECT_EQ(later, 0);
}

TEST_F(SoundManagerTest, ASecondManagerRemovesOnlyItselfAndTheFirstStaysAcrossScenes) {
  SoundManager* first = MakeManager("First");
  GameObject* secondObject = GameObject::Create("Second");
  // The second component goes away while its object stays, so it is held by a reference that can
  // report its end.
  Ref<SoundManager> second = secondObject->AddComponent<SoundManager>();
  Frames(1);
  EXPECT_EQ(SoundManager::Current.get(), first);
  EXPECT_FALSE(second);
  EXPECT_FALSE(secondObject->IsDestroyed());
  EXPECT_EQ(first->gameObject()->scene(), engine::SceneManager::persistentScene());
  // It starts out as the manager, so the null found later must have been written while the object
  // was being destroyed.
  SoundManager* seen = first;
  porrel::testing::CurrentProbe<SoundManager>::Watch(first->gameObject(), &seen);
  engine::Destroy(first->gameObject());
  Frames(1);
  EXPECT_FALSE(SoundManager::Current);
  EXPECT_EQ(seen, nullptr) << "released in its own OnDestroy, before its memory went";
}

TEST_F(SoundManagerTest, ReplacedByACopyOfATemplate) {
  Ref<SoundManager> old = MakeManager();
  SoundManager* made = nullptr;
  // The old manager stops being current at once, but the new one exists only after its template
  // has loaded some frames later. A post made in between would find no manager.
  SoundManager::CreateFromAddressable("Sound Manager", [&](SoundManager* m) { made = m; });
  EXPECT_FALSE(SoundManager::Current);
  Frames(3);
  EXPECT_FALSE(old);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(SoundManager::Current.get(), made);

  // This way returns the new manager directly, without a frame, and it takes the place of the one
  // just made.
  SoundManager* fromResource = SoundManager::CreateFromResource("SoundManager");
  ASSERT_NE(fromResource, nullptr);
  EXPECT_EQ(SoundManager::Current.get(), fromResource);

  LogCapture log;
  bool called = false;
  // Both ways report a failed load with the same text, hence the count of 2. The callback is not
  // called on failure, while the direct call returns null.
  SoundManager::CreateFromAddressable("Nowhere", [&](SoundManager*) { called = true; });
  EXPECT_EQ(SoundManager::CreateFromResource("Nowhere"), nullptr);
  Frames(3);
  EXPECT_FALSE(called);
  EXPECT_EQ(log.Count("Problem loading prefab Nowhere"), 2u);
}

// A manager and the fixture's manifests, loaded by their label.
class SoundManifestTest : public SoundManagerTest {
 protected:
  void SetUp() override {
    SoundManagerTest::SetUp();
    MakeManager();
    LoadManifests();
  }
  void LoadManifests() {
    // The handle is kept because the manifests stay loaded, and so go on listening, until it is
    // released.
    manifests_ = Content::LoadAssetsAsync<SoundManifest>("sounds");
    ASSERT_EQ(manifests_.WaitForCompletion().size(), 3u);
  }
  void ReleaseManifests() { Content::Release(manifests_); }
  SoundManifest* Manifest(const std::string& name) const {
    // An unknown name gives null, and the tests use the result unchecked, so they must ask for
    // names the fixture has. The pointers are good until the manifests are released.
    for (SoundManifest* m : manifests_.Result())
      if (m->name() == name) return m;
    return nullptr;
  }
  // Counts log lines, which only verbose manifests write. It works for Click but would always give
  // 0 for Chime.
  static size_t Triggered(const LogCapture& log, const char* manifest) {
    return log.Count(std::string("SoundManifest ") + manifest + " triggered on event");
  }

 private:
  AsyncOperationHandle<std::vector<SoundManifest*>> manifests_;
};

TEST_F(SoundManifestTest, ManifestsRegisterWhenEnabled) {
  LogCapture log;
  // SetUp loaded the manifests before this log began, so they are released and loaded again to
  // catch their registration lines.
  ReleaseManifests();
  LoadManifests();
  EXPECT_EQ(log.Count("SoundManifest Click registered"), 1u);
  EXPECT_EQ(log.Count("SoundManifest Late registered"), 1u);
  EXPECT_EQ(log.Count("SoundManifest Chime"), 0u) << "only verbose manifests log";
  EXPECT_EQ(Manifest("Click")->name2, "Click");
  EXPECT_EQ(Manifest("Click")->EventName(), "ClickSFX");
}

TEST_F(SoundManifestTest, ThrottleCountsRealTimeAndAcceptsTheBoundary) {
  LogCapture log;
  Frames(80, kFrame);  // real time 10.0
  SoundManager::PostEvent("ClickSFX", 1);
  EXPECT_EQ(Triggered(log, "Click"), 1u);
  // The wait is measured from the accepted post at 10.0. The post at 10.4 is refused and does not
  // move that start, so at 10.5 the full 0.5 s have passed and the next one is accepted.
  engine::Engine::Tick(0.4f);
  SoundManager::PostEvent("ClickSFX", 1);
  EXPECT_EQ(Triggered(log, "Click"), 1u) << "0.4 s after, within the throttle of 0.5 s";
  engine::Engine::Tick(0.1f);
  SoundManager::PostEvent("ClickSFX", 1);
  EXPECT_EQ(Triggered(log, "Click"), 2u) << "0.5 s after";
  SoundManager::PostEvent("clicksfx", 1);
  SoundManager::PostEvent("NobodySFX", 1);
  EXPECT_EQ(Triggered(log, "Click"), 2u) << "names compare exactly";
}

TEST_F(SoundManifestTest, TheFirstPostIsNeverThrottled) {
  SoundManifest* chime = Manifest("Chime");  // throttle 2 s
  // Four frames bring the time to 0.5 s. If the last post counted as made at time 0, just 0.5 of
  // the 2 s would have passed and this one would be refused, so a manifest that has not played yet
  // needs a start value that lets any time through.
  Frames(4, kFrame);
  SoundManager::PostEvent("ChimeSFX", 1);
  EXPECT_EQ(chime->lastEventPosted, 0.5f) << "accepted half a second after start-up";
}

TEST_F(SoundManifestTest, ALiveGroupIsPlayedAgainInsteadOfCopied) {
  LogCapture log;
  SoundManifest* click = Manifest("Click");
  // The two posts below are closer together than Click's throttle of 0.5 s, which would otherwise
  // refuse the second.
  click->throttle = 0;
  SoundManager::PostEvent("ClickSFX", 1);
  EXPECT_TRUE(click->activeGroups.empty()) << "the template is still loading";
  Frames(1, kFrame);
  ASSERT_EQ(click->activeGroups.size(), 1u);
  SoundGroup* group = click->activeGroups[0].get();
  // Holding the first run's record keeps its address in use, so a different pointer later really
  // means a new run.
  const auto firstRun = group->doPlayCoroutine;
  EXPECT_EQ(log.Count("SoundManifest Click succesfully loaded sound prefab One Shot"), 1u);
  engine::Engine::Tick(0.1f);
  SoundManager::PostEvent("ClickSFX", 1);
  ASSERT_EQ(click->activeGroups.size(), 1u);
  EXPECT_EQ(click->activeGroups[0].get(), group);
  EXPECT_NE(group->doPlayCoroutine, firstRun) << "played again";
  EXPECT_EQ(counts().provided["templates"], 1);
}

TEST_F(SoundManifestTest, OverTheLimitEveryOldGroupStopsAndOneNewIsMade) {
  LogCapture log;
  SoundManifest* chime = Manifest("Chime");  // one instance at most
  chime->throttle = 0;
  SoundManager::PostEvent("ChimeSFX", 1);
  Frames(1, kFrame);
  ASSERT_EQ(chime->activeGroups.size(), 1u);
  Ref<SoundGroup> first = chime->activeGroups[0];
  // With a limit of one the manifest would not make a second copy itself, so one is made by hand
  // and added to its list. Two live groups are then over the limit.
  Ref<SoundGroup> second = engine::Instantiate(*first.get());
  chime->activeGroups.push_back(second);

  // The template is already loaded, so stopping the old groups and making the new one both happen
  // inside this call, with no frame in between.
  SoundManager::PostEvent("ChimeSFX", 1);
  ASSERT_EQ(chime->activeGroups.size(), 1u);
  Ref<SoundGroup> made = chime->activeGroups[0];
  EXPECT_NE(made, first);
  EXPECT_NE(made, second);
  EXPECT_TRUE(first->IsDestroyed());
  EXPECT_TRUE(second->IsDestroyed());
  // After 2.5 s the copy is still there: unlike Click's, it does not release itself, so its end
  // has to come from the manifest.
  Frames(20, kFrame);
  EXPECT_TRUE(made.IsAlive());

  ReleaseManifests();
  Frames(1, kFrame);
  EXPECT_FALSE(made) << "a disabled manifest takes its groups with it";
  ExpectAllGivenBack(log);
}

TEST_F(SoundManifestTest, EachCopyHoldsTheTemplateAndTheLastOneGivesItBack) {
  LogCapture log;
  SoundManifest* click = Manifest("Click");  // its group releases itself after the clip
  click->throttle = 0;
  // Each round lasts 1 s, long enough for the clip to end and the copy to destroy itself. The next
  // post must then make a new copy, and it does so from the template the manifest still holds.
  for (int post = 0; post < 3; ++post) {
    SoundManager::PostEvent("ClickSFX", 1);
    Frames(8, kFrame);
    // A group that has ended may stay in the list as a dead reference, so an empty list and a dead
    // entry are both accepted.
    EXPECT_TRUE(click->activeGroups.empty() || !click->activeGroups[0].IsAlive())
        << "the copy went after its clip";
  }
  EXPECT_EQ(counts().provided["templates"], 1) << "the manifest keeps its template loaded";
  ReleaseManifests();
  Frames(1, kFrame);
  ExpectAllGivenBack(log);
}

TEST_F(SoundManifestTest, AFailedTemplateLoadIsReportedOnlyWhenVerboseAndTriedAgain) {
  LogCapture log;
  SoundManifest* late = Manifest("Late");  // its template's bundle is missing at first
  SoundManager::PostEvent("LateSFX", 1);
  Frames(2, kFrame);
  EXPECT_EQ(log.Count("Cannot instantiate sound group Late Shot due to"), 1u);
  // From here on a failure is silent. The error count stays at 1 while the count of loads rises to
  // 2, which tells a quiet retry from no retry.
  late->verbose = false;
  SoundManager::PostEvent("LateSFX", 1);
  Frames(2, kFrame);
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  EXPECT_EQ(counts().provided["late"], 2) << "every post after a failure loads again";

  // Supplies the missing template, so the third post can succeed. The failed loads before it must
  // leave nothing behind that would block this one.
  std::filesystem::create_directories(root() / "late");
  std::filesystem::copy_file(root() / "templates/one_shot.template.json",
                             root() / "late/late_shot.template.json");
  SoundManager::PostEvent("LateSFX", 1);
  Frames(2, kFrame);
  ASSERT_EQ(late->activeGroups.size(), 1u);
  EXPECT_TRUE(late->activeGroups[0].IsAlive());
  ReleaseManifests();
  Frames(1, kFrame);
  ExpectAllGivenBack(log);
}

TEST_F(SoundManifestTest, ALoadThatCompletesAfterTheManifestWentDoesNothing) {
  LogCapture log;
  // The post starts the load, and the manifest is released before any frame has run, so the load
  // finishes with nobody to use it. No copy may appear, and the template still has to be given
  // back.
  SoundManager::PostEvent("ClickSFX", 1);
  ReleaseManifests();
  Frames(3, kFrame);
  EXPECT_EQ(GameObject::Find("One Shot"), nullptr);
  SoundManager::PostEvent("ClickSFX", 1);
  Frames(3, kFrame);
  EXPECT_EQ(GameObject::Find("One Shot"), nullptr) << "an unloaded manifest no longer listens";
  ExpectAllGivenBack(log);
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

}  // namespace
}  // namespace porrel::testing
