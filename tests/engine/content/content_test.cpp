/*
 * Drives the content system through its public calls and pins down when loads complete, what keeps
 * an asset loaded and what each kind of file becomes. A typical test asks for a load, runs frames
 * with Frames and then checks the handle, while Counter::Notes lists enable and disable calls in
 * order and so shows when a data asset comes and goes. AsksInUpdate asks from inside a frame, and
 * FakeRemote plays a provider whose downloads end when the test calls Deliver. Order matters
 * throughout: a load is not done inside the call that asks for it, and releasing the last claim on
 * an asset unloads it at once.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/content/content.h"
#include "engine/content/resources.h"
#include "engine/content/template.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/tasks/task.h"
#include "tests/engine/content/content_support.h"

namespace porrel::testing {
namespace {
using namespace engine;
using Notes = std::vector<std::string>;

TEST_F(ContentTest, FreshAndHeldLoadsBothCompleteInTheDispatchOfALaterFrame) {
  auto hello = Content::LoadAssetAsync<TextAsset>("Hello");
  std::vector<Phase> phases;
  AsyncOperationHandle<Sprite> star;
  // The callback writes to phases and star by reference, so both are declared outside it and
  // outlive the frame that runs it.
  hello.Completed([&](AsyncOperationHandle<TextAsset>) {
    phases.push_back(Engine::currentPhase());
    star = Content::LoadAssetAsync<Sprite>("Star");  // asked during a dispatch phase
  });
  EXPECT_FALSE(hello.IsDone());
  EXPECT_EQ(hello.Status(), AsyncOperationStatus::None);
  EXPECT_TRUE(phases.empty()) << "a fresh load never completes inside the call";

  Frames(1);
  EXPECT_EQ(phases, std::vector<Phase>{Phase::Dispatch});
  ASSERT_EQ(hello.Status(), AsyncOperationStatus::Succeeded);
  EXPECT_EQ(hello.Result()->text(), "Hello, kitchen!\n");
  EXPECT_EQ(hello.PercentComplete(), 1.0f);
  EXPECT_TRUE(star.IsDone()) << "asked by a completion: done later in the same dispatch";
  // This handle is kept to the end of the test, so that the later load of the same label finds its
  // assets held.
  auto counters = Content::LoadAssetsAsync<Counter>("counters");
  Frames(1);

  // The asset is held, yet the second load completes as a fresh one does: a subscriber added
  // right after the call still hears it.
  phases.clear();
  auto again = Content::LoadAssetAsync<TextAsset>("Hello");
  EXPECT_FALSE(again.IsDone());
  // Another handle already has this asset, but a handle shows a result only once it is done
  // itself.
  EXPECT_EQ(again.Result(), nullptr);
  again.Completed(
      [&](AsyncOperationHandle<TextAsset>) { phases.push_back(Engine::currentPhase()); });
  EXPECT_TRUE(phases.empty());
  Frames(1);
  EXPECT_EQ(phases, std::vector<Phase>{Phase::Dispatch});
  // The same pointer: a second load shares the loaded object and does not read the file into a new
  // one.
  EXPECT_EQ(again.Result(), hello.Result());
  bool calledAtOnce = false;
  again.Completed([&](AsyncOperationHandle<TextAsset>) { calledAtOnce = true; });
  EXPECT_TRUE(calledAtOnce) << "a callback added after the end runs at once";

  // The same for a label whose assets are all held, for a bundle download of held bundles, and
  // through WaitForCompletion, which finishes it now.
  auto label = Content::LoadAssetsAsync<Counter>("counters");
  auto bundles = Content::DownloadDependenciesAsync("Hello");
  EXPECT_FALSE(label.IsDone());
  EXPECT_FALSE(bundles.IsDone());
  auto waited = Content::LoadAssetAsync<TextAsset>("Hello");
  // No frame runs between the request and this line, so the wait itself has to finish the load.
  EXPECT_EQ(waited.WaitForCompletion(), hello.Result());
  Frames(1);
  EXPECT_EQ(label.Result(), counters.Result());
  EXPECT_EQ(bundles.Status(), AsyncOperationStatus::Succeeded);
}

// Asks for a load in its first update and notes when the load completes.
class AsksInUpdate : public Component {
 public:
  void Update() override {
    // Update runs every frame. Without this guard each frame would ask again and replace the
    // handle whose completion the test is watching.
    if (asked) return;
    asked = true;
    load = Content::LoadAssetAsync<TextAsset>("Hello");
    // The callback keeps a bare pointer to the component, so the component has to live until the
    // load completes.
    load.Completed([this](AsyncOperationHandle<TextAsset>) {
      completed = {Time::frameCount(), Engine::currentPhase()};
    });
  }
  bool asked = false;
  AsyncOperationHandle<TextAsset> load;
  // The starting value differs from the expected one in both parts, so a callback that never ran
  // cannot pass for a completion.
  std::pair<int64_t, Phase> completed{0, Phase::Time};
};

TEST_F(ContentTest, ALoadCompletesInTheFirstDispatchAfterTheCallThatAskedForIt) {
  // Asked during the frame's update: the dispatch that follows the frame's tasks.
  auto* asker = GameObject::Create("asker")->AddComponent<AsksInUpdate>();
  std::vector<Phase> seen;
  // The hook runs in the Tasks phase and notes whether the load is done by then: Phase::Tasks
  // stands for "still open", Phase::Dispatch for "done too early". It looks at the handle only
  // after the component has asked.
  const uint64_t tasksDone = Engine::AddPhaseHook(Phase::Tasks, [&] {
    if (asker->asked) seen.push_back(asker->load.IsDone() ? Phase::Dispatch : Phase::Tasks);
  });
  Frames(1);  // starts, and asks in the frame's update
  // Removed before more frames run, as the hook refers to locals of this test and would go on
  // adding notes.
  Engine::RemovePhaseHook(tasksDone);
  EXPECT_EQ(asker->completed, (std::pair<int64_t, Phase>{1, Phase::Dispatch}));
  EXPECT_EQ(seen, std::vector<Phase>{Phase::Tasks}) << "not yet when the tasks have run";

  // A chain of completions, each asking for the next load, goes on in one dispatch up to its
  // bound, then in the frame's second dispatch, then in the next frame: no chain holds a frame
  // for good.
  std::vector<int64_t> frames;
  std::vector<AsyncOperationHandle<TextAsset>> links;  // held until they complete
  // A std::function, because the step has to call itself from inside its own callback. Both
  // lambdas refer to the locals here, which therefore have to outlive the frames below.
  std::function<void()> next = [&] {
    links.push_back(Content::LoadAssetAsync<TextAsset>("Hello"));
    links.back().Completed([&](AsyncOperationHandle<TextAsset>) {
      frames.push_back(Time::frameCount());
      // The completion that brings the count to three times the bound asks for nothing more, which
      // ends the chain.
      if (frames.size() < 3 * Content::kMaxDispatchRounds) next();
    });
  };
  next();
  Frames(1);
  // Each of a frame's two dispatches takes the chain one bound further. Were the bound 10, there
  // would be 20 completions after the first frame and 30 after the second.
  EXPECT_EQ(frames.size(), static_cast<size_t>(2 * Content::kMaxDispatchRounds));
  Frames(1);
  EXPECT_EQ(frames.size(), static_cast<size_t>(3 * Content::kMaxDispatchRounds));
  EXPECT_EQ(frames.front() + 1, frames.back());
}

TEST_F(ContentTest, DataAssetsAreEnabledWhileHeldAndDisabledByTheLastRelease) {
  auto first = Content::LoadAssetAsync<Counter>("Counter A");
  Frames(1);
  ASSERT_EQ(first.Status(), AsyncOperationStatus::Succeeded);
  Counter* a = first.Result();
  EXPECT_EQ(Counter::Notes(), Notes{"enable A"});
  EXPECT_EQ(a->value, 7);
  EXPECT_EQ(a->label, "first");
  EXPECT_EQ(a->mode, Mode::On);
  EXPECT_EQ(a->numbers, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(a->other.RuntimeKey(), "Hello");
  ASSERT_TRUE(a->icon) << "the sprite it names is loaded with it";
  EXPECT_EQ(a->icon->size(), (Vector2{3, 2}));
  // A Ref does not keep its object loaded; it turns false when the object goes. Both are taken now
  // because the plain pointer must not be used after the unload.
  Ref<Counter> asset = a;
  Ref<Sprite> icon = a->icon;

  auto second = Content::LoadAssetAsync<Counter>("Counter A");
  EXPECT_FALSE(second.IsDone()) << "held, yet it completes in a later frame, as a fresh one";
  // The second load has not completed yet, but it already counts as a claim. That is why the asset
  // is not disabled here and enabled again later.
  Content::Release(first);
  EXPECT_FALSE(first.IsValid());
  EXPECT_TRUE(asset) << "one handle still holds it";
  EXPECT_EQ(Counter::Notes(), Notes{"enable A"});

  Content::Release(second);
  // No frame has run since the release: unloading and its disable call happen inside Release.
  EXPECT_EQ(Counter::Notes(), (Notes{"enable A", "disable A"}));
  EXPECT_FALSE(asset) << "the last release unloads";
  EXPECT_FALSE(icon) << "and what it named goes with it";

  auto third = Content::LoadAssetAsync<Counter>("Counter A");
  EXPECT_FALSE(third.IsDone()) << "an unloaded asset is a fresh load again";
  Frames(1);
  EXPECT_EQ(Counter::Notes(), (Notes{"enable A", "disable A", "enable A"}));

  // A load given back before it completes never enables its asset.
  auto dropped = Content::LoadAssetAsync<Counter>("Counter B");
  bool called = false;
  dropped.Completed([&](AsyncOperationHandle<Counter>) { called = true; });
  Content::Release(dropped);
  // Two frames, so that a completion arriving late would be noticed too.
  Frames(2);
  EXPECT_FALSE(called);
  EXPECT_EQ(Counter::Notes().size(), 3u);
}

TEST_F(ContentTest, CopiesOfDataAssetsAreEnabledUntilDestroyed) {
  auto handle = Content::LoadAssetAsync<Counter>("Counter A");
  Counter* copy = ScriptableObject::Instantiate(*handle.WaitForCompletion());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->value, 7);
  // The copy is a new object with the same field values, but the sprite it names is shared and not
  // copied.
  EXPECT_EQ(copy->icon, handle.Result()->icon);
  Ref<Counter> kept = copy;
  Content::Release(handle);
  // The first enable is the loaded asset's, the second is the copy's, which carries the same name.
  // The disable comes from the asset as its only handle is released.
  EXPECT_EQ(Counter::Notes(), (Notes{"enable A", "enable A", "disable A"}));
  EXPECT_TRUE(kept) << "a copy outlives the loaded asset";
  Destroy(copy);
  Frames(1);
  EXPECT_FALSE(kept);
  EXPECT_EQ(Counter::Notes().back(), "disable A");
}

TEST_F(ContentTest, FailedLoadsCompleteLaterWithAMessageAndLogNothing) {
  LogCapture log;
  struct Case {
    // The handle without a result type lets loads of different kinds stand in one table.
    AsyncOperationHandle<> handle;
    std::string message;
  };
  // The cases fail for different causes: an unknown address, a known address of another type, a
  // sprite missing from a known atlas, and keys that match nothing. They are all asked before any
  // frame runs, so one frame has to complete them all.
  std::vector<Case> cases = {
      {Content::LoadAssetAsync<TextAsset>("Nowhere"), "no asset has the address 'Nowhere'"},
      {Content::LoadAssetAsync<Sprite>("Hello"),
       "asset 'Hello' is of type TextAsset, not engine::Sprite"},
      {Content::LoadAssetAsync<Sprite>("Icons[999]"), "atlas 'Icons' has no sprite '999'"},
      {Content::LoadAssetsAsync<Counter>("nobody"), "invalid key 'nobody'"},
      {Content::InstantiateAsync("Nowhere"), "no asset has the address 'Nowhere'"},
      {Content::GetDownloadSizeAsync("Nowhere"), "invalid key 'Nowhere'"},
      {Content::DownloadDependenciesAsync("Nowhere"), "invalid key 'Nowhere'"},
  };
  // Even a failure that could be known at once is not reported inside the call, so a caller has
  // time to add its callback.
  for (auto& c : cases) EXPECT_FALSE(c.handle.IsDone());
  Frames(1);
  for (auto& c : cases) {
    EXPECT_EQ(c.handle.Status(), AsyncOperationStatus::Failed) << c.message;
    ASSERT_TRUE(c.handle.OperationException()) << c.message;
    EXPECT_NE(c.handle.OperationException()->find(c.message), std::string::npos)
        << *c.handle.OperationException();
  }
  EXPECT_EQ(log.Count(LogLevel::Error), 0u) << "a failed load is the caller's to report";
}

TEST_F(ContentTest, ReleasingAnInvalidHandleIsLoggedAndDoesNothing) {
  auto held = Content::LoadAssetAsync<Counter>("Counter A");
  held.WaitForCompletion();
  // A copied handle stands for the same claim. Only another load call, as for the handle named
  // other below, makes a claim of its own.
  auto copy = held;
  LogCapture log;
  // A handle made without a load has no claim to give back. The count of this message runs on
  // through the test, from 1 here to 3 at the end.
  Content::Release(AsyncOperationHandle<>());
  EXPECT_EQ(log.Count("the handle is not valid"), 1u);

  auto other = Content::LoadAssetAsync<Counter>("Counter A");
  Content::Release(other);
  Content::Release(other);  // a second release of the same claim
  EXPECT_EQ(log.Count("the handle is not valid"), 2u);
  EXPECT_TRUE(copy.IsValid()) << "the other claim is untouched";
  // Neither the second load nor its release shows up in the notes, because the asset was held all
  // along by the first claim.
  EXPECT_EQ(Counter::Notes(), Notes{"enable A"});
  Content::Release(held);
  EXPECT_FALSE(copy.IsValid()) << "copies of a handle share its claim";
  Content::Release(copy);
  EXPECT_EQ(log.Count("the handle is not valid"), 3u);
  EXPECT_EQ(Counter::Notes(), (Notes{"enable A", "disable A"}));
}

TEST_F(ContentTest, TemplateInstantiatesWithItsInternalReferencesRemapped) {
  auto made = Content::InstantiateAsync("Pan");
  Frames(1);
  ASSERT_EQ(made.Status(), AsyncOperationStatus::Succeeded) << *made.OperationException();
  GameObject* copy = made.Result();
  auto* holder = copy->GetComponent<Holder>();
  ASSERT_NE(holder, nullptr);
  EXPECT_TRUE(holder->awake);
  // A path with slashes leads to deeper descendants. The lookup finds inactive ones as well: Spark
  // is switched off, as checked below.
  GameObject* fire = copy->transform()->Find("Fire")->gameObject();
  GameObject* spark = copy->transform()->Find("Fire/Spark")->gameObject();

  // Every reference the template holds to one of its own objects must lead to the matching object
  // of the copy, whether it names a game object, a component, a transform or a list element.
  EXPECT_EQ(holder->target.get(), fire);
  EXPECT_EQ(holder->peer.get(), fire->GetComponent<Holder>());
  EXPECT_EQ(holder->child.get(), spark->transform());
  ASSERT_EQ(holder->list.size(), 2u);
  EXPECT_EQ(holder->list[0].get(), copy);
  EXPECT_EQ(holder->list[1].get(), spark);
  // References are remapped upwards too: the child's holder points back at the root of the copy.
  EXPECT_EQ(fire->GetComponent<Holder>()->target.get(), copy);
  EXPECT_EQ(holder->speed, 2.5f);
  EXPECT_EQ(holder->clip.RuntimeKey(), "Beep");
  EXPECT_EQ(fire->tag(), "Effect");
  EXPECT_FALSE(spark->activeSelf());
  EXPECT_EQ(fire->transform()->localScale(), (Vector3{2, 2, 1}));
  ASSERT_NE(copy->rectTransform(), nullptr);
  EXPECT_EQ(copy->rectTransform()->sizeDelta(), (Vector2{120, 80}));
  EXPECT_EQ(copy->rectTransform()->anchorMax(), (Vector2{1, 1}));

  // Assets stay shared; the template itself keeps pointing inside itself.
  auto star = Content::LoadAssetAsync<Sprite>("Star");
  auto tmpl = Content::LoadAssetAsync<GameObject>("Pan");
  Frames(1);
  ASSERT_TRUE(star.IsDone() && tmpl.IsDone()) << "the copy holds its template and its assets";
  EXPECT_EQ(holder->icon.get(), star.Result());
  ASSERT_TRUE(holder->data);
  EXPECT_EQ(holder->data->value, 7);
  // Remapping must change the copy only. If it wrote to the shared template, later copies would
  // point into this one.
  EXPECT_NE(tmpl.Result()->GetComponent<Holder>()->target.get(), fire);
  EXPECT_FALSE(tmpl.Result()->GetComponent<Holder>()->awake) << "templates never wake";
  Content::Release(star);
  // The test gives its own claims back first. If it kept this one, the template would stay loaded
  // and the data asset would not be disabled below.
  Content::Release(tmpl);

  // The copy gives its template back when it goes, and with it the data asset it named.
  EXPECT_TRUE(Content::ReleaseInstance(copy));
  // Still enabled: the copy is destroyed in the course of the next frame, and only then is its
  // template given back.
  EXPECT_EQ(Counter::Notes(), Notes{"enable A"});
  Frames(1);
  EXPECT_EQ(Counter::Notes(), (Notes{"enable A", "disable A"}));

  // An object the content system did not make is destroyed all the same.
  GameObject* plain = GameObject::Create("plain");
  Ref<GameObject> plainRef = plain;
  // False says that the content system did not make the object, not that nothing happened to it.
  EXPECT_FALSE(Content::ReleaseInstance(plain));
  Frames(1);
  EXPECT_FALSE(plainRef);
}

TEST_F(ContentTest, InstantiatingUnderAParentAndReleasingTheHandleDestroysTheCopy) {
  GameObject* parent = GameObject::Create("parent");
  auto first = Content::InstantiateAsync("Pan", parent->transform());
  Frames(1);
  ASSERT_TRUE(first.IsDone());
  EXPECT_EQ(first.Result()->parent(), parent);
  auto second = Content::InstantiateAsync("Pan", parent->transform());
  EXPECT_FALSE(second.IsDone()) << "a held template is copied in the next dispatch, as any is";
  Frames(1);
  // Taken before the release, after which the handle can no longer give its result.
  Ref<GameObject> secondCopy = second.Result();
  ASSERT_TRUE(secondCopy);
  Content::Release(second);
  Frames(1);
  EXPECT_FALSE(secondCopy);
  // Only the second copy is gone. Each copy has its own handle, and the first keeps the template
  // loaded.
  EXPECT_EQ(parent->childCount(), 1u);

  Content::Release(first);
  Frames(1);
  EXPECT_EQ(Counter::Notes(), (Notes{"enable A", "disable A"})) << "the last copy took all back";

  auto orphan = Content::InstantiateAsync("Pan", parent->transform());
  // The parent goes while the request is still open. Its handle has to fail with a reason, as
  // there is nothing left to hang the copy on.
  Destroy(parent);
  Frames(1);
  ASSERT_EQ(orphan.Status(), AsyncOperationStatus::Failed);
  EXPECT_EQ(*orphan.OperationException(), "the parent was destroyed before the copy was made");
  // Two notes come from the copies above and two from this attempt, which enabled the data asset
  // and disabled it again.
  EXPECT_EQ(Counter::Notes().size(), 4u) << "the template was loaded and given back";
}

TEST_F(ContentTest, LabelLoadsTheAssetsOfTheTypeInCatalogOrder) {
  auto counters = Content::LoadAssetsAsync<Counter>("counters");
  // Asking for the base type takes everything under the label, here the two counters and the
  // template. Asking for Counter filters the template out instead of failing on it.
  auto everything = Content::LoadAssetsAsync<Object>("counters");
  Frames(1);
  ASSERT_EQ(counters.Status(), AsyncOperationStatus::Succeeded);
  auto list = counters.Result();
  ASSERT_EQ(list.size(), 2u) << "the template under the label is not a Counter";
  EXPECT_EQ(list[0]->name(), "A");
  EXPECT_EQ(list[1]->name(), "b") << "a data asset without a name takes its file's";
  EXPECT_EQ(everything.Result().size(), 3u);
  Content::Release(everything);
  // Two label loads covered these assets, but each is enabled once, and releasing one of the loads
  // disables nothing.
  EXPECT_EQ(Counter::Notes(), (Notes{"enable A", "enable b"}));
  Content::Release(counters);
  EXPECT_EQ(Counter::Notes(), (Notes{"enable A", "enable b", "disable A", "disable b"}));

  // One that fails fails the whole load, and the others are given back.
  Write("base/data/b.asset.json", R"({"type": "Tests.Counter", "fields": {"value": "two"}})");
  // No handle holds the counters any more, so the next load reads the changed file. Its value is a
  // word where the field takes a number.
  Counter::Notes().clear();
  LogCapture log;
  auto broken = Content::LoadAssetsAsync<Counter>("counters");
  Frames(1);
  ASSERT_EQ(broken.Status(), AsyncOperationStatus::Failed);
  EXPECT_NE(broken.OperationException()->find("data/b.asset.json: at /fields/value"),
            std::string::npos);
  // The list is empty and not partly filled, although the first counter loaded well.
  EXPECT_TRUE(broken.Result().empty());
  EXPECT_EQ(Counter::Notes(), (Notes{"enable A", "disable A"}));
  // Unlike a wrong address or type, a file with broken content is logged, and only once.
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

TEST_F(ContentTest, EachFileKindBecomesItsAsset) {
  // The part in brackets picks one sprite out of the atlas at that address.
  auto sprite = Content::LoadAssetAsync<Sprite>("Icons[102]");
  auto atlas = Content::LoadAssetAsync<Atlas>("Icons");
  auto material = Content::LoadAssetAsync<Material>("Glow");
  auto font = Content::LoadAssetAsync<Font>("Tiny Font");
  auto clip = Content::LoadAssetAsync<AudioClip>("Beep");
  Frames(1);
  ASSERT_TRUE(sprite.Result() && atlas.Result() && material.Result() && font.Result() &&
              clip.Result());
  EXPECT_EQ(sprite.Result()->rect(), (Rect{32, 0, 32, 32}));
  EXPECT_EQ(sprite.Result()->border(), (Vector4{4, 6, 4, 6}));
  // A PNG file begins with one byte that is not a letter, followed by "PNG", so the comparison
  // starts at the second byte. It shows that the texture keeps the file's bytes undecoded.
  EXPECT_EQ(sprite.Result()->texture()->encoded().substr(1, 3), "PNG") << "the file's bytes";
  EXPECT_EQ(sprite.Result()->texture(), atlas.Result()->texture());
  EXPECT_EQ(atlas.Result()->texture()->width(), 64);
  EXPECT_EQ(atlas.Result()->spriteCount(), 2u);
  EXPECT_EQ(sprite.Result()->texturePath(), "bundle 'base' (base): atlases/icons.png");
  EXPECT_EQ(material.Result()->shader(), "Sprites/Default");
  // Colour channels are fractions of 255, so 128 gives about 0.502 and not one half.
  EXPECT_EQ(material.Result()->color(), (Color{1, 128.0f / 255, 0, 128.0f / 255}));
  EXPECT_EQ(material.Result()->mainTexture()->height(), 8);
  EXPECT_EQ(material.Result()->GetFloat("_Glow"), 1.5f);
  EXPECT_EQ(font.Result()->dataSize(), 32u);
  // Half a second at a frequency of 1000 with one channel makes 500 samples.
  EXPECT_EQ(clip.Result()->length(), 0.5f);
  EXPECT_EQ(clip.Result()->channels(), 1);
  EXPECT_EQ(clip.Result()->frequency(), 1000);
  // The sprite holds its atlas: releasing the atlas's own handle leaves it loaded.
  Ref<Atlas> atlasRef = atlas.Result();
  // The atlas has to be released first. In the other order its own handle would still hold it, and
  // the test would not show that the sprite does.
  Content::Release(atlas);
  EXPECT_TRUE(atlasRef);
  Content::Release(sprite);
  EXPECT_FALSE(atlasRef);
}

TEST_F(ContentTest, WaitForCompletionFinishesAFreshLoadAndAwaitingResumesInTheFrame) {
  auto pan = Content::LoadAssetAsync<GameObject>("Pan");
  bool called = false;
  pan.Completed([&](AsyncOperationHandle<GameObject>) { called = true; });
  GameObject* tmpl = pan.WaitForCompletion();
  ASSERT_NE(tmpl, nullptr);
  // The callback ran inside WaitForCompletion, as no frame has passed.
  EXPECT_TRUE(called);
  EXPECT_EQ(Counter::Notes(), Notes{"enable A"}) << "what the template names is loaded with it";

  std::vector<std::string> seen;
  // A coroutine made from a lambda reads its captures from the lambda object, not from its own
  // frame. The lambda is therefore a named local that lives until the frames below have run.
  auto waiter = [&]() -> Task<void> {
    auto hello = Content::LoadAssetAsync<TextAsset>("Hello");
    co_await hello;
    seen.push_back(std::string(ToString(hello.Status())) + " " +
                   std::to_string(Time::frameCount()));
    auto nowhere = Content::LoadAssetAsync<TextAsset>("Nowhere");
    co_await nowhere;
    seen.push_back(std::string(ToString(nowhere.Status())) + " " +
                   std::to_string(Time::frameCount()));
  };
  engine::Run(nullptr, waiter());
  EXPECT_TRUE(seen.empty());
  Frames(3);
  // The first load completes in frame 1. The task resumes in that frame and asks for the second,
  // which completes in frame 2. A failed load resumes the task as well, with the failure in its
  // status.
  EXPECT_EQ(seen, (std::vector<std::string>{"Succeeded 1", "Failed 2"}));
}

// A provider that fetches when the test says so.
class FakeRemote : public ResourceProvider {
 public:
  explicit FakeRemote(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::string_view ProviderId() const override { return "test-remote"; }
  // The answer is a field, so that a test can make the provider claim to give something other than
  // bundles.
  std::type_index GetDefaultType(const CatalogBundle&) const override { return gives; }
  // Only stores the handle and returns, which leaves the load open until Deliver completes it.
  void Provide(ProvideHandle handle) override {
    // Both callbacks look at the progress when they are called, so a test can move it at any time.
    // They keep a pointer to this provider, which must outlive the loads it serves; the size is
    // copied from the handle.
    handle.SetProgressCallback([this] { return progress; });
    handle.SetDownloadStatusCallback([this, size = handle.location().size] {
      return DownloadStatus{size, static_cast<int64_t>(progress * static_cast<float>(size)), false};
    });
    pending.push_back(handle);
  }
  int64_t GetDownloadSize(const CatalogBundle& location) const override {
    // After the first delivery the provider counts as holding the bundle, so nothing is left to
    // download.
    return delivered ? 0 : location.size;
  }
  void Release(const CatalogBundle* location, IAssetBundleResource*) override {
    released.push_back(location->name);
  }
  void WaitForCompletion(const ProvideHandle&) override {
    // With canWait off the load stays open, like a real download that needs running frames.
    if (canWait) Deliver();
  }
  void Deliver() {
    // Owns the opened bundle and lends out a plain pointer, so the bundle lives exactly as long as
    // this resource.
    struct Resource : IAssetBundleResource {
      std::unique_ptr<AssetBundle> bundle;
      AssetBundle* GetAssetBundle() override { return bundle.get(); }
    };
    // The list is emptied before the first handle completes. A completion that led to another
    // Provide would then add to the new list, not to the one being walked.
    for (auto& h : std::exchange(pending, {})) {
      auto resource = std::make_unique<Resource>();
      std::string why;
      resource->bundle = AssetBundle::OpenFolder(folder_, "far", why);
      h.Complete(std::move(resource), true);
    }
    delivered = true;
  }

  float progress = 0;
  bool delivered = false;
  bool canWait = false;
  std::type_index gives = typeid(IAssetBundleResource);
  std::vector<ProvideHandle> pending;
  std::vector<std::string> released;

 private:
  std::filesystem::path folder_;
};

TEST_F(ContentTest, RemoteBundlesAreMeasuredDownloadedAndGivenBackThroughTheirProvider) {
  auto unserved = Content::GetDownloadSizeAsync("far");
  Frames(1);
  EXPECT_NE(unserved.OperationException()->find("no resource provider has the id 'test-remote'"),
            std::string::npos);

  Write("far/far.txt", "from afar");
  auto provider = std::make_unique<FakeRemote>(root() / "far");
  // Taken before the pointer is moved away. Moving a unique_ptr leaves the object where it is, so
  // the reference stays good while the content system keeps the provider.
  FakeRemote& remote = *provider;
  Content::AddResourceProvider(std::move(provider));
  ASSERT_EQ(Content::ResourceProviders().size(), 2u);

  // A provider of something other than bundles is not asked for one.
  remote.gives = typeid(int);
  auto refused = Content::LoadAssetAsync<TextAsset>("Far Text");
  Frames(1);
  EXPECT_NE(refused.OperationException().value_or("").find("'test-remote' provides no bundles"),
            std::string::npos)
      << refused.OperationException().value_or("");
  // The provider was turned down by its type alone, before Provide was called.
  EXPECT_TRUE(remote.pending.empty());
  remote.gives = typeid(IAssetBundleResource);
  // Cleared so that the checks further down see only the releases made from here on.
  remote.released.clear();

  auto size = Content::GetDownloadSizeAsync(std::vector<std::string>{"far", "Hello"});
  EXPECT_FALSE(size.IsDone());
  Frames(1);
  EXPECT_EQ(size.Result(), 1500000) << "the local bundle it depends on costs nothing";

  auto download = Content::DownloadDependenciesAsync("Far Text");
  Frames(1);
  ASSERT_EQ(remote.pending.size(), 1u);
  remote.progress = 0.5f;
  EXPECT_FALSE(download.IsDone());
  // Progress is averaged over the bundles: (1 + 0.5) / 2 = 0.75. The byte counts below come out at
  // one half instead, because the local bundle adds no bytes to either of them.
  EXPECT_FLOAT_EQ(download.PercentComplete(), 0.75f) << "the local bundle is there, far half";
  EXPECT_EQ(download.GetDownloadStatus().TotalBytes, 1500000);
  EXPECT_EQ(download.GetDownloadStatus().DownloadedBytes, 750000);
  remote.Deliver();
  // No frame runs after Deliver: completing the last open bundle completes the download at once.
  ASSERT_EQ(download.Status(), AsyncOperationStatus::Succeeded);
  EXPECT_EQ(download.GetDownloadStatus().DownloadedBytes, 1500000);

  auto text = Content::LoadAssetAsync<TextAsset>("Far Text");
  // One frame is enough and Deliver is not called again, because the download still holds the
  // bundle.
  Frames(1);
  ASSERT_EQ(text.Status(), AsyncOperationStatus::Succeeded);
  EXPECT_EQ(text.Result()->text(), "from afar");
  Content::Release(download);
  EXPECT_TRUE(remote.released.empty()) << "the text still holds its bundle";
  Content::Release(text);
  EXPECT_EQ(remote.released, std::vector<std::string>{"far"});

  // Without frames, a provider that can finish at once is asked to.
  LogCapture log;
  // The bundle went back to its provider above, so this load needs it provided anew.
  auto stuck = Content::LoadAssetAsync<TextAsset>("Far Text");
  stuck.WaitForCompletion();
  EXPECT_FALSE(stuck.IsDone());
  EXPECT_EQ(log.Count("cannot finish without running frames"), 1u);
  remote.canWait = true;
  // The same handle can be waited on again after a wait that could not finish. This time the
  // provider delivers from inside the call.
  EXPECT_EQ(stuck.WaitForCompletion()->text(), "from afar");
}

TEST_F(ContentTest, ScenesLoadFromContentAndSingleModeUnloadsWhatIsNotKept) {
  SceneManager::RegisterScene("Empty", [](Scene&) {});
  GameObject* kept = GameObject::Create("kept");
  DontDestroyOnLoad(kept);
  ASSERT_TRUE(SceneManager::LoadScene("Test Scene"));
  Scene* scene = SceneManager::GetActiveScene();
  auto roots = scene->GetRootGameObjects();
  // The object marked to survive is not among the roots, although it was created before the scene
  // was loaded.
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0]->name(), "Camera");
  EXPECT_EQ(roots[0]->transform()->localPosition(), (Vector3{0, 0, -10}));
  EXPECT_EQ(roots[1]->name(), "Pan Copy");
  // The scene places the copy itself, while the size it does not state comes from the template.
  EXPECT_EQ(roots[1]->rectTransform()->anchoredPosition(), (Vector2{40, 50}));
  EXPECT_EQ(roots[1]->rectTransform()->sizeDelta(), (Vector2{120, 80}))
      << "the rest as the template";
  EXPECT_TRUE(roots[1]->GetComponent<Holder>()->awake);
  EXPECT_EQ(GameObject::Find("Spark"), nullptr) << "inactive";
  EXPECT_EQ(Counter::Notes(), Notes{"enable A"}) << "the scene holds its template's assets";

  // This name was registered in code above; such scenes are loaded through the same call as those
  // from content.
  auto load = Content::LoadSceneAsync("Empty");
  EXPECT_FALSE(load.IsDone());
  Frames(1);
  ASSERT_EQ(load.Status(), AsyncOperationStatus::Succeeded);
  EXPECT_EQ(load.Result().scene->name(), "Empty");
  // The call names no mode, and the default replaces what was there: the old scene's camera is
  // gone, the kept object is not.
  EXPECT_EQ(GameObject::Find("Camera"), nullptr);
  EXPECT_EQ(GameObject::Find("kept"), kept);
  EXPECT_EQ(Counter::Notes(), (Notes{"enable A", "disable A"})) << "gone with the scene";

  auto missing = Content::LoadSceneAsync("No Such Scene");
  Frames(1);
  EXPECT_EQ(missing.Status(), AsyncOperationStatus::Failed);
}

TEST_F(ContentTest, BuiltInResourcesLoadAtOnceFromTheContentFolder) {
  // Returns the asset itself, without a handle or a frame. Nothing in this test gives such assets
  // back, and the notes below show no disable.
  auto* greeting = Resources::Load<TextAsset>("Greeting");
  ASSERT_NE(greeting, nullptr);
  EXPECT_EQ(greeting->text(), "Welcome");
  EXPECT_EQ(Resources::Load<TextAsset>("Greeting"), greeting) << "loaded once";
  auto* panel = Resources::Load<GameObject>("Panel");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->GetComponent<Holder>()->target->name(), "Title");
  EXPECT_NE(panel->GetComponent<Holder>()->icon.get(), nullptr);
  auto* settings = Resources::Load<Counter>("Settings");
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->value, 42);
  EXPECT_EQ(Counter::Notes(), Notes{"enable Settings"});
  // The asset is loaded by now, but under another type. The answer is null and not a wrongly typed
  // pointer.
  EXPECT_EQ(Resources::Load<Sprite>("Greeting"), nullptr);
  EXPECT_EQ(Resources::Load<TextAsset>("Missing"), nullptr);
  LogCapture log;
  // A name with ".." gives null as a missing one does, but it is also logged, since it would lead
  // out of the folder.
  EXPECT_EQ(Resources::Load<TextAsset>("../catalog"), nullptr);
  EXPECT_EQ(log.Count("is refused"), 1u);
}

}  // namespace
}  // namespace porrel::testing
