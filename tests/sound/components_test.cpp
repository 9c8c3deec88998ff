// The sound components and the sound flow-graph actions.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio/audio_mixer.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/flow/flow_graph.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "sound/components/post_sound_event_component.h"
#include "sound/components/sound_play_on_event.h"
#include "sound/components/stop_sound_on_event.h"
#include "sound/sound_group.h"
#include "sound/sound_manager.h"
#include "tests/sound/sound_support.h"

namespace porrel::testing {
namespace {

using engine::GameObject;
using Tovrin::PostSoundEventComponent;
using Tovrin::SoundGroup;
using Tovrin::SoundManager;
using Tovrin::SoundPlayOnEvent;
using Tovrin::StopSoundOnEvent;

// A screen without animations: it appears and disappears within a frame.
class PlainScreen : public UIToolKit::UIScreenController {};

// Puts a SoundManager in place for every test, since a post without one reaches nobody.
class SoundComponentsTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    GameObject::Create("Sound")->AddComponent<SoundManager>();
  }
  static SoundGroup* Group(GameObject* object) {
    // A SoundGroup takes the source's play-on-awake flag over as playOnStart when it is added. The
    // flag has to be off before that, or a run would start by itself and be counted.
    object->AddComponent<engine::AudioSource>()->SetPlayOnAwake(false);
    return object->AddComponent<SoundGroup>();
  }
  // Runs started so far, told apart by their run records.
  struct Runs {
    // A run gets its own record, so a changed pointer means one more run. Holding the last record
    // keeps its address from being used again for the next one. Two runs started between two calls
    // would count as one, so Count() has to be called after each post.
    SoundGroup* group;
    std::shared_ptr<SoundGroup::PlayRun> last;
    int count = 0;
    int Count() {
      if (group->doPlayCoroutine && group->doPlayCoroutine != last) {
        last = group->doPlayCoroutine;
        ++count;
      }
      return count;
    }
  };
  // Steps whole frames until real time reaches the given second, and does nothing if it is already
  // there. A frame is 0.125 s, so times such as 5.875 are met exactly and the throttle can be
  // tested on its boundary.
  static void AdvanceTo(double seconds) {
    while (engine::Time::realtimeSinceStartup() < seconds) Frames(1, kFrame);
  }
};

TEST_F(SoundComponentsTest, PlayOnEventTakesItsExactNameAtMostOncePerThrottle) {
  GameObject* object = GameObject::Create("Horn");
  SoundGroup* group = Group(object);
  auto* player = object->AddComponent<SoundPlayOnEvent>();
  player->eventName = "HornSFX";
  player->throttle = 1;
  Runs runs{group, nullptr, 0};

  AdvanceTo(5.0);
  SoundManager::PostEvent("HornSFX", 1);
  EXPECT_EQ(runs.Count(), 1) << "the first post always plays";
  // The post at 5.0 was accepted. At 5.875 only 0.875 s of the 1 s throttle have passed, so the
  // post is dropped; at 6.0 exactly 1 s has passed and it plays. The dropped post does not restart
  // the wait, or 6.0 would be too early as well.
  AdvanceTo(5.875);
  SoundManager::PostEvent("HornSFX", 1);
  EXPECT_EQ(runs.Count(), 1) << "within the throttle";
  SoundManager::PostEvent("hornSFX", 1);
  EXPECT_EQ(runs.Count(), 1) << "names are compared exactly";
  AdvanceTo(6.0);
  SoundManager::PostEvent("HornSFX", 1);
  EXPECT_EQ(runs.Count(), 2) << "the throttle's end is accepted";

  object->SetActive(false);
  // At 8.0 the last accepted post is 2 s old, so the throttle cannot be what holds this one back.
  // The same post at the same time plays once the object is active again.
  AdvanceTo(8.0);
  SoundManager::PostEvent("HornSFX", 1);
  EXPECT_EQ(runs.Count(), 2) << "a disabled player does not listen";
  object->SetActive(true);
  SoundManager::PostEvent("HornSFX", 1);
  EXPECT_EQ(runs.Count(), 3);
}

