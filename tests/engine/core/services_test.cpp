// Events, the dispatcher, random generators, application facts and singletons.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/dispatcher.h"
#include "engine/core/engine.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/singleton.h"
#include "engine/core/time.h"
#include "tests/support/current_probe.h"
#include "tests/support/engine_fixture.h"

namespace {
using namespace engine;

// Drives the engine's static services through their public calls and reads the effects back from
// locals, counters, files or the log. Posted closures and destroyed objects take effect in a later
// step, so those tests check the state before and after Engine::Tick, Frames or Engine::Reset.
// Much of the state is static and outlives a single call, which is why several checks compare
// against a value read beforehand or reset the engine to see what it restores.
class ServicesTest : public porrel::testing::EngineTest {};

struct Listener {
  // Not owned: the vector must outlive the listener for as long as the event can call On.
  std::vector<int>* seen;
  void On(int v) { seen->push_back(v); }
};

TEST_F(ServicesTest, EventRaisesASnapshotAndRemovesByTokenOrIdentity) {
  Event<int> e;
  std::vector<int> seen;
  Listener l{&seen};
  Subscription self;
  // The closure captures self by reference because Add returns the token only after the closure is
  // built. A copy would hold the still empty Subscription, and Remove would not find this handler.
  self = e.Add([&](int v) {
    seen.push_back(v * 10);
    // The next line still uses the closure's captures after this removal, so a raise has to keep a
    // handler alive until it returns.
    e.Remove(self);                                  // removes itself
    e.Add([&](int w) { seen.push_back(w * 100); });  // runs from the next raise
  });
  e.Add(&l, &Listener::On);
  // The lambda gives 1 * 10 = 10, then the listener gives 1. Had the handler added during this
  // raise run as well, 100 would follow.
  e.Raise(1);
  EXPECT_EQ(seen, (std::vector<int>{10, 1}));
  seen.clear();
  // No token was kept for the listener; the same object and method pair finds it. That leaves one
  // handler for the next raise, giving 2 * 100 = 200.
  e.Remove(&l, &Listener::On);
  e.Raise(2);
  EXPECT_EQ(seen, (std::vector<int>{200}));
}

TEST_F(ServicesTest, PostsFromOtherThreadsRunInTheNextDispatchPhaseInOrder) {
  std::vector<int> ran;
  std::thread worker([&] {
    // Each closure copies i but shares ran. The vector needs no lock, since the worker only queues
    // closures and the test thread runs them after the join.
    for (int i = 0; i < 100; ++i) Dispatcher::Post([&ran, i] { ran.push_back(i); });
  });
  worker.join();
  EXPECT_TRUE(ran.empty());
  Engine::Tick(0.1f);
  ASSERT_EQ(ran.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(ran[i], i);
}

// A producer on another thread posts through its share until a post fills it, by count or by
// bytes; the main thread runs them in order, and once half the share is free (run, or dropped
// by a reset) the producer hears there is room again, on the main thread, once.
TEST_F(ServicesTest, ASharePostsUntilItIsFullAndHasRoomOnceHalfOfItIsFree) {
  struct Case {
    const char* name;
    size_t maxCount, maxBytes, bytesEach;
    int postsToFill;
    bool reset;  // dropped by Engine::Reset instead of run
  };
  // The post that crosses a bound is still accepted. With 300 bytes each against 1000, three posts
  // make 900 and leave room, and the fourth makes 1200 and fills the share. A single 5000-byte
  // post therefore goes in and fills it at once.
  const Case cases[] = {
      {"full by count", 8, 1 << 20, 10, 8, false},
      {"full by bytes", 1000, 1000, 300, 4, false},
      {"one post over the byte bound", 1000, 1000, 5000, 1, false},
      {"dropped by a reset", 8, 1 << 20, 10, 8, true},
  };
  const std::thread::id main = std::this_thread::get_id();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int rooms = 0;
    bool roomOffMainThread = false;
    std::vector<int> ran;
    auto share = std::make_unique<DispatchShare>(c.maxCount, c.maxBytes, [&] {
      ++rooms;
      // Accumulates with |= so that one call on the wrong thread stays recorded whatever later
      // calls do.
      roomOffMainThread |= std::this_thread::get_id() != main;
    });
    int posts = 0;
    std::thread producer([&] {
      bool full = false;
      // The cap of 100 lies above every postsToFill, so a share that never reports full fails the
      // count check instead of looping forever.
      while (!full && posts < 100) {
        const int i = posts++;
        // Post returns true for the post that fills the share, and that post is queued too, so
        // posts counts it. Reading posts on the main thread is sound only after the join.
        full = share->Post([&ran, i] { ran.push_back(i); }, c.bytesEach);
      }
    });
    producer.join();
    EXPECT_EQ(posts, c.postsToFill);
    EXPECT_TRUE(share->full());
    EXPECT_EQ(Dispatcher::pendingCount(), static_cast<size_t>(posts));
    EXPECT_EQ(Dispatcher::pendingBytes(), posts * c.bytesEach);
    EXPECT_EQ(rooms, 0);
    if (c.reset)
      Engine::Reset();
    else
      Frames(1);
    EXPECT_EQ(ran.size(), c.reset ? 0u : static_cast<size_t>(posts));
    for (size_t i = 0; i < ran.size(); ++i) EXPECT_EQ(ran[i], static_cast<int>(i));
    // Eight freed posts still give one call: room is announced on reaching the halfway mark, not
    // for each post, and a reset announces it just as a run does.
    EXPECT_EQ(rooms, 1);
    EXPECT_FALSE(roomOffMainThread);
    EXPECT_FALSE(share->full());
    EXPECT_EQ(Dispatcher::pendingBytes(), 0u);
  }

  // A share that goes while its posts wait: they still run, and nobody is told of room.
  int rooms = 0, ran = 0;
  // With a maximum count of 1, the single post fills the share, so running it would announce room
  // if the share still existed.
  auto share = std::make_unique<DispatchShare>(1, 100, [&] { ++rooms; });
  EXPECT_TRUE(share->Post([&] { ++ran; }, 1));
  share.reset();
  Frames(1);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(rooms, 0);
}

TEST_F(ServicesTest, TimeFollowsTheScaleAndUnscaledClocksDoNot) {
  Time::SetTimeScale(0.5f);
  // Four frames of 0.25 s make 1.0 s unscaled. At scale 0.5 each frame advances 0.125 s, 0.5 s in
  // total.
  Frames(4, 0.25f);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.125f);
  EXPECT_DOUBLE_EQ(Time::time(), 0.5);
  EXPECT_DOUBLE_EQ(Time::unscaledTime(), 1.0);
  EXPECT_DOUBLE_EQ(Time::realtimeSinceStartup(), 1.0);
  EXPECT_EQ(Time::frameCount(), 4);
}

