/*
 * Declares the pool manager, with its work on game objects done by static methods and thin
 * templates that do the same for components. The templates pass on the component's game object and
 * turn results back into components with GetComponent. The state is a single manager instance
 * holding two maps, one for pools and one for spawned copies, tied together by the template's
 * instance id.
 */
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace ObjectPools {

// Pools engine objects per template: copies are handed out (spawned), taken back (recycled:
// deactivated and parked under the manager's object) and handed out again before any new
// copy is made. The manager makes itself on first use, except while the application quits.
class ObjectPoolManager : public engine::Component {
 public:
  using GameObject = engine::GameObject;
  using Transform = engine::Transform;

  // Watches for the application's quit.
  class ShutDownNotifier : public engine::Component {
   public:
    // Sets the static flag that keeps instance() from creating a manager during shutdown.
    void OnApplicationQuit() override;
  };

  static ObjectPoolManager* instance();
  static void InitializeStatic();

  static void CreatePool(GameObject* prefab, int initialPoolSize);

  static GameObject* Spawn(GameObject* prefab, Transform* parent, engine::Vector3 position,
                           engine::Quaternion rotation);
  static GameObject* Spawn(GameObject* prefab) { return Spawn(prefab, nullptr, {}, {}); }
  static GameObject* Spawn(GameObject* prefab, Transform* parent) {
    return Spawn(prefab, parent, {}, {});
  }
  static GameObject* Spawn(GameObject* prefab, engine::Vector3 position) {
    return Spawn(prefab, nullptr, position, {});
  }
  static GameObject* Spawn(GameObject* prefab, Transform* parent, engine::Vector3 position) {
    return Spawn(prefab, parent, position, {});
  }
  static GameObject* Spawn(GameObject* prefab, engine::Vector3 position,
                           engine::Quaternion rotation) {
    return Spawn(prefab, nullptr, position, rotation);
  }

  // A delay above 0 postpones the work by that many seconds of scaled time; 0 or less acts at
  // once.
  static void RecycleGameObject(GameObject* obj, float delay = 0);
  static void RecycleAllGameObjects(GameObject* prefab, float delay = 0);
  static void RecycleAll(float delay = 0);

  static bool IsSpawned(GameObject* obj);
  static int CountPooled(GameObject* prefab);
  static int CountSpawned(GameObject* prefab);
  static int CountAllPooled();

  // The idle list itself, or none for a template that has no pool.
  static std::vector<engine::Ref<GameObject>>* GetPooled(GameObject* prefab);
  static std::optional<std::vector<GameObject*>> GetSpawned(GameObject* prefab);
  static std::optional<std::vector<GameObject*>> GetAll(GameObject* prefab);
  static std::vector<GameObject*> GetAllPrefabs();

  // The delay is not used: the idle copies are destroyed at once.
  static void DestroyPooledGameObjects(GameObject* prefab, float delay = 0);
  static void DestroyAll(GameObject* prefab);

  // The same operations on a component's object.
  template <class M>
  static void CreatePool(M* prefab, int size) {
    CreatePool(prefab ? prefab->gameObject() : nullptr, size);
  }
  // The constraint limits this to component types, so a GameObject pointer goes to the plain
  // overloads above. The prefab must not be null, and the result is null if the copy has no M.
  template <class M, class... Rest>
  requires std::is_base_of_v<engine::Component, M>
  static M* Spawn(M* prefab, Rest... rest) {
    GameObject* made = Spawn(prefab->gameObject(), rest...);
    return made ? made->template GetComponent<M>() : nullptr;
  }
  // Null is passed on and ignored, unlike in RecycleAll below, which needs a valid component.
  template <class M>
  static void Recycle(M* obj, float delay = 0) {
    RecycleGameObject(obj ? obj->gameObject() : nullptr, delay);
  }
  template <class M>
  static void RecycleAll(M* prefab, float delay = 0) {
    RecycleAllGameObjects(prefab->gameObject(), delay);
  }
  template <class M>
  static int CountPooled(M* prefab) {
    return CountPooled(prefab->gameObject());
  }
  template <class M>
  static int CountSpawned(M* prefab) {
    return CountSpawned(prefab->gameObject());
  }
  template <class M>
  static std::optional<std::vector<M*>> GetSpawned(M* prefab) {
    return Components<M>(GetSpawned(prefab->gameObject()));
  }
  // Builds a new vector, so changing it does not touch the pool, whereas the GameObject overload
  // returns the list itself. Empty references are left out.
  template <class M>
  static std::optional<std::vector<M*>> GetPooled(M* prefab) {
    auto* idle = GetPooled(prefab->gameObject());
    if (!idle) return std::nullopt;
    std::vector<GameObject*> objects;
    for (auto& r : *idle)
      if (r) objects.push_back(r.get());
    return Components<M>(objects);
  }
  template <class M>
  static void DestroyPooled(M* prefab, float delay = 0) {
    DestroyPooledGameObjects(prefab ? prefab->gameObject() : nullptr, delay);
  }
  template <class M>
  static void DestroyAll(M* prefab) {
    DestroyAll(prefab->gameObject());
  }

 private:
  // Keyed by instance id, so a destroyed template never aliases a new object.
  struct Pool {
    // A reference, so GetAllPrefabs can leave out templates that are gone.
    engine::Ref<GameObject> prefab;
    std::vector<engine::Ref<GameObject>> idle;  // oldest first
  };
  // One copy handed out from a pool, from Spawn until RecycleNow. An entry whose copy was
  // destroyed meanwhile stays in the map, and SpawnedOf passes over it.
  struct Spawned {
    engine::Ref<GameObject> copy;
    // Key of the owning entry in pooledObjects, which tells RecycleNow where the copy goes back.
    int64_t prefabId;
  };

  // Keeps order and length, so an object without an M gives a null entry. A missing list stays
  // missing and does not become an empty one.
  template <class M>
  static std::optional<std::vector<M*>> Components(std::optional<std::vector<GameObject*>> objs) {
    if (!objs) return std::nullopt;
    std::vector<M*> out;
    for (GameObject* o : *objs) out.push_back(o->template GetComponent<M>());
    return out;
  }
  static Pool* PoolOf(const GameObject* prefab);
  static std::vector<GameObject*> SpawnedOf(int64_t prefabId);
  void RecycleNow(GameObject* obj);

  static inline engine::Ref<ObjectPoolManager> _instance;
  static inline engine::Ref<ShutDownNotifier> _shutDownNotifier;
  // Static, so it can still be read when the manager is gone.
  static inline bool isApplicationShutDown = false;

  // Adding a pool leaves the addresses of the others valid, which matters because PoolOf and
  // GetPooled hand out pointers into this map.
  std::map<int64_t, Pool> pooledObjects;
  // Keyed by the copy's own instance id, not the template's, so finding one copy is direct while
  // listing a template's copies walks the whole map.
  std::map<int64_t, Spawned> spawnedObjects;
};

}  // namespace ObjectPools
