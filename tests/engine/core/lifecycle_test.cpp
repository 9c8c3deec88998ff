/*
 * Pins down when the engine calls component hooks and what happens to objects, references and
 * memory as they come and go. Components defined here write their hook calls into one shared list;
 * a test acts on objects, usually runs Engine::Tick, and then compares the list with the exact
 * sequence expected. The list is emptied as it is read, so each comparison covers only what
 * happened since the last one. The rule behind most tests is that waking, enabling and disabling
 * happen at once, starting and updating happen in a frame, and destruction waits for the frame's
 * destroy phase.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/dispatcher.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "tests/support/engine_fixture.h"

namespace {
using namespace engine;
using Calls = std::vector<std::string>;

// The list that the hooks and the tests share. It is a function-local static, so it exists from
// its first use on and outlives each test.
Calls& calls() {
  static Calls c;
  return c;
}

// Records every hook as "<object>.<hook>".
class Recorder : public Component {
 public:
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

 private:
  // The name is looked up at the moment of the call. A copy made by Instantiate therefore logs
  // under the name it took from its original, and the object must still be reachable during
  // OnDestroy.
  void Note(const char* hook) { calls().push_back(gameObject()->name() + "." + hook); }
};
ENGINE_REGISTER_COMPONENT(Recorder, "Tests.Recorder");

class LifecycleTest : public porrel::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The list survives from test to test, so entries left by an earlier test, or made during the
    // base set-up, are dropped here.
    calls().clear();
  }
  // Hands over the calls so far and leaves an empty list in one step. Tests also call it just to
  // discard the set-up noise.
  static Calls Take() { return std::exchange(calls(), {}); }
};

// One component is followed through its whole life. Awake and OnEnable run inside AddComponent,
// before any frame, while Start waits for the first Tick.
TEST_F(LifecycleTest, HookOrderThroughAddActivateDeactivateDestroy) {
  GameObject* go = GameObject::Create("a");
  go->AddComponent<Recorder>();
  EXPECT_EQ(Take(), (Calls{"a.Awake", "a.OnEnable"}));
  Engine::Tick(0.1f);
  EXPECT_EQ(Take(), (Calls{"a.Start", "a.Update", "a.LateUpdate"}));
  // Deactivation reaches the component inside the call, so no Tick is needed before the check.
  go->SetActive(false);
  EXPECT_EQ(Take(), (Calls{"a.OnDisable"}));
  Engine::Tick(0.1f);
  EXPECT_EQ(Take(), Calls{});
  // Switching back on repeats OnEnable but not Awake, which belongs to the first activation alone.
  go->SetActive(true);
  EXPECT_EQ(Take(), (Calls{"a.OnEnable"}));
  // Destroy only marks the object here; its hooks come with the next Tick.
  Destroy(go);
  EXPECT_EQ(Take(), Calls{}) << "destruction waits for the destroy phase";
  Engine::Tick(0.1f);
  EXPECT_EQ(Take(), (Calls{"a.OnDisable", "a.OnDestroy"}))
      << "an object destroyed in this frame gets no frame steps of its own";
}

TEST_F(LifecycleTest, InactiveObjectWakesAtFirstActivation) {
  GameObject* parent = GameObject::Create("p");
  GameObject* child = GameObject::Create("c", parent);
  // The child stays active in itself, but an inactive parent is enough to keep it asleep. This has
  // to come before AddComponent, which would otherwise wake the component at once.
  parent->SetActive(false);
  child->AddComponent<Recorder>();
  Engine::Tick(0.1f);
  EXPECT_EQ(Take(), Calls{});
  // Activating the parent wakes the child inside this call; Start still waits for the next frame.
  parent->SetActive(true);
  EXPECT_EQ(Take(), (Calls{"c.Awake", "c.OnEnable"}));
  Engine::Tick(0.1f);
  EXPECT_EQ(Take(), (Calls{"c.Start", "c.Update", "c.LateUpdate"}));
}

TEST_F(LifecycleTest, DisabledComponentGetsNoFrameSteps) {
  auto* r = GameObject::Create("a")->AddComponent<Recorder>();
  r->SetEnabled(false);
  // Discards Awake, OnEnable and OnDisable, which ran while the component was added and then
  // disabled.
  Take();
  Engine::Tick(0.1f);
  EXPECT_EQ(Take(), Calls{}) << "Start waits until the component is enabled";
  // OnEnable is logged by this call and the rest by the Tick below; they appear in one list
  // because nothing is taken in between.
  r->SetEnabled(true);
  Engine::Tick(0.1f);
  EXPECT_EQ(Take(), (Calls{"a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}));
}

// Adds a component in the middle of the update phase, once; `spawned` stops it from adding another
// in later frames.
class Spawner : public Component {
 public:
  void Update() override {
    if (!spawned) GameObject::Create("late")->AddComponent<Recorder>();
    spawned = true;
  }
  bool spawned = false;
};

// The newcomer wakes at once, but it gets neither Start nor Update nor even the LateUpdate of the
// frame it was made in, so no component sees half a frame.
TEST_F(LifecycleTest, ComponentAddedDuringAFrameStartsInTheNext) {
  GameObject::Create("s")->AddComponent<Spawner>();
  Engine::Tick(0.1f);
  EXPECT_EQ(Take(), (Calls{"late.Awake", "late.OnEnable"}));
  Engine::Tick(0.1f);
  EXPECT_EQ(Take(), (Calls{"late.Start", "late.Update", "late.LateUpdate"}));
}

// Makes another of its kind in its start step, up to `left` more.
class Chain : public Component {
 public:
  // `left` is set only after AddComponent returns, which works because Start never runs inside
  // AddComponent. With `left` = 2 the chain has three links, the last of them with 0.
  void Start() override {
    ++started();
    if (left > 0) GameObject::Create("link")->AddComponent<Chain>()->left = left - 1;
  }
  int left = 0;
  static int& started() {
    static int n = 0;
    return n;
  }
};

TEST_F(LifecycleTest, WhatTheDispatchMakesStartsInThatFrameBeforeItsFirstUpdate) {
  // Made by work handed to the frame's dispatch (a load's completion makes a screen so): set up
  // before the frame's update and drawing, not a frame later.
  Dispatcher::Post([] { GameObject::Create("made")->AddComponent<Recorder>(); });
  Engine::Tick(0.1f);
  EXPECT_EQ(Take(),
            (Calls{"made.Awake", "made.OnEnable", "made.Start", "made.Update", "made.LateUpdate"}));

  // What those starts make starts too, to a bound; the rest in the next frame's start phase.
  Chain::started() = 0;
  // With a bound of N this chain could reach N + 3 links, so it does not run out before either
  // count below is checked. Each round starts one link, whose Start makes the next.
  Dispatcher::Post([] {
    GameObject::Create("link")->AddComponent<Chain>()->left = World::kMaxArrivalStartRounds + 2;
  });
  Engine::Tick(0.1f);
  EXPECT_EQ(Chain::started(), World::kMaxArrivalStartRounds);
  // This frame starts the one link left waiting. The link it makes in turn belongs to a later
  // frame, because the repeated rounds are for what the dispatch makes.
  Engine::Tick(0.1f);
  EXPECT_EQ(Chain::started(), World::kMaxArrivalStartRounds + 1)
      << "one more a frame once the bound was reached";
}

// The component is gone before its first frame, so Start and the updates are skipped, yet
// OnDisable and OnDestroy still run to match the Awake and OnEnable it already had.
TEST_F(LifecycleTest, StartNeverRunsForAComponentDestroyedFirst) {
  GameObject* go = GameObject::Create("a");
  go->AddComponent<Recorder>();
  Destroy(go);
  Engine::Tick(0.1f);
  EXPECT_EQ(Take(), (Calls{"a.Awake", "a.OnEnable", "a.OnDisable", "a.OnDestroy"}));
}

// Between Destroy and the destroy phase a Ref converts to true while `IsAlive()` is false. Code
// that must not touch a dying object has to ask IsAlive.
TEST_F(LifecycleTest, RefEmptiesOnlyAfterTheDestroyPhase) {
  GameObject* go = GameObject::Create("a");
  Ref<GameObject> ref(go);
  Ref<Recorder> comp(go->AddComponent<Recorder>());
  Destroy(go);
  EXPECT_TRUE(ref);
  EXPECT_TRUE(ref->IsDestroyed());
  EXPECT_TRUE(comp->IsDestroyed()) << "a component goes with its object";
  EXPECT_FALSE(ref.IsAlive());
  Destroy(go);  // a second Destroy does nothing
  Engine::Tick(0.1f);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(comp);
  // Going through an emptied Ref throws instead of dereferencing a null pointer.
  EXPECT_THROW(ref->name(), MissingReferenceError);
}

// Refs share one record with their target: copies, moves, resets and reassignments each
// leave every other Ref as it was, and all of them read empty once the target is gone.
TEST_F(LifecycleTest, EveryCopyOfARefEmptiesWithItsTarget) {
  GameObject* go = GameObject::Create("a");
  auto* recorder = go->AddComponent<Recorder>();
  Ref<Recorder> first(recorder);
  Ref<Recorder> copy = first;
  // A Ref to a base type made from one to a derived type must follow the same target and empty
  // along with the others.
  Ref<Component> widened = copy;
  Ref<Recorder> moved = std::move(copy);
  // Starts out on another object, so the assignment below has to let go of one target and take up
  // another.
  Ref<Recorder> reassigned(GameObject::Create("b")->AddComponent<Recorder>());
  reassigned = moved;
  Ref<Recorder> reset = first;
  reset.Reset();
  EXPECT_FALSE(reset);
  EXPECT_FALSE(copy) << "moved from";
  for (const Ref<Recorder>* r : {&first, &moved, &reassigned}) EXPECT_EQ(r->get(), recorder);
  EXPECT_EQ(widened.get(), recorder);
  // Read while the recorder still exists, because the pointer is of no use after the Tick.
  const int64_t id = recorder->GetInstanceID();
  Destroy(go);
  Engine::Tick(0.1f);
  for (const Ref<Recorder>* r : {&first, &moved, &reassigned}) EXPECT_FALSE(*r);
  EXPECT_FALSE(widened);
  // Ids are not reused even if the memory is, so an id kept from a gone object cannot come to mean
  // a newer one.
  EXPECT_GT(GameObject::Create("c")->GetInstanceID(), id) << "ids keep rising";

  // An object that is neither a game object nor a component keeps a name of its own.
  Object plain;
  EXPECT_EQ(plain.name(), "");
  plain.SetName("an asset");
  EXPECT_EQ(plain.name(), "an asset");
  plain.SetName("renamed");
  EXPECT_EQ(Ref<Object>(&plain)->name(), "renamed");
}

// The frame takes stretches of components of one type together; the calls still come in the
// order the components joined their objects, whatever their types.
namespace order {
// Has both frame hooks, unlike Pong, so the late phase lists only Pings.
class Ping : public Component {
 public:
  void Update() override { calls().push_back(gameObject()->name() + ".Ping"); }
  void LateUpdate() override { calls().push_back(gameObject()->name() + ".LatePing"); }
};
class Pong : public Component {
 public:
  void Update() override { calls().push_back(gameObject()->name() + ".Pong"); }
};
// Inherits the hooks and so logs as ".Ping". It checks that a type is grouped by what it is, while
// its calls still fall in the joining order.
class PingAgain : public Ping {};  // Ping's hooks, made as a type of its own
class Newcomer : public Component {
 public:
  void Update() override { calls().push_back("new.Newcomer"); }
};
// Makes the first component of a type the frame has not seen yet.
class TypeMaker : public Component {
 public:
  void Update() override {
    calls().push_back(gameObject()->name() + ".TypeMaker");
    // Made once, during an update, while the engine is going through its components. That is the
    // moment when adding a new type could disturb the pass.
    if (!spawned) spawned = GameObject::Create("new")->AddComponent<Newcomer>();
  }
  Newcomer* spawned = nullptr;
};
}  // namespace order

// Types and objects are mixed on purpose: `a` gets its Pong after `b` has its first components.
// Sorting by type or by object would both give a wrong sequence.
TEST_F(LifecycleTest, FrameHooksRunInJoiningOrderAcrossTypes) {
  using namespace order;
  GameObject* a = GameObject::Create("a");
  a->AddComponent<Ping>();
  a->AddComponent<Ping>();
  GameObject* b = GameObject::Create("b");
  b->AddComponent<Pong>();
  b->AddComponent<PingAgain>();
  // Sits between other components so that, once disabled, it leaves a gap in the middle of the
  // order.
  Component* off = b->AddComponent<Ping>();
  a->AddComponent<Pong>();
  GameObject* gone = GameObject::Create("gone");
  gone->AddComponent<Ping>();
  b->AddComponent<TypeMaker>();
  b->AddComponent<Ping>();
  Engine::Tick(0.1f);  // starts them; the maker makes a type the frame has not seen yet
  const Calls first = Take();
  EXPECT_EQ(std::count(first.begin(), first.end(), "b.TypeMaker"), 1);
  EXPECT_EQ(std::count(first.begin(), first.end(), "new.Newcomer"), 0) << "starts a frame on";
  off->SetEnabled(false);
  Destroy(gone);
  // Of the nine components added above, `off` and `gone` now drop out. The first "b.Ping" is the
  // PingAgain and the second the last Ping added; the newcomer, which joined last, updates last.
  // Updates all come before the late updates.
  Engine::Tick(0.1f);
  EXPECT_EQ(Take(),
            (Calls{"a.Ping", "a.Ping", "b.Pong", "b.Ping", "a.Pong", "b.TypeMaker", "b.Ping",
                   "new.Newcomer", "a.LatePing", "a.LatePing", "b.LatePing", "b.LatePing"}));
}

// The pool serves each size from slabs of its own; a type that needs 16-byte alignment gets
// it whatever was made before it.
TEST_F(LifecycleTest, PooledComponentsAreAlignedForTheirType) {
  // Three extra bytes give this type an awkward size. Made before each Wide, it would push the
  // next address off its boundary if the two were packed together.
  struct Odd : Component {
    char bytes[3];
  };
  struct Wide : Component {
    alignas(16) double pair[2];
  };
  GameObject* go = GameObject::Create("a");
  for (int i = 0; i < 50; ++i) {
    go->AddComponent<Odd>();
    // `alignof(Wide)` is at least 16, so the remainder must be 0 in each of the 50 rounds, not
    // just for the first block handed out.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(go->AddComponent<Wide>()) % alignof(Wide), 0u) << i;
  }
}

// Game objects, components and their records come back from the pools once destroyed; a Ref
// to what was there before still reads empty, and the newcomers are objects of their own.
TEST_F(LifecycleTest, ReusedMemoryLeavesOldRefsEmpty) {
  constexpr int kCount = 40;
  std::vector<Ref<Object>> old;
  int64_t newestOldId = 0;
  for (int i = 0; i < kCount; ++i) {
    GameObject* go = GameObject::Create("old");
    // Three Refs are stored per round, to the object, its transform and its recorder, so the
    // object of round i is at index 3 * i.
    old.emplace_back(go);
    old.emplace_back(go->transform());
    old.emplace_back(go->AddComponent<Recorder>());
    // The recorder is made last in its round, so after the loop this is the highest id among the
    // old things.
    newestOldId = old.back()->GetInstanceID();
  }
  for (int i = 0; i < kCount; ++i) Destroy(old[3 * i].get());
  Engine::Tick(0.1f);
  std::vector<Ref<Recorder>> made;
  for (int i = 0; i < kCount; ++i)
    made.emplace_back(GameObject::Create("new")->AddComponent<Recorder>());
  // The new objects may now occupy the old memory. An old Ref that merely compared addresses would
  // seem to come back to life here.
  for (const Ref<Object>& ref : old) EXPECT_FALSE(ref);
  for (const Ref<Recorder>& ref : made) {
    ASSERT_TRUE(ref.IsAlive());
    EXPECT_GT(ref->GetInstanceID(), newestOldId);
    EXPECT_GT(ref->gameObject()->GetInstanceID(), newestOldId);
    EXPECT_EQ(ref->name(), "new");
  }
  // Destroying only the even ones checks that memory in use is not released along with its
  // neighbours: made[0] reads empty and made[1] still holds.
  for (int i = 0; i < kCount; i += 2) Destroy(made[i]->gameObject());
  Engine::Tick(0.1f);
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(static_cast<bool>(made[i]), i % 2 == 1) << i;
  for (const Ref<Object>& ref : old) EXPECT_FALSE(ref);
}

// The last Ref to a gone object may be dropped on another thread; the record it gives back is
// handed out again on the main thread, to one object only.
TEST_F(LifecycleTest, RefsDroppedOnOtherThreadsGiveTheirRecordsBack) {
  constexpr int kThreads = 4;
  constexpr int kEach = 300;
  // Taken before anything is made, as the level the pool has to return to.
  const size_t inUseBefore = detail::PoolUsage().bytesInUse;
  std::vector<std::vector<Ref<GameObject>>> held(kThreads);
  for (auto& refs : held)
    for (int i = 0; i < kEach; ++i) refs.emplace_back(GameObject::Create("gone"));
  for (auto& refs : held)
    for (auto& ref : refs) Destroy(ref.get());
  // The objects go here, on the main thread. Their records stay, because 1200 Refs (4 * 300) still
  // point at them.
  Engine::Tick(0.1f);
  std::vector<std::thread> droppers;
  // Each thread clears a vector of its own, so the only thing the threads share is the giving back
  // of records. `held` outlives the threads, which keeps the captured references valid.
  for (auto& refs : held) droppers.emplace_back([&refs] { refs.clear(); });
  // All threads must have finished before the pool's usage is read, or records still on their way
  // back would count as in use.
  for (auto& t : droppers) t.join();
  EXPECT_EQ(detail::PoolUsage().bytesInUse, inUseBefore);

  std::vector<Ref<GameObject>> made;
  // As many objects are made as records were given back. If one record went to two objects,
  // destroying an even one would also empty the Ref of an odd one, which the last loop would show.
  for (int i = 0; i < kThreads * kEach; ++i) made.emplace_back(GameObject::Create("made"));
  for (size_t i = 0; i < made.size(); i += 2) Destroy(made[i].get());
  Engine::Tick(0.1f);
  for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(static_cast<bool>(made[i]), i % 2 == 1) << i;
}

// Objects of one name or tag share its text, yet each object's stays its own.
TEST_F(LifecycleTest, NamesAndTagsChangeOneObjectAtATime) {
  GameObject* a = GameObject::Create("tile");
  GameObject* b = GameObject::Create("tile");
  EXPECT_EQ(a->tag(), "Untagged");
  // `b` began with the same name and tag as `a`. Changing the shared text in place would rename
  // `a` as well.
  b->SetName("other");
  b->SetTag("Player");
  EXPECT_EQ(a->name(), "tile");
  EXPECT_TRUE(a->CompareTag("Untagged"));
  EXPECT_EQ(b->name(), "other");
  EXPECT_TRUE(b->CompareTag("Player"));
  // The two objects trade places, so for a moment both are called "other" before `b` returns to
  // "tile".
  a->SetName("other");
  a->SetTag("Player");
  b->SetName("tile");
  b->SetTag("Untagged");
  EXPECT_EQ(a->name(), "other");
  EXPECT_EQ(b->name(), "tile");
  EXPECT_EQ(a->tag(), "Player");
  EXPECT_EQ(b->tag(), "Untagged");
  // The new name comes from the object's own current one. Letting go of the old text before taking
  // the new would lose it.
  b->SetName(b->name());
  EXPECT_EQ(b->name(), "tile") << "renamed to its own name";

  Destroy(a);  // the last "other"
  Engine::Tick(0.1f);
  // The name is used again after its last holder has gone, so the lookup by name has to work with
  // fresh text.
  GameObject* c = GameObject::Create("other");
  EXPECT_EQ(c->name(), "other");
  EXPECT_EQ(GameObject::Find("other"), c);
  // An empty name is allowed, and the object can no longer be found under its former one.
  c->SetName("");
  EXPECT_EQ(c->name(), "");
  EXPECT_EQ(GameObject::Find("other"), nullptr);

  b->SetTag("Enemy");
  // The copy takes both name and tag; the last line checks that the original keeps its own.
  GameObject* copy = Instantiate(*b);
  EXPECT_EQ(copy->name(), "tile");
  EXPECT_EQ(copy->tag(), "Enemy");
  EXPECT_EQ(b->name(), "tile");
}

// Past the few components an object keeps inside itself, and after some are destroyed, its
// components stay in the order they joined it, the transform first.
TEST_F(LifecycleTest, ComponentsKeepTheirJoiningOrderAsTheyGrowAndGo) {
  GameObject* go = GameObject::Create("a");
  // Index 0 is the transform and 1 to 6 are the recorders in the order added; the indexes below
  // refer to this list.
  std::vector<Component*> expected{go->transform()};
  for (int i = 0; i < 6; ++i) expected.push_back(go->AddComponent<Recorder>());
  EXPECT_EQ(go->GetComponents<Component>(), expected);
  // Takes one from the front of the recorders and two from the end, leaving 0, 2, 3 and 4.
  Destroy(expected[1]);
  Destroy(expected[5]);
  Destroy(expected[6]);
  Engine::Tick(0.1f);
  // The right-hand side is built from the old list before it is replaced. From here on index 1 is
  // the recorder that was at 2.
  expected = {expected[0], expected[2], expected[3], expected[4]};
  EXPECT_EQ(go->GetComponents<Component>(), expected);
  std::vector<Component*> listed;
  for (const auto& c : go->components()) listed.push_back(c.get());
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(go->transform(), expected[0]);
  // Asking through a component searches its whole object from the front, so this gives the first
  // recorder and not the one asked.
  EXPECT_EQ(expected[3]->GetComponent<Recorder>(), expected[1]);
  // A new component goes to the end and does not fill a gap left by a destroyed one.
  expected.push_back(go->AddComponent<Recorder>());
  EXPECT_EQ(expected.back()->GetComponents<Component>(), expected);
}

TEST_F(LifecycleTest, ChildrenAreDestroyedBeforeParents) {
  GameObject* root = GameObject::Create("root");
  GameObject* mid = GameObject::Create("mid", root);
  GameObject* leaf = GameObject::Create("leaf", mid);
  GameObject* sibling = GameObject::Create("sibling", root);
  for (GameObject* g : {root, mid, leaf, sibling}) g->AddComponent<Recorder>();
  Take();
  Destroy(root);
  Engine::Tick(0.1f);
  Calls destroys;
  // Keeps only the OnDestroy entries, so the order of the OnDisable calls is left open. Children
  // go depth first: leaf, mid, sibling, then root.
  for (auto& c : Take())
    if (c.ends_with("OnDestroy")) destroys.push_back(c);
  EXPECT_EQ(destroys,
            (Calls{"leaf.OnDestroy", "mid.OnDestroy", "sibling.OnDestroy", "root.OnDestroy"}));
}

TEST_F(LifecycleTest, DestroyingAComponentLeavesItsObject) {
  GameObject* go = GameObject::Create("a");
  auto* r = go->AddComponent<Recorder>();
  Take();
  Destroy(r);
  Destroy(go->transform());  // refused
  Engine::Tick(0.1f);
  // Only the recorder's hooks are listed; the object lives on with its transform, which the last
  // line confirms.
  EXPECT_EQ(Take(), (Calls{"a.OnDisable", "a.OnDestroy"}));
  EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
  EXPECT_NE(go->transform(), nullptr);
}

class Thrower : public Component {
 public:
  void Update() override { throw std::runtime_error("boom"); }
};

// The thrower is added first, so its Update runs before the recorder's. The recorder's LateUpdate
// at the end of the list shows that both later phases of the frame still ran.
TEST_F(LifecycleTest, AnExceptionInAHookIsOneErrorLineAndTheFrameGoesOn) {
  LogCapture log;
  GameObject::Create("t")->AddComponent<Thrower>();
  GameObject::Create("a")->AddComponent<Recorder>();
  Engine::Tick(0.1f);
  EXPECT_EQ(log.Count("boom"), 1u);
  EXPECT_EQ(Take().back(), "a.LateUpdate");
}

// A component with designer fields, run-time state and references.
class Mover : public Component {
 public:
  float speed = 1;
  std::string label = "none";
  Ref<GameObject> target;
  std::vector<Ref<Transform>> waypoints;
  int runtimeCounter = 0;  // not a designer field
  bool awokeWithSpeed = false;
  float speedAtAwake = 0;

  template <class V>
  void VisitFields(V& v) {
    // Only what is visited here is copied and has its references remapped by Instantiate. A field
    // left out, such as `runtimeCounter`, keeps its default value in the copy.
    v("speed", speed);
    v("label", label);
    v("target", target);
    v("waypoints", waypoints);
  }
  // Keeps the speed as it was at waking. On the original that is the default 1, because the tests
  // set the speed only after AddComponent.
  void Awake() override { speedAtAwake = speed; }
};
ENGINE_REGISTER_COMPONENT(Mover, "Tests.Mover");

TEST_F(LifecycleTest, InstantiateCopiesDesignerFieldsRemapsReferencesAndWakesTheCopy) {
  GameObject* outside = GameObject::Create("outside");
  GameObject* original = GameObject::Create("orig");
  GameObject* eye = GameObject::Create("eye", original);
  original->transform()->SetLocalPosition({1, 2, 3});
  auto* m = original->AddComponent<Mover>();
  original->AddComponent<Recorder>()->SetEnabled(false);
  m->speed = 7.5f;
  m->label = "fast";
  m->target = eye;
  // One waypoint lies inside the tree being copied and one outside, so both rules for references
  // are tested in a single list.
  m->waypoints = {Ref<Transform>(eye->transform()), Ref<Transform>(outside->transform())};
  m->runtimeCounter = 42;
  Take();

  GameObject* copy = Instantiate(*original);
  auto* c = copy->GetComponent<Mover>();
  ASSERT_NE(c, nullptr);
  // The copy is also named "orig", so this entry is the copy's own. Being disabled holds back
  // OnEnable but not Awake.
  EXPECT_EQ(Take(), (Calls{"orig.Awake"})) << "woken before return; the disabled one not enabled";
  // `speedAtAwake` is not a visited field, so 7.5 can come only from the copy's own Awake, after
  // the fields were filled in.
  EXPECT_FLOAT_EQ(c->speedAtAwake, 7.5f) << "fields are copied before the copy wakes";
  EXPECT_EQ(c->label, "fast");
  EXPECT_EQ(c->runtimeCounter, 0);
  EXPECT_FALSE(copy->GetComponent<Recorder>()->enabled());
  EXPECT_EQ(copy->transform()->localPosition(), Vector3(1, 2, 3));
  ASSERT_EQ(copy->childCount(), 1u);
  EXPECT_EQ(c->target.get(), copy->child(0)) << "a reference inside the tree points into the copy";
  EXPECT_EQ(c->waypoints[0].get(), copy->child(0)->transform());
  EXPECT_EQ(c->waypoints[1].get(), outside->transform()) << "a reference outside stays";
}

TEST_F(LifecycleTest, InstantiateOfAnInactiveTemplateStaysAsleep) {
  // A detached object belongs to no scene, so adding a component does not wake it.
  auto tmpl = GameObject::CreateDetached("tmpl");
  tmpl->AddComponent<Recorder>();
  EXPECT_EQ(Take(), Calls{}) << "templates never wake";
  GameObject* parent = GameObject::Create("parent");
  // The copy is placed under an active parent and wakes within this call. It keeps the template's
  // name, hence "tmpl" in the log.
  GameObject* copy = Instantiate(*tmpl, parent->transform());
  EXPECT_EQ(copy->parent(), parent);
  EXPECT_EQ(Take(), (Calls{"tmpl.Awake", "tmpl.OnEnable"}));
}

TEST_F(LifecycleTest, FindSeesActiveObjectsOfEveryLoadedScene) {
  GameObject* a = GameObject::Create("target");
  // The first of two objects with this name is inactive, so Find must pass over it and go on to
  // the one under `holder`.
  a->SetActive(false);
  GameObject* holder = GameObject::Create("holder");
  GameObject* b = GameObject::Create("target", holder);
  EXPECT_EQ(GameObject::Find("target"), b);
  // The child goes along with its root, and Find must still reach it there.
  DontDestroyOnLoad(holder);
  EXPECT_EQ(GameObject::Find("target"), b);
  EXPECT_EQ(GameObject::Find("nobody"), nullptr);
}

TEST_F(LifecycleTest, LoadSceneUnloadsAllButThePersistentObjects) {
  SceneManager::RegisterScene("Second", [](Scene&) { GameObject::Create("fresh"); });
  Ref<GameObject> kept(GameObject::Create("kept"));
  Ref<GameObject> gone(GameObject::Create("gone"));
  DontDestroyOnLoad(kept.get());
  Scene* loaded = nullptr;
  SceneManager::sceneLoaded().Add([&](Scene* s) { loaded = s; });
  // Loading is complete on return: the event has fired and the new scene is active, with no Tick
  // in between.
  ASSERT_TRUE(SceneManager::LoadScene("Second"));
  EXPECT_EQ(loaded->name(), "Second");
  EXPECT_EQ(SceneManager::GetActiveScene(), loaded);
  // "gone" is only marked at this point, and its Ref empties with the Tick below, but Find already
  // leaves it out.
  EXPECT_EQ(GameObject::Find("gone"), nullptr) << "destroyed objects are not found";
  Engine::Tick(0.1f);
  EXPECT_TRUE(kept);
  EXPECT_FALSE(gone);
  EXPECT_NE(GameObject::Find("fresh"), nullptr);
  LogCapture log;
  // An unknown name is refused with false and a log line that names it.
  EXPECT_FALSE(SceneManager::LoadScene("Nowhere"));
  EXPECT_TRUE(log.Contains("Nowhere"));
}

TEST_F(LifecycleTest, AKeptObjectMovesBackIntoTheActiveSceneAndGoesWithItsNextUnload) {
  SceneManager::RegisterScene("Next", [](Scene&) {});
  Ref<GameObject> events(GameObject::Create("EventSystem"));
  GameObject* child = GameObject::Create("child", events.get());
  DontDestroyOnLoad(events.get());
  ASSERT_TRUE(SceneManager::LoadScene("Next"));
  Scene* active = SceneManager::GetActiveScene();
  LogCapture log;
  // A child cannot be moved away from its parent this way; the call logs a line and leaves it in
  // place.
  SceneManager::MoveGameObjectToScene(child, active);
  EXPECT_EQ(log.Count("MoveGameObjectToScene only works for root objects"), 1u);
  // Moving the root takes its child along and ends its stay among the persistent objects.
  SceneManager::MoveGameObjectToScene(events.get(), active);
  EXPECT_EQ(events->scene(), active);
  EXPECT_EQ(child->parent(), events.get());
  // Loading the scene of the same name again still unloads the current one, and the object moved
  // into it goes too.
  ASSERT_TRUE(SceneManager::LoadScene("Next"));
  Engine::Tick(0.1f);
  EXPECT_FALSE(events);
}

TEST_F(LifecycleTest, ResetDestroysEverythingWithHooks) {
  GameObject::Create("a")->AddComponent<Recorder>();
  Take();
  // Reset runs the closing hooks itself, so no Tick is needed before the check.
  Engine::Reset();
  EXPECT_EQ(Take(), (Calls{"a.OnDisable", "a.OnDestroy"}));
  EXPECT_EQ(GameObject::Find("a"), nullptr);
  EXPECT_EQ(Time::frameCount(), 0);
}

TEST_F(LifecycleTest, PhaseHooksRunByTheirOrderKeyAndMayRemoveEachOther) {
  constexpr int kEarly = 200, kFirst = 100;  // both before PhaseHookOrder::kDefault
  std::vector<uint64_t> added;
  // Registers a hook that logs `name`, with an order key or through the overload without one. The
  // ids are kept in the order of the calls, so added[1] is "late".
  auto add = [&](const char* name, std::optional<int> order) {
    auto note = [name] { calls().push_back(name); };
    added.push_back(order ? Engine::AddPhaseHook(Phase::Render, *order, note)
                          : Engine::AddPhaseHook(Phase::Render, note));
  };
  // Added first but expected last, because the default key lies above the 201 of "late".
  add("default", std::nullopt);
  add("late", kEarly + 1);
  add("early", kEarly);
  add("early too", kEarly);
  Engine::Tick(0.1f);
  EXPECT_EQ(Take(), (Calls{"early", "early too", "late", "default"}))
      << "lower keys first, equal keys in the order added, no key after the engine's own";

  // The first hook of the pass removes a later one and itself: neither runs afterwards.
  const uint64_t late = added[1];
  // Declared before the hook is made so that the hook can capture it by reference. The id is known
  // only once AddPhaseHook returns, which is before the Tick that runs the hook.
  uint64_t first = 0;
  first = Engine::AddPhaseHook(Phase::Render, kFirst, [&] {
    calls().push_back("remover");
    Engine::RemovePhaseHook(late);
    // The hook removes itself while it is running, so the engine must finish this call and go on
    // with the rest of the pass.
    Engine::RemovePhaseHook(first);
  });
  Engine::Tick(0.1f);
  EXPECT_EQ(Take(), (Calls{"remover", "early", "early too", "default"}));
  Engine::Tick(0.1f);
  EXPECT_EQ(Take(), (Calls{"early", "early too", "default"}));
  // The list still contains "late", which is already gone; removing it a second time must have no
  // effect.
  for (uint64_t id : added) Engine::RemovePhaseHook(id);
  Engine::Tick(0.1f);
  EXPECT_EQ(Take(), Calls{});
}

}  // namespace
