#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace engine {

template <class T>
class Ref;

namespace detail {
// What an object keeps outside its own memory: what the Refs to it read after it is gone, and
// facts the frame never reads, so that a component's own memory is little more than its
// vtable pointer and flags and the frame's walk over components stays dense.
struct ObjectRecord {
  std::atomic<uint32_t> holders{1};  // the object itself and each Ref to it
  bool alive = true;                 // until the object's memory goes
  bool named = false;                // `name` below is the one in use
  int64_t instanceId = 0;
  // A component is ordered by when it joined its object; an object without a name of its own
  // (an asset) keeps its name here, made when first set. No object needs both.
  union {
    uint64_t attachOrder = 0;
    std::string* name;
  };
};
inline void Hold(ObjectRecord* r) {
  if (r) r->holders.fetch_add(1, std::memory_order_relaxed);
}
void FreeRecord(ObjectRecord* r) noexcept;
inline void Release(ObjectRecord* r) {
  if (r && r->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) FreeRecord(r);
}

// The memory of the engine's objects and records: blocks of one size lie side by side in slabs,
// without the allocator's header, and are reused, never returned. Components have slabs of
// their own, so that the frame's walk over them passes nothing else. Blocks are taken on the
// main thread; they may be given back on any (the last Ref to a record may go anywhere). Under
// AddressSanitizer the global allocator serves instead, so that use after free is still caught.
enum class Pool { Components, Objects };
void* PoolTake(Pool pool, size_t size);
void PoolGive(Pool pool, void* p, size_t size) noexcept;
// The slabs the pools took from the heap and the part of them that live blocks occupy (nothing
// when the global allocator serves).
struct PoolUse {
  size_t slabBytes = 0;
  size_t bytesInUse = 0;
};
PoolUse PoolUsage();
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

  int64_t GetInstanceID() const { return life_->instanceId; }
  // A component's name is its game object's.
  virtual const std::string& name() const;
  virtual void SetName(std::string name);

  // True from the Destroy call on; the memory goes in the frame's destroy phase.
  virtual bool IsDestroyed() const { return destroyRequested_; }

 protected:
  friend class World;
  detail::ObjectRecord& record() const { return *life_; }

 private:
  template <class T>
  friend class Ref;
  detail::ObjectRecord* life_;

 protected:
  // Last, so that a component's flags share their word: the frame loop reads these and the
  // vtable pointer for every component.
  bool destroyRequested_ = false;
  bool enabledState_ = false;  // components: OnEnable ran and OnDisable has not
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
    if (target) {
      life_ = static_cast<const Object*>(target)->life_;
      detail::Hold(life_);
    }
  }
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
      : Ref(static_cast<T*>(other.get())) {}
  Ref(const Ref& other) : life_(other.life_), ptr_(other.ptr_) { detail::Hold(life_); }
  Ref(Ref&& other) noexcept : life_(other.life_), ptr_(other.ptr_) {
    other.life_ = nullptr;
    other.ptr_ = nullptr;
  }
  Ref& operator=(Ref other) noexcept {
    std::swap(life_, other.life_);
    std::swap(ptr_, other.ptr_);
    return *this;
  }
  ~Ref() { detail::Release(life_); }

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
    detail::Release(life_);
    life_ = nullptr;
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
  detail::ObjectRecord* life_ = nullptr;
  T* ptr_ = nullptr;
};

}  // namespace engine
