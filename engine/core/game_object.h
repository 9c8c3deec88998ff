#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace engine {

class Scene;

enum class TransformKind { Plain, Rect };

class GameObject : public Object {
 public:
  // A new active object under the parent, or at the root of the active scene.
  static GameObject* Create(std::string name, GameObject* parent = nullptr,
                            TransformKind kind = TransformKind::Plain);
  // An object outside every scene, never awake: templates are kept this way.
  static std::unique_ptr<GameObject> CreateDetached(std::string name,
                                                    TransformKind kind = TransformKind::Plain);
  // The first active object of that name in all loaded scenes.
  static GameObject* Find(std::string_view name);

  ~GameObject() override;

  const std::string& name() const override { return name_->first; }
  void SetName(std::string name) override;

  // The first component, always.
  Transform* transform() const { return static_cast<Transform*>(components_.front().get()); }
  RectTransform* rectTransform() const;
  const std::string& tag() const;
  void SetTag(std::string tag);
  bool CompareTag(std::string_view tag) const { return this->tag() == tag; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  Scene* scene() const;
  GameObject* parent() const { return parent_; }
  size_t childCount() const { return children_.size(); }
  GameObject* child(size_t index) const { return children_.at(index).get(); }

  template <class T>
  T* AddComponent() {
    auto c = std::make_unique<T>();
    InitComponentFlags(*c);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  // The first component of type T, or a new one when there is none.
  template <class T>
  T* GetOrAddComponent() {
    T* found = GetComponent<T>();
    return found ? found : AddComponent<T>();
  }
  // Adds a component made elsewhere (by a registry factory, say) and runs its wake-up steps.
  Component* AddComponent(std::unique_ptr<Component> component) {
    return Attach(std::move(component));
  }

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = ComponentCast<T>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    ForEachComponent<T>([&](T* t) { out.push_back(t); });
    return out;
  }
  // Calls f with each component of type T, in order, without gathering them first. f must not
  // add or remove components of this object.
  template <class T, class F>
  void ForEachComponent(F&& f) const {
    for (auto& c : components_)
      if (auto* t = ComponentCast<T>(c.get())) f(t);
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto& child : children_)
      if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const {
    for (const GameObject* o = this; o; o = o->parent_)
      if (includeInactive || o->activeInHierarchy_)
        if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  const ComponentList& components() const { return components_; }

  // Game objects come from the engine's slabs, beside their records.
  static void* operator new(size_t size) { return detail::PoolTake(detail::Pool::Objects, size); }
  static void operator delete(void* p, size_t size) noexcept {
    detail::PoolGive(detail::Pool::Objects, p, size);
  }

 private:
  friend class World;
  friend class Transform;
  friend GameObject* Instantiate(const GameObject& original, Transform* parent);
  explicit GameObject(std::string name);
  Component* Attach(std::unique_ptr<Component> component);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
      if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
    for (auto& child : children_) child->CollectInChildren(out, includeInactive);
  }

  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool detached_ = false;  // a template: outside every scene, never active
  // In the process's table of tags: a game has a handful of tags and many objects. 0 is
  // "Untagged".
  uint16_t tag_ = 0;
  // Shared by the objects of one name (the copies of a template have their template's): a name
  // and how many objects carry it.
  std::pair<const std::string, size_t>* name_ = nullptr;
  GameObject* parent_ = nullptr;
  Scene* scene_ = nullptr;  // set on root objects
  std::vector<std::unique_ptr<GameObject>> children_;
  ComponentList components_;
};

// Deep-copies an object tree: designer fields of every component are copied through their
// reflection, references inside the tree are pointed at the copies, and the copy is awake
// before this returns.
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
template <class T>
requires std::is_base_of_v<Component, T> T* Instantiate(const T& original,
                                                        Transform* parent = nullptr) {
  GameObject* copy = Instantiate(*original.gameObject(), parent);
  return copy ? copy->GetComponent<T>() : nullptr;
}

// Changes whenever an object is attached, detached, reordered or (de)activated, a scene is
// made or unloaded, or a component is added, enabled, disabled or removed: caches of what
// lies where key on it.
uint64_t HierarchyVersion();

// Moves a root object into the scene that survives scene loads.
void DontDestroyOnLoad(GameObject* object);

template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  return gameObject_->GetComponentsInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
  return gameObject_->GetComponentInParent<T>(includeInactive);
}

}  // namespace engine
