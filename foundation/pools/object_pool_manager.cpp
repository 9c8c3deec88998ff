/*
 * Keeps, per template, a list of idle copies and a shared record of the copies handed out. Spawn
 * moves a copy from the first to the second, and recycling moves it back through RecycleNow.
 * CreatePool must come first for a template, or its copies are plain and untracked. Queries look
 * at the existing manager only, while CreatePool and delayed recycling may create it.
 */
#include "foundation/pools/object_pool_manager.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/tasks/task.h"

namespace ObjectPools {
using engine::GameObject;
using engine::Ref;

ENGINE_STATIC_RESET(ObjectPoolManager::InitializeStatic);

// Forgets the references without destroying what they point to, and clears the quit flag so that
// instance() can create a manager again.
void ObjectPoolManager::InitializeStatic() {
  _instance.Reset();
  _shutDownNotifier.Reset();
  isApplicationShutDown = false;
}

void ObjectPoolManager::ShutDownNotifier::OnApplicationQuit() { isApplicationShutDown = true; }

// The notifier is set up first, so the quit flag can be raised later. Once it is raised, a living
// manager is still returned, but a lost one is not replaced and the result is null; callers must
// check.
ObjectPoolManager* ObjectPoolManager::instance() {
  if (!_shutDownNotifier.IsAlive())
    _shutDownNotifier = GameObject::Create("Shut Down Notifier")->AddComponent<ShutDownNotifier>();
  if (!_instance.IsAlive() && !isApplicationShutDown)
    _instance = GameObject::Create("Object Pool System")->AddComponent<ObjectPoolManager>();
  return _instance.IsAlive() ? _instance.get() : nullptr;
}

// Uses _instance directly, so a lookup never creates a manager. Null means no manager, no template
// or no pool.
ObjectPoolManager::Pool* ObjectPoolManager::PoolOf(const GameObject* prefab) {
  ObjectPoolManager* m = _instance.IsAlive() ? _instance.get() : nullptr;
  if (!m || !prefab) return nullptr;
  auto it = m->pooledObjects.find(prefab->GetInstanceID());
  return it == m->pooledObjects.end() ? nullptr : &it->second;
}

// An id of 0 selects the copies of every template. The result is a snapshot, which lets callers
// recycle while walking it although recycling erases from spawnedObjects.
std::vector<GameObject*> ObjectPoolManager::SpawnedOf(int64_t prefabId) {
  std::vector<GameObject*> out;
  if (!_instance.IsAlive()) return out;
  for (auto& [id, s] : _instance->spawnedObjects)
    if ((prefabId == 0 || s.prefabId == prefabId) && s.copy) out.push_back(s.copy.get());
  return out;
}

void ObjectPoolManager::CreatePool(GameObject* prefab, int initialPoolSize) {
  // A second call for the same template changes nothing, even with a larger size.
  if (!prefab || PoolOf(prefab)) return;
  ObjectPoolManager* m = instance();
  if (!m) return;
  Pool& pool = m->pooledObjects[prefab->GetInstanceID()];
  pool.prefab = prefab;
  if (initialPoolSize <= 0) return;
  const bool wasActive = prefab->activeSelf();
  prefab->SetActive(false);  // the copies are made asleep
  while (static_cast<int>(pool.idle.size()) < initialPoolSize) {
    GameObject* copy = engine::Instantiate(*prefab);
    copy->SetName(prefab->name());
    copy->transform()->SetParent(m->transform(), true);
    pool.idle.emplace_back(copy);
  }
  prefab->SetActive(wasActive);
}

// With a pool, position and rotation are local to the parent; without one they are set as world
// values.
GameObject* ObjectPoolManager::Spawn(GameObject* prefab, Transform* parent,
                                     engine::Vector3 position, engine::Quaternion rotation) {
  if (!prefab) return nullptr;
  Pool* pool = PoolOf(prefab);
  if (!pool) {
    // Not pooled: a plain copy at that world placement, not tracked.
    GameObject* copy = engine::Instantiate(*prefab);
    copy->transform()->SetPosition(position);
    copy->transform()->SetRotation(rotation);
    copy->transform()->SetParent(parent, true);
    return copy;
  }
  GameObject* obj = nullptr;
  // Takes the oldest idle copy and drops dead references on the way: from dead, A, B it returns A
  // and leaves B. If none lives, a new copy is made, so the pool grows with demand.
  while (!pool->idle.empty() && !obj) {
    Ref<GameObject> front = pool->idle.front();
    pool->idle.erase(pool->idle.begin());
    if (front.IsAlive()) obj = front.get();
  }
  if (!obj) obj = engine::Instantiate(*prefab);
  _instance->spawnedObjects[obj->GetInstanceID()] = {Ref<GameObject>(obj), prefab->GetInstanceID()};
  obj->transform()->SetParent(parent, true);
  obj->transform()->SetLocalPosition(position);
  obj->transform()->SetLocalRotation(rotation);
  // A former user may have changed the scale, so it is taken from the template again.
  obj->transform()->SetLocalScale(prefab->transform()->localScale());
  // Activated last, when parent and placement are already set.
  obj->SetActive(true);
  return obj;
}

// The object must be in spawnedObjects, as the lookup is not checked; RecycleGameObject tests this
// first. The template id is read before the erase that invalidates the iterator.
void ObjectPoolManager::RecycleNow(GameObject* obj) {
  auto it = spawnedObjects.find(obj->GetInstanceID());
  const int64_t prefabId = it->second.prefabId;
  spawnedObjects.erase(it);
  pooledObjects[prefabId].idle.emplace_back(obj);
  obj->transform()->SetParent(transform(), true);
  obj->SetActive(false);
}

void ObjectPoolManager::RecycleGameObject(GameObject* obj, float delay) {
  if (!obj) return;
  if (delay > 0) {
    // With no manager to run the task, control falls through and the object is recycled at once.
    // The task holds a Ref because the object may be destroyed during the wait.
    if (ObjectPoolManager* m = instance()) {
      auto later = [](Ref<GameObject> target, float seconds) -> engine::Task<> {
        co_await engine::Delay(seconds, engine::Clock::Scaled);
        if (target.IsAlive()) RecycleGameObject(target.get(), 0);
      };
      engine::Run(m, later(Ref<GameObject>(obj), delay));
      return;
    }
  }
  ObjectPoolManager* m = _instance.IsAlive() ? _instance.get() : nullptr;
  if (m && m->spawnedObjects.contains(obj->GetInstanceID())) {
    m->RecycleNow(obj);
    return;
  }
  // An object that is not tracked but has children passes the call on to them and is itself left
  // in place. The children are gathered first, since recycling gives them a new parent and would
  // shift the indexes.
  if (obj->childCount() > 0) {
    std::vector<Ref<GameObject>> children;
    for (size_t i = 0; i < obj->childCount(); ++i) children.emplace_back(obj->child(i));
    for (auto& child : children)
      if (child.IsAlive()) RecycleGameObject(child.get(), 0);
    return;
  }
  engine::Destroy(obj);
}

void ObjectPoolManager::RecycleAllGameObjects(GameObject* prefab, float delay) {
  if (!_instance.IsAlive() || !prefab) return;
  for (GameObject* o : SpawnedOf(prefab->GetInstanceID())) RecycleGameObject(o, delay);
}

void ObjectPoolManager::RecycleAll(float delay) {
  for (GameObject* o : SpawnedOf(0)) RecycleGameObject(o, delay);
}

bool ObjectPoolManager::IsSpawned(GameObject* obj) {
  return obj && _instance.IsAlive() && _instance->spawnedObjects.contains(obj->GetInstanceID());
}

// Counts the entries of the idle list without testing whether their objects still live;
// CountSpawned skips empty references.
int ObjectPoolManager::CountPooled(GameObject* prefab) {
  Pool* pool = PoolOf(prefab);
  return pool ? static_cast<int>(pool->idle.size()) : 0;
}

int ObjectPoolManager::CountSpawned(GameObject* prefab) {
  return prefab ? static_cast<int>(SpawnedOf(prefab->GetInstanceID()).size()) : 0;
}

int ObjectPoolManager::CountAllPooled() {
  if (!_instance.IsAlive()) return 0;
  int n = 0;
  for (auto& [id, pool] : _instance->pooledObjects) n += static_cast<int>(pool.idle.size());
  return n;
}

std::vector<Ref<GameObject>>* ObjectPoolManager::GetPooled(GameObject* prefab) {
  Pool* pool = PoolOf(prefab);
  return pool ? &pool->idle : nullptr;
}

// No value means the template has no pool; an empty vector means a pool with nothing handed out.
std::optional<std::vector<GameObject*>> ObjectPoolManager::GetSpawned(GameObject* prefab) {
  if (!PoolOf(prefab)) return std::nullopt;
  return SpawnedOf(prefab->GetInstanceID());
}

std::optional<std::vector<GameObject*>> ObjectPoolManager::GetAll(GameObject* prefab) {
  Pool* pool = PoolOf(prefab);
  if (!pool) return std::nullopt;
  std::vector<GameObject*> all;
  for (auto& r : pool->idle)
    if (r) all.push_back(r.get());
  for (GameObject* o : SpawnedOf(prefab->GetInstanceID())) all.push_back(o);
  return all;
}

std::vector<GameObject*> ObjectPoolManager::GetAllPrefabs() {
  std::vector<GameObject*> out;
  if (!_instance.IsAlive()) return out;
  for (auto& [id, pool] : _instance->pooledObjects)
    if (pool.prefab) out.push_back(pool.prefab.get());
  return out;
}

void ObjectPoolManager::DestroyPooledGameObjects(GameObject* prefab, float /*delay*/) {
  if (!prefab) {
    engine::Log::Error("Prefab is null");
    return;
  }
  Pool* pool = PoolOf(prefab);
  if (!pool) return;
  for (auto& r : pool->idle)
    if (r) engine::Destroy(r.get());
  // Only the list is emptied. The pool entry stays, so later spawns of this template are still
  // tracked.
  pool->idle.clear();
}

// The order matters: recycling first moves the spawned copies to the idle list, which the second
// call then destroys.
void ObjectPoolManager::DestroyAll(GameObject* prefab) {
  RecycleAllGameObjects(prefab, 0);
  DestroyPooledGameObjects(prefab, 0);
}

}  // namespace ObjectPools
