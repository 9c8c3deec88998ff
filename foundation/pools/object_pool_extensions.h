/*
 * Free functions that forward to ObjectPoolManager's static methods and hold no state. Overload
 * resolution there chooses between the game object form and the component form, so one name here
 * can serve both.
 */
#pragma once

// The pool operations written on the template or object itself.

#include "foundation/pools/object_pool_manager.h"

namespace ObjectPools::ObjectPoolExtensions {

template <class T>
void CreatePool(T* prefab, int initialPoolSize = 0) {
  ObjectPoolManager::CreatePool(prefab, initialPoolSize);
}
// The extra arguments must match one of the manager's Spawn overloads: a parent, a position, a
// rotation or an allowed combination.
template <class T, class... Rest>
T* Spawn(T* prefab, Rest... rest) {
  return ObjectPoolManager::Spawn(prefab, rest...);
}
inline void RecycleGameObject(engine::GameObject* obj, float delay = 0) {
  ObjectPoolManager::RecycleGameObject(obj, delay);
}
template <class M>
void Recycle(M* obj, float delay = 0) {
  ObjectPoolManager::Recycle(obj, delay);
}
// Being no template, this overload wins for a GameObject pointer; other pointers reach the
// template below.
inline void RecycleAll(engine::GameObject* prefab, float delay = 0) {
  ObjectPoolManager::RecycleAllGameObjects(prefab, delay);
}
template <class M>
void RecycleAll(M* prefab, float delay = 0) {
  ObjectPoolManager::RecycleAll(prefab, delay);
}
template <class T>
int CountPooled(T* prefab) {
  return ObjectPoolManager::CountPooled(prefab);
}
template <class T>
int CountSpawned(T* prefab) {
  return ObjectPoolManager::CountSpawned(prefab);
}
template <class T>
auto GetSpawned(T* prefab) {
  return ObjectPoolManager::GetSpawned(prefab);
}
// The result type follows the argument: a pointer to the live idle list for a GameObject, an
// optional new vector for a component.
template <class T>
auto GetPooled(T* prefab) {
  return ObjectPoolManager::GetPooled(prefab);
}
inline void DestroyPooled(engine::GameObject* prefab, float delay = 0) {
  ObjectPoolManager::DestroyPooledGameObjects(prefab, delay);
}
template <class M>
void DestroyPooled(M* prefab, float delay = 0) {
  ObjectPoolManager::DestroyPooled(prefab, delay);
}
// The delay is taken and not passed on, as the manager destroys at once.
template <class T>
void DestroyAll(T* prefab, float /*delay*/ = 0) {
  ObjectPoolManager::DestroyAll(prefab);
}

}  // namespace ObjectPools::ObjectPoolExtensions