TEST_F(ServicesTest, RandomRangesKeepTheirBoundsAndSeedsRepeat) {
  Random::InitState(42);
  std::vector<int> first;
  for (int i = 0; i < 1000; ++i) {
    // The integer upper bound is exclusive, so 3 to 6 can come out, while the float range below
    // may return its maximum.
    const int v = Random::Range(3, 7);
    ASSERT_GE(v, 3);
    ASSERT_LT(v, 7);
    const float f = Random::Range(-1.0f, 1.0f);
    ASSERT_GE(f, -1.0f);
    ASSERT_LE(f, 1.0f);
    first.push_back(v);
  }
  Random::InitState(42);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(Random::Range(3, 7), first[i]);
    // The result is dropped on purpose: the first loop drew a float after each integer, and the
    // replay must consume the same draws to stay in step.
    Random::Range(-1.0f, 1.0f);
  }
  // An empty or reversed range returns its minimum: (5, 5) and (5, 2) both give 5.
  EXPECT_EQ(Random::Range(5, 5), 5);
  EXPECT_EQ(Random::Range(5, 2), 5);

  // Must precede both constructors, so that a and b start from the same seed and produce equal
  // sequences.
  SystemRandom::SetPlatformSeed(7);
  SystemRandom a, b;
  for (int i = 0; i < 100; ++i) {
    const int n = a.Next(10);
    ASSERT_EQ(n, b.Next(10));
    ASSERT_LT(n, 10);
    const double d = a.NextDouble();
    ASSERT_EQ(d, b.NextDouble());
    ASSERT_LT(d, 1.0);
  }
  // Zero is the one maximum here that the result does not stay below.
  EXPECT_EQ(a.Next(0), 0);
}

TEST_F(ServicesTest, ScriptedGeneratorReplacesTheEngineOne) {
  struct Scripted : RandomGenerator {
    int Range(int min, int) override { return min; }
    float Range(float, float max) override { return max; }
    float value() override { return 0.5f; }
  };
  // Engine::Reset drops this generator, so a scripted one has to be set again after each reset.
  Random::SetGenerator(std::make_shared<Scripted>());
  EXPECT_EQ(Random::Range(4, 9), 4);
  EXPECT_FLOAT_EQ(Random::value(), 0.5f);
  Engine::Reset();
  EXPECT_NE(Random::value(), 0.5f) << "reset puts the engine's generator back";
}

TEST_F(ServicesTest, ConfigurationFileSetsTheFactsAndKeepsTheRest) {
  const auto file = dataDir() / "app.json";
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // LoadConfiguration reads it.
  std::ofstream(file) << R"({"application": {"version": "2.3.4", "platform": "Android",
      "installerName": "com.android.vending", "isDebugBuild": true,
      "supportEmail": "help@example.com"},
      "device": {"model": "Pixel 7"}, "screen": {"width": 720}})";
  // Read before loading because the file has no product name; the later comparison shows that an
  // absent key leaves the fact alone.
  const std::string product = Application::productName();
  ASSERT_TRUE(Application::LoadConfiguration(file));
  EXPECT_EQ(Application::version(), "2.3.4");
  EXPECT_EQ(PlatformName(Application::platform()), "Android");
  EXPECT_EQ(Application::installerName(), "com.android.vending");
  EXPECT_TRUE(Application::isDebugBuild());
  EXPECT_EQ(Application::supportEmail(), "help@example.com");
  EXPECT_EQ(Device::model(), "Pixel 7");
  EXPECT_EQ(Screen::width(), 720);
  EXPECT_EQ(Application::productName(), product);

  std::ofstream(dataDir() / "bad.json") << "{not json";
  EXPECT_FALSE(Application::LoadConfiguration(dataDir() / "bad.json"));
  EXPECT_FALSE(Application::LoadConfiguration(dataDir() / "absent.json"));
}

