#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace engine {

template <class T>
class Ref;

namespace detail {
// Shared between an object and every Ref to it; cleared when the object's memory goes.
struct Liveness {
  bool alive = true;
};
}  // namespace detail

// Thrown when code reaches through a Ref whose target is gone.
class MissingReferenceError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// The base of everything the engine owns and hands out as Ref: game objects, components and
// loaded assets.
class Object {
 public:
  Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  int64_t GetInstanceID() const { return instanceId_; }
  // A component's name is its game object's.
  virtual const std::string& name() const { return name_; }
  virtual void SetName(std::string name) { name_ = std::move(name); }

  // True from the Destroy call on; the memory goes in the frame's destroy phase.
  virtual bool IsDestroyed() const { return destroyRequested_; }

 protected:
  friend class World;
  // Kept beside the vtable pointer: the frame loop reads both for every component.
  bool destroyRequested_ = false;
  bool enabledState_ = false;  // components: OnEnable ran and OnDisable has not

 private:
  template <class T>
  friend class Ref;
  std::shared_ptr<detail::Liveness> life_;
  int64_t instanceId_;
  std::string name_;
};

// Destroys an object or component in the destroy phase of the current frame.
void Destroy(Object* object);

namespace detail {
// Counts Destroy calls, so that holders of many Refs can tell when to look at them again.
uint64_t DestroyRequestCount();
}  // namespace detail

// A weak handle: reads as empty once its target's memory is gone.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : ptr_(target) {
    if (target) life_ = static_cast<const Object*>(target)->life_;
  }
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
      : Ref(static_cast<T*>(other.get())) {}

  T* get() const { return life_ && life_->alive ? ptr_ : nullptr; }
  T* operator->() const {
    T* p = get();
    if (!p)
      throw MissingReferenceError("the referenced object has been destroyed or was never set");
    return p;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }
  // Set and not yet destroyed (Destroy may have been called in this frame).
  bool IsAlive() const {
    T* p = get();
    return p && !p->IsDestroyed();
  }
  void Reset() {
    life_.reset();
    ptr_ = nullptr;
  }
  template <class U>
  Ref<U> As() const {
    return Ref<U>(dynamic_cast<U*>(get()));
  }
  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

 private:
  std::shared_ptr<const detail::Liveness> life_;
  T* ptr_ = nullptr;
};

}  // namespace engine