TEST_F(SoundComponentsTest, PlayOnEventWithoutAGroupIgnoresItsEvent) {
  auto* player = GameObject::Create("Bare")->AddComponent<SoundPlayOnEvent>();
  player->eventName = "HornSFX";
  // The throttle is measured from lastEventPosted. Leaving it unchanged shows that a player
  // without a group does not count the post as accepted.
  const float before = player->lastEventPosted;
  SoundManager::PostEvent("HornSFX", 1);
  EXPECT_EQ(player->lastEventPosted, before);
}

TEST_F(SoundComponentsTest, StopOnEventStopsTheNearestGroupAboveIt) {
  GameObject* top = GameObject::Create("Music");
  SoundGroup* group = Group(top);
  GameObject* middle = GameObject::Create("Middle", top);
  GameObject* low = GameObject::Create("Low", middle);
  auto* stopper = low->AddComponent<StopSoundOnEvent>();
  stopper->EventNames = {"SilenceSFX", "QuietSFX"};
  // The group is looked up while the component is being added, so the object must already sit in
  // its place in the tree. Middle has no group of its own, and the search goes on past it.
  EXPECT_EQ(stopper->soundGroup.get(), group) << "found two levels up";

  auto* lonely = GameObject::Create("Lonely")->AddComponent<StopSoundOnEvent>();
  lonely->EventNames = {"SilenceSFX"};
  EXPECT_EQ(lonely->soundGroup.get(), nullptr);

  group->Play();
  // A copy of the record is kept so that the run's stopped flag can still be read after the group
  // has ended it.
  auto run = group->doPlayCoroutine;
  SoundManager::PostEvent("OtherSFX", 1);
  EXPECT_FALSE(run->stopped);
  SoundManager::PostEvent("QuietSFX", 1);
  EXPECT_TRUE(run->stopped);

  engine::Destroy(top);
  Frames(1, kFrame);
  auto* orphan = GameObject::Create("Orphan")->AddComponent<StopSoundOnEvent>();
  // This group is assigned by hand and then destroyed, so the stopper is left with a dead
  // reference. The last post also reaches Lonely, which never had a group. The check is that the
  // post returns normally.
  orphan->soundGroup = Group(GameObject::Create("Gone"));
  orphan->EventNames = {"SilenceSFX"};
  engine::Destroy(orphan->soundGroup->gameObject());
  Frames(1, kFrame);
  SoundManager::PostEvent("SilenceSFX", 1);  // its group went first: nothing to stop
}

TEST_F(SoundComponentsTest, TheActionsPostAndReachTheMixerAndIgnoreEmptyNames) {
  engine::AudioMixer mixer;
  // The parameter starts at 1, so the 0.5 read later must have been set by the graph.
  mixer.ExposeParameter("Music", 1);
  SoundManager::Current->audioMixer = &mixer;
  Heard heard;
  // The value travels from level (0.5) into the mixer's Music and from there into read. The
  // starting values -1 and 7 make a write visible: read has to change and kept must not. The
  // actions with an empty name must do nothing, so neither a second post nor the 0.9 may show up
  // afterwards.
  const std::string text = R"({"name": "Sounds", "start": "Post",
    "variables": [{"name": "level", "type": "Float", "value": 0.5},
                  {"name": "read", "type": "Float", "value": -1},
                  {"name": "kept", "type": "Float", "value": 7}],
    "states": [
      {"name": "Post", "actions": [
        {"type": "Tovrin.PostSoundEvent", "fields": {"eventName": "BtnSFX"}},
        {"type": "Tovrin.PostSoundEvent", "fields": {"eventName": ""}},
        {"type": "Tovrin.SetSoundParam", "fields": {"paramName": "Music", "value": {"var": "level"}}},
        {"type": "Tovrin.SetSoundParam", "fields": {"paramName": "", "value": 0.9}},
        {"type": "Tovrin.GetSoundParam", "fields": {"paramName": "Music", "value": {"var": "read"}}},
        {"type": "Tovrin.GetSoundParam", "fields": {"paramName": "", "value": {"var": "kept"}}}],
       "transitions": [{"event": "FINISHED", "to": "Done"}]},
      {"name": "Done"}]})";
  auto asset = engine::FlowGraphAsset::FromText(text, "sounds.graph.json");
  ASSERT_NE(asset, nullptr);
  auto* graph = GameObject::Create("Graph")->AddComponent<engine::FlowGraph>();
  graph->SetGraph(asset.get());
  // One frame is enough to run the actions of Post in their order and to follow FINISHED to Done.
  // The order matters, because the read has to come after the write.
  Frames(1, kFrame);
  EXPECT_EQ(graph->Fsm()->ActiveStateName(), "Done");
  EXPECT_EQ(heard.names, (std::vector<std::string>{"BtnSFX"}));
  EXPECT_EQ(SoundManager::GetParameter("Music"), 0.5f);
  EXPECT_EQ(graph->Fsm()->Variables().GetFsmFloat("read")->Value(), 0.5f);
  EXPECT_EQ(graph->Fsm()->Variables().GetFsmFloat("kept")->Value(), 7.0f);
}