TEST_F(ServicesTest, DeviceIdentifierIsMadeOnceAndKept) {
  const std::string id = Device::uniqueIdentifier();
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(Device::uniqueIdentifier(), id);
  // Reads the file directly, since two equal calls could also come from a value held only in
  // memory.
  std::ifstream in(dataDir() / "device_id");
  std::string stored;
  std::getline(in, stored);
  EXPECT_EQ(stored, id);
}

class Service : public Component {
 public:
  static inline Ref<Service> Current;
  static void InitializeStatic() { Current.Reset(); }
  // Passing the game object lets a duplicate's whole object be destroyed, not just the component.
  void Awake() override { ClaimCurrent(Current, this, gameObject()); }
  void OnDestroy() override { ReleaseCurrent(Current, this); }
};
// Current is static and would otherwise carry a reference from one engine run into the next.
ENGINE_STATIC_RESET(Service::InitializeStatic);

TEST_F(ServicesTest, ASingletonDuplicateDestroysItsObjectAndCurrentClearsOnDestroy) {
  auto* first = GameObject::Create("first")->AddComponent<Service>();
  // Held through a Ref, which turns false once the object is destroyed; a raw pointer could not be
  // tested after the tick.
  Ref<GameObject> second(GameObject::Create("second"));
  second->AddComponent<Service>();
  EXPECT_EQ(Service::Current.get(), first);
  Engine::Tick(0.1f);
  EXPECT_FALSE(second);
  // Starts non-null, so a final nullptr can only have been written by the probe, which must be
  // attached before Destroy.
  Service* seen = first;
  porrel::testing::CurrentProbe<Service>::Watch(first->gameObject(), &seen);
  Destroy(first->gameObject());
  Engine::Tick(0.1f);
  EXPECT_FALSE(Service::Current);
  EXPECT_EQ(seen, nullptr) << "released in its own OnDestroy, before its memory went";
}

TEST_F(ServicesTest, FocusAndPauseReachComponentsAndListeners) {
  struct Watcher : Component {
    std::vector<std::string> seen;
    void OnApplicationFocus(bool f) override { seen.push_back(f ? "focus" : "blur"); }
    void OnApplicationPause(bool p) override { seen.push_back(p ? "pause" : "resume"); }
  };
  auto* w = GameObject::Create("w")->AddComponent<Watcher>();
  bool paused = false;
  Application::pauseChanged().Add([&](bool p) { paused = p; });
  // No tick follows the two notifications: components and listeners are called before Notify
  // returns.
  Application::NotifyFocus(false);
  Application::NotifyPause(true);
  EXPECT_EQ(w->seen, (std::vector<std::string>{"blur", "pause"}));
  EXPECT_TRUE(paused);
}

}  // namespace

namespace {
using namespace engine;

TEST_F(ServicesTest, AddressesFromOutsideOpenOnlyOnTheWebOrMail) {
  // Schemes match in any letter case, but web addresses need the // part and mailto needs a
  // recipient. Spaces and line breaks cause refusal.
  const struct {
    const char* url;
    bool opens;
  } cases[] = {
      {"https://example.com/help", true},
      {"HTTP://example.com", true},
      {"mailto:support@example.com?subject=Hi", true},
      {"", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"intent://scan#Intent;end", false},
      {"https:example.com", false},
      {"http://exa mple.com", false},
      {"https://example.com/\n", false},
      {"mailto:", false},
      {"//example.com", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    LogCapture log;
    // The list of opened addresses grows across cases, so each case checks the difference, while
    // its own LogCapture counts errors from zero.
    const size_t before = Application::openedUrls().size();
    EXPECT_EQ(Application::OpenExternalURL(c.url), c.opens);
    EXPECT_EQ(Application::openedUrls().size(), before + (c.opens ? 1 : 0));
    EXPECT_EQ(log.Count(LogLevel::Error), c.opens ? 0u : 1u);
  }
}

TEST_F(ServicesTest, AnAddressTheProgramBuiltOpensAsBuilt) {
  // The web-or-mail rule of OpenExternalURL does not apply on this path: the market scheme goes
  // through and is recorded unchanged.
  Application::OpenURL("market://details?id=com.example");
  EXPECT_EQ(Application::openedUrls().back(), "market://details?id=com.example");
}

}  // namespace
