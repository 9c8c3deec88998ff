#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/macros.h"
#include "engine/core/object.h"
#include "engine/core/reflection.h"

namespace engine {

class GameObject;
class Transform;

// Behaviour attached to a GameObject. Hooks are empty by default; a derived hook calls its
// base first.
class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;

  const std::string& name() const override;
  void SetName(std::string name) override;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, awake and on an object active in hierarchy.
  bool isActiveAndEnabled() const { return enabledState_; }

  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationFocus(bool /*hasFocus*/) {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}

  // Components of one size lie side by side, so the frame walks them without cache misses.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size) noexcept;
  static void* operator new(size_t size, std::align_val_t align) {
    return ::operator new(size, align);
  }
  static void operator delete(void* p, size_t, std::align_val_t align) noexcept {
    ::operator delete(p, align);
  }

 private:
  friend class World;
  friend class GameObject;
  template <class T>
  friend void InitComponentFlags(T& c);

  GameObject* gameObject_ = nullptr;
  uint64_t seq_ = 0;  // creation order
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool hasUpdate_ = false;
  bool hasLateUpdate_ = false;
};

// Marks which per-frame hooks a component type overrides, so the frame calls only those.
template <class T>
void InitComponentFlags(T& c) {
  c.hasUpdate_ = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
  c.hasLateUpdate_ = !std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;
}

using ComponentRegistry = TypeRegistry<Component>;
extern template class TypeRegistry<Component>;

template <class T>
bool RegisterComponent(std::string name) {
  return ComponentRegistry::Register<T>(std::move(name), [] {
    auto c = std::make_unique<T>();
    InitComponentFlags(*c);
    return std::unique_ptr<Component>(std::move(c));
  });
}

}  // namespace engine

// Registers a component type under its full dotted name, so templates can name it.
#define ENGINE_REGISTER_COMPONENT(Type, Name)                                         \
  [[maybe_unused]] static const bool ENGINE_CONCAT(engine_registered_, __COUNTER__) = \
      ::engine::RegisterComponent<Type>(Name)