TEST_F(SoundComponentsTest, PostOnEventPostsAtItsOneMoment) {
  using Timing = PostSoundEventComponent::Timing;
  struct Case {
    const char* name;
    Timing when;
    bool screen, button;
    size_t posts;  // over a life of start, a click, disabling, enabling, closing and destroying
  };
  // The object is enabled twice, at first activation and again after the pause, and disabled
  // twice, by the pause and by its end. That gives 2 posts for each of those timings, while start
  // and destruction come once. The last two rows wait for a button or a screen that the object
  // does not have, so they post nothing.
  const Case cases[] = {
      {"start", Timing::Mono_Start, false, false, 1},
      {"enable", Timing::Mono_OnEnable, false, false, 2},
      {"disable", Timing::Mono_OnDisable, false, false, 2},
      {"destroy", Timing::Mono_OnDestroy, false, false, 1},
      {"screen closed", Timing::UIScreen_Closed, true, false, 1},
      {"screen appeared", Timing::UIScreen_Appeared, true, false, 1},
      {"screen disappearing", Timing::UIScreen_Disappearing, true, false, 1},
      {"click", Timing::UIButton_Clicked, false, true, 1},
      {"click without a button", Timing::UIButton_Clicked, false, false, 0},
      {"closed without a screen", Timing::UIScreen_Closed, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new listener for each case starts its count at zero.
    Heard heard;
    GameObject* object = GameObject::Create("Poster", nullptr, engine::TransformKind::Rect);
    // The object is put together while inactive, so that the event name and the timing are set
    // before enabling and starting. Otherwise the first enable would pass before the poster was
    // configured.
    object->SetActive(false);
    UIToolKit::UIScreenController* screen = nullptr;
    if (c.screen) {
      object->AddComponent<engine::Canvas>();
      screen = object->AddComponent<PlainScreen>();
    }
    engine::Button* button = c.button ? object->AddComponent<engine::Button>() : nullptr;
    auto* poster = object->AddComponent<PostSoundEventComponent>();
    poster->EventName = "BtnSFX";
    poster->When = c.when;
    // The raw pointer cannot tell whether the object still exists after the screen has closed;
    // this reference can.
    const engine::Ref<GameObject> kept = object;
    object->SetActive(true);
    // Starting and the screen's appearing have to be over before the click and the pause that
    // follow.
    Frames(2, kFrame);
    if (button) button->onClick().Invoke();
    object->SetActive(false);
    object->SetActive(true);
    Frames(1, kFrame);
    if (screen) {
      screen->Close();
      Frames(2, kFrame);
    }
    if (kept.IsAlive()) engine::Destroy(object);  // a closed screen goes by itself
    // Posts caused by the destruction are in by the end of this frame, so the count is read after
    // it.
    Frames(1, kFrame);
    EXPECT_EQ(heard.names.size(), c.posts);
  }
}

}  // namespace
}  // namespace porrel::testing
