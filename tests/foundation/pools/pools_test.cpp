/*
 * Exercises two kinds of pool: one for plain values, reached by type alone, and a manager that
 * parks idle copies of a template under its own scene object. A manager case usually registers a
 * template with a count, spawns copies, which moves them from the pooled to the spawned books, and
 * recycles them back. Counts are asked by template, while IsSpawned takes the copy. Destruction is
 * checked only after a frame has run, hence the Frames calls in between.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "foundation/pools/object_pool_extensions.h"
#include "foundation/pools/object_pool_manager.h"
#include "foundation/pools/simple_object_pool.h"
#include "tests/support/engine_fixture.h"

namespace {
using namespace ObjectPools;
using engine::GameObject;
using engine::Ref;

class PoolsTest : public porrel::testing::EngineTest {};

struct Plain {
  int id = 0;
};

// Last in, first out: 1 and then 2 go in, 2 and then 1 come out. The pool is static, so it must be
// drained to 0 here before the threads start, or the bound at the end would not hold.
TEST_F(PoolsTest, SimplePoolHandsBackTheLatestReturnedObject) {
  EXPECT_EQ(SimpleObjectPool<Plain>::Spawn().id, 0) << "empty: a new object";
  SimpleObjectPool<Plain>::Despawn({1});
  SimpleObjectPool<Plain>::Despawn({2});
  EXPECT_EQ(SimpleObjectPool<Plain>::Count(), 2);
  EXPECT_EQ(SimpleObjectPool<Plain>::Spawn().id, 2);
  EXPECT_EQ(SimpleObjectPool<Plain>::Spawn().id, 1);
  EXPECT_EQ(SimpleObjectPool<Plain>::Count(), 0);

  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 1000; ++i)
        SimpleObjectPool<Plain>::Despawn(SimpleObjectPool<Plain>::Spawn());
    });
  for (auto& t : threads) t.join();
  // A new object is made only when the pool is empty, and each thread holds at most one at a time,
  // so four threads never bring more than four into being. Fewer is fine: threads that happen to
  // run one after another share one object.
  EXPECT_LE(SimpleObjectPool<Plain>::Count(), 4);
}

TEST_F(PoolsTest, CreatePoolParksInactiveCopiesAndKeepsTheTemplateAsItWas) {
  GameObject* prefab = GameObject::Create("Pan");
  ObjectPoolExtensions::CreatePool(prefab, 3);
  EXPECT_TRUE(prefab->activeSelf());
  ASSERT_EQ(ObjectPoolManager::CountPooled(prefab), 3);
  GameObject* system = GameObject::Find("Object Pool System");
  ASSERT_NE(system, nullptr);
  // Fatal on a mismatch, because the loop below indexes three children.
  ASSERT_EQ(system->childCount(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(system->child(i)->name(), "Pan");
    EXPECT_FALSE(system->child(i)->activeSelf());
  }
  ObjectPoolManager::CreatePool(prefab, 5);  // already registered: nothing
  EXPECT_EQ(ObjectPoolManager::CountPooled(prefab), 3);
}

// The idle list works as a queue. With copies A and B, spawning takes A and leaves [B], recycling
// A gives [B, A], and the next spawn returns B, not the copy just recycled.
TEST_F(PoolsTest, SpawnTakesTheOldestIdleCopyAndRecycleAppends) {
  GameObject* prefab = GameObject::Create("Tile");
  prefab->transform()->SetLocalScale({2, 2, 2});
  ObjectPoolManager::CreatePool(prefab, 2);
  // Refers to the manager's own list, not to a copy, so the check of idle.back() further down sees
  // what the recycle appended.
  auto& idle = *ObjectPoolManager::GetPooled(prefab);
  GameObject* oldest = idle[0].get();
  GameObject* next = idle[1].get();
  GameObject* parent = GameObject::Create("parent");
  GameObject* a = ObjectPoolManager::Spawn(prefab, parent->transform(), {1, 2, 0});
  EXPECT_EQ(a, oldest);
  EXPECT_TRUE(a->activeSelf());
  EXPECT_EQ(a->parent(), parent);
  EXPECT_EQ(a->transform()->localPosition(), engine::Vector3(1, 2, 0));
  // The scale is the template's own, kept although the copy was moved under another parent.
  EXPECT_EQ(a->transform()->localScale(), engine::Vector3(2, 2, 2));
  EXPECT_TRUE(ObjectPoolManager::IsSpawned(a));
  ObjectPoolManager::RecycleGameObject(a);
  EXPECT_FALSE(a->activeSelf());
  EXPECT_EQ(idle.back().get(), a) << "recycled to the back";
  EXPECT_EQ(ObjectPoolManager::Spawn(prefab), next);
  EXPECT_EQ(ObjectPoolManager::CountSpawned(prefab), 1);
}

TEST_F(PoolsTest, ADestroyedIdleCopyIsSkippedAndDropped) {
  GameObject* prefab = GameObject::Create("Tile");
  ObjectPoolManager::CreatePool(prefab, 2);
  GameObject* first = (*ObjectPoolManager::GetPooled(prefab))[0].get();
  GameObject* second = (*ObjectPoolManager::GetPooled(prefab))[1].get();
  engine::Destroy(first);
  Frames(1);
  EXPECT_EQ(ObjectPoolManager::Spawn(prefab), second);
  // Spawn passed over the dead entry and took it out as well, so the count is 0 and not 1.
  EXPECT_EQ(ObjectPoolManager::CountPooled(prefab), 0);
  GameObject* made = ObjectPoolManager::Spawn(prefab);
  EXPECT_NE(made, second) << "an empty pool makes a new copy, tracked";
  EXPECT_TRUE(ObjectPoolManager::IsSpawned(made));
}

// Recycling an object no pool knows works through its children: a tracked copy goes back to its
// pool, a childless object is destroyed, and an object with children is itself left alone.
TEST_F(PoolsTest, RecyclingUntrackedObjectsDestroysLeavesAndParksTrackedChildren) {
  GameObject* prefab = GameObject::Create("Tile");
  ObjectPoolManager::CreatePool(prefab, 1);
  GameObject* holder = GameObject::Create("holder");
  GameObject* tracked = ObjectPoolManager::Spawn(prefab, holder->transform());
  // A Ref turns false once its object is destroyed, which a plain pointer could not show.
  Ref<GameObject> leaf(GameObject::Create("leaf", holder));
  ObjectPoolManager::RecycleGameObject(holder);
  Frames(1);
  EXPECT_FALSE(leaf);
  EXPECT_FALSE(ObjectPoolManager::IsSpawned(tracked));
  EXPECT_EQ(ObjectPoolManager::CountPooled(prefab), 1);
  Ref<GameObject> lone(GameObject::Create("lone"));
  ObjectPoolManager::RecycleGameObject(lone.get());
  Frames(1);
  EXPECT_FALSE(lone);
  EXPECT_TRUE(holder->activeSelf()) << "the holder itself stays";
}

TEST_F(PoolsTest, DelayedRecycleWaitsInGameTime) {
  GameObject* prefab = GameObject::Create("Tile");
  ObjectPoolManager::CreatePool(prefab, 1);
  GameObject* a = ObjectPoolManager::Spawn(prefab);
  ObjectPoolManager::RecycleAll(0.5f);
  engine::Time::SetTimeScale(0);
  Frames(10, 0.1f);
  EXPECT_TRUE(ObjectPoolManager::IsSpawned(a));
  engine::Time::SetTimeScale(1);
  // At time scale 0 the ten frames added nothing to the 0.5 second delay. These six add 0.6, one
  // frame more than needed, so rounding cannot decide the result.
  Frames(6, 0.1f);
  EXPECT_FALSE(ObjectPoolManager::IsSpawned(a));
}

TEST_F(PoolsTest, UnregisteredTemplatesAndQueries) {
  GameObject* prefab = GameObject::Create("Tile");
  EXPECT_EQ(ObjectPoolManager::CountPooled(prefab), 0);
  EXPECT_FALSE(ObjectPoolManager::GetSpawned(prefab));
  EXPECT_FALSE(ObjectPoolManager::GetAll(prefab));
  // A template without a pool can still be spawned from, but the copy is not tracked.
  GameObject* copy = ObjectPoolManager::Spawn(prefab, nullptr, {3, 0, 0});
  EXPECT_EQ(copy->transform()->position(), engine::Vector3(3, 0, 0));
  EXPECT_FALSE(ObjectPoolManager::IsSpawned(copy));
  engine::LogCapture log;
  ObjectPoolManager::DestroyPooledGameObjects(nullptr);
  EXPECT_TRUE(log.Contains("Prefab is null"));

  ObjectPoolManager::CreatePool(prefab, 2);
  ObjectPoolManager::Spawn(prefab);
  // Counts idle and spawned copies together: one of each here.
  EXPECT_EQ(ObjectPoolManager::GetAll(prefab)->size(), 2u);
  EXPECT_EQ(ObjectPoolManager::GetAllPrefabs(), std::vector<GameObject*>{prefab});
  ObjectPoolManager::DestroyAll(prefab);
  EXPECT_EQ(ObjectPoolManager::CountSpawned(prefab), 0);
  EXPECT_EQ(ObjectPoolManager::CountAllPooled(), 0);
}

TEST_F(PoolsTest, NoManagerComesBackWhileTheApplicationQuits) {
  GameObject* prefab = GameObject::Create("Tile");
  ObjectPoolManager::CreatePool(prefab, 1);
  engine::Engine::SendApplicationQuit();
  // After the quit signal instance() still returns the living manager; it answers null once that
  // one is destroyed, so the signal has to come first.
  engine::Destroy(ObjectPoolManager::instance()->gameObject());
  Frames(1);
  EXPECT_EQ(ObjectPoolManager::instance(), nullptr);
  Ref<GameObject> stray(GameObject::Create("stray"));
  ObjectPoolManager::RecycleGameObject(stray.get());  // still works: destroyed
  Frames(1);
  EXPECT_FALSE(stray);
}

}  // namespace
