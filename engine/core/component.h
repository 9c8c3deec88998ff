#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/inline_vector.h"
#include "engine/core/log.h"
#include "engine/core/macros.h"
#include "engine/core/object.h"
#include "engine/core/reflection.h"

namespace engine {

class GameObject;
class Transform;
class Component;

// A small integer per type that components are made as or asked for; 0 is no type. Type
// queries compare these instead of casting, which between shared libraries compares names.
uint32_t NextComponentTypeId();
template <class T>
uint32_t ComponentTypeId() {
  static const uint32_t id = NextComponentTypeId();
  return id;
}

namespace detail {
// Runs a per-frame hook on the components made as one type that start a stretch of the
// frame's list, up to the first of another type, and says how many entries it went past.
// Knowing the type, each call goes straight to that type's hook.
using HookRun = size_t (*)(Component* const* items, size_t count);
struct TypeHookRuns {
  HookRun update = nullptr;
  HookRun lateUpdate = nullptr;
};
// By type id; a type's runs are set when its first component is made.
const std::vector<TypeHookRuns>& HookRunsByType();
void SetHookRuns(uint32_t typeId, TypeHookRuns runs);

constexpr int32_t kCastUnknown = INT32_MIN;
constexpr int32_t kCastNone = INT32_MIN + 1;
// For each made type, the offset of each asked-for type inside it (or none), learnt by one
// cast the first time a pair is seen; the table grows only then.
struct CastTable {
  std::vector<std::vector<int32_t>> rows;
  int32_t Get(uint32_t made, uint32_t asked) const {
    if (made >= rows.size() || asked >= rows[made].size()) return kCastUnknown;
    return rows[made][asked];
  }
  void Set(uint32_t made, uint32_t asked, int32_t offset);
};
inline CastTable& Casts() {
  static CastTable* table = new CastTable();
  return *table;
}
}  // namespace detail

// The component as a T (a class it derives from, or an interface it implements), or null.
template <class T>
T* ComponentCast(Component* c);
template <class T>
const T* ComponentCast(const Component* c) {
  return ComponentCast<T>(const_cast<Component*>(c));
}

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
  static void* operator new(size_t size) {
    return detail::PoolTake(detail::Pool::Components, size);
  }
  static void operator delete(void* p, size_t size) noexcept {
    detail::PoolGive(detail::Pool::Components, p, size);
  }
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
  template <class T>
  friend T* ComponentCast(Component* c);
  template <class T, bool kLate>
  static size_t RunHookOfType(Component* const* items, size_t count);

  uint64_t attachOrder() const { return record().attachOrder; }

  // The flags and the type first, in the word of the object's own flags: the frame reads them
  // with the vtable pointer.
  bool enabled_ = true;
  bool awoken_ : 1 = false;
  bool started_ : 1 = false;
  bool startQueued_ : 1 = false;
  bool hasUpdate_ : 1 = false;
  bool hasLateUpdate_ : 1 = false;
  uint32_t typeId_ = 0;  // the type it was made as; 0 when made without one
  GameObject* gameObject_ = nullptr;
};

// Marks which per-frame hooks a component type overrides, so the frame calls only those, and
// the type it was made as.
template <class T>
void InitComponentFlags(T& c) {
  c.typeId_ = ComponentTypeId<T>();
  c.hasUpdate_ = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
  c.hasLateUpdate_ = !std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;
  [[maybe_unused]] static const bool runsSet = [] {
    detail::SetHookRuns(ComponentTypeId<T>(),
                        {&Component::RunHookOfType<T, false>, &Component::RunHookOfType<T, true>});
    return true;
  }();
}

template <class T, bool kLate>
size_t Component::RunHookOfType(Component* const* items, size_t count) {
  const uint32_t type = ComponentTypeId<T>();
  size_t k = 0;
  for (; k < count; ++k) {
    Component* c = items[k];
    if (!c) continue;  // removed this frame
    if (c->typeId_ != type) break;
    if (!c->enabledState_ || c->destroyRequested_) continue;
    // Made as T, so T's own hook is the one its vtable would give.
    LogExceptions(
        kLate ? "LateUpdate" : "Update",
        [c] {
          T* t = static_cast<T*>(c);
          if constexpr (kLate)
            t->T::LateUpdate();
          else
            t->T::Update();
        },
        c);
  }
  return k;
}

template <class T>
T* ComponentCast(Component* c) {
  if constexpr (std::is_same_v<T, Component>) {
    return c;
  } else {
    if (!c) return nullptr;
    const uint32_t made = c->typeId_;
    if (made == 0) return dynamic_cast<T*>(c);
    const uint32_t asked = ComponentTypeId<T>();
    if constexpr (requires { static_cast<T*>(c); })
      if (made == asked) return static_cast<T*>(c);  // made as T: most asks are
    detail::CastTable& table = detail::Casts();
    int32_t offset = table.Get(made, asked);
    if (offset == detail::kCastUnknown) {
      T* cast = dynamic_cast<T*>(c);
      offset = cast ? static_cast<int32_t>(reinterpret_cast<intptr_t>(cast) -
                                           reinterpret_cast<intptr_t>(c))
                    : detail::kCastNone;
      table.Set(made, asked, offset);
    }
    if (offset == detail::kCastNone) return nullptr;
    if constexpr (requires { static_cast<T*>(c); })
      return static_cast<T*>(c);
    else
      return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + offset);
  }
}

// An object's components in the order they joined it, its transform first.
using ComponentList = InlineVector<std::unique_ptr<Component>, 2>;

namespace detail {
// The components of an object, so that the look-ups below need only this header.
const ComponentList& ComponentsOf(const GameObject* object);
}  // namespace detail

template <class T>
T* Component::GetComponent() const {
  for (auto& c : detail::ComponentsOf(gameObject_))
    if (auto* t = ComponentCast<T>(c.get())) return t;
  return nullptr;
}
template <class T>
std::vector<T*> Component::GetComponents() const {
  std::vector<T*> out;
  for (auto& c : detail::ComponentsOf(gameObject_))
    if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
  return out;
}

using ComponentRegistry = TypeRegistry<Component>;
extern template class TypeRegistry<Component>;

template <class T>
bool RegisterComponent(std::string name) {
  ComponentTypeId<T>();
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
