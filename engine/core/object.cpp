/*
 * Supplies the memory of objects and their records, and ties the life of each Object to its
 * ObjectRecord. The constructor takes a record from the Objects pool; the destructor marks it dead
 * and drops the object's own hold, so it is freed once no Ref holds it either. Freed blocks
 * collect on a shared list per size class, which Take claims whole before it cuts into a slab.
 * Destroy frees nothing itself but passes the object to World.
 */
#include "engine/core/object.h"

#include <atomic>
#include <new>
#include <type_traits>

#include "engine/core/world.h"

namespace engine {
namespace {
std::atomic<int64_t> lastInstanceId{0};
// Not atomic, so Destroy must not run on two threads at once.
uint64_t destroyRequests = 0;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

// Free lists per 8-byte size class, each class carved from slabs of its own. A type's size is
// a multiple of its alignment, so blocks of a size that needs 16 bytes are 16-aligned.
class SlabPool {
 public:
  static constexpr size_t kGranule = 8;
  static constexpr size_t kClasses = 128;  // up to 1 KiB
  static constexpr size_t kSlab = 16 * 1024;

  // Size 0 is refused because ClassOf would wrap around. 1024 bytes fall in class 127, the last
  // one served; 1025 go to the global allocator.
  static bool Serves(size_t size) { return kPooled && size > 0 && ClassOf(size) < kClasses; }

  void* Take(size_t size) {
    SizeClass& c = classes_[ClassOf(size)];
    const size_t bytes = BlockBytes(size);
    inUse_.fetch_add(bytes, std::memory_order_relaxed);
    // Taking the whole returned list in one exchange means no node is popped from it singly, so a
    // concurrent Give cannot upset a half-done removal. Acquire makes the links written by Give
    // visible here.
    if (!c.free) c.free = c.returned.exchange(nullptr, std::memory_order_acquire);
    if (FreeNode* n = c.free) {
      c.free = n->next;
      return n;
    }
    // What is left of the old slab is given up: 24-byte blocks fill 682 places of a slab and leave
    // 16 bytes unused.
    if (c.slabLeft < bytes) {
      c.slab = static_cast<char*>(::operator new(kSlab));
      c.slabLeft = kSlab;
      slabBytes_ += kSlab;
    }
    void* p = c.slab;
    c.slab += bytes;
    c.slabLeft -= bytes;
    return p;
  }

  void Give(void* p, size_t size) noexcept {
    SizeClass& c = classes_[ClassOf(size)];
    inUse_.fetch_sub(BlockBytes(size), std::memory_order_relaxed);
    // The link is written into the freed block itself, so a free block costs no extra memory.
    auto* n = new (p) FreeNode{c.returned.load(std::memory_order_relaxed)};
    // A failed exchange reloads n->next with the current head, so the empty body is enough to
    // retry.
    while (!c.returned.compare_exchange_weak(n->next, n, std::memory_order_release,
                                             std::memory_order_relaxed)) {
    }
  }

  detail::PoolUse Use() const { return {slabBytes_, inUse_.load(std::memory_order_relaxed)}; }

 private:
  struct FreeNode {
    FreeNode* next;
  };
  struct SizeClass {
    FreeNode* free = nullptr;                  // the main thread's to take from
    std::atomic<FreeNode*> returned{nullptr};  // given back, on any thread
    char* slab = nullptr;
    size_t slabLeft = 0;
  };

  // Rounds up to whole granules, counting from zero: sizes 1 to 8 give class 0, and 20 gives class
  // 2 with blocks of 24 bytes.
  static size_t ClassOf(size_t size) { return (size + kGranule - 1) / kGranule - 1; }
  static size_t BlockBytes(size_t size) { return (ClassOf(size) + 1) * kGranule; }

  SizeClass classes_[kClasses];
  size_t slabBytes_ = 0;
  std::atomic<size_t> inUse_{0};
};

// Made before any code runs and with nothing to tear down, so objects may outlive static
// teardown.
constinit SlabPool pools[2];
static_assert(std::is_trivially_destructible_v<SlabPool>);

SlabPool& PoolOf(detail::Pool pool) { return pools[pool == detail::Pool::Components ? 0 : 1]; }
}  // namespace

namespace detail {
uint64_t DestroyRequestCount() { return destroyRequests; }

void* PoolTake(Pool pool, size_t size) {
  if (!SlabPool::Serves(size)) return ::operator new(size);
  return PoolOf(pool).Take(size);
}

// The size must be the one given to PoolTake, since it alone decides between pool and global
// allocator and picks the size class.
void PoolGive(Pool pool, void* p, size_t size) noexcept {
  if (!p) return;
  if (!SlabPool::Serves(size)) return ::operator delete(p);
  PoolOf(pool).Give(p, size);
}

PoolUse PoolUsage() {
  PoolUse all;
  for (Pool pool : {Pool::Components, Pool::Objects}) {
    const PoolUse use = PoolOf(pool).Use();
    all.slabBytes += use.slabBytes;
    all.bytesInUse += use.bytesInUse;
  }
  return all;
}

void FreeRecord(ObjectRecord* r) noexcept {
  r->~ObjectRecord();
  PoolGive(Pool::Objects, r, sizeof(ObjectRecord));
}
}  // namespace detail

Object::Object()
    : life_(new (detail::PoolTake(detail::Pool::Objects, sizeof(detail::ObjectRecord)))
                detail::ObjectRecord) {
  // Ids start at 1, which leaves 0 free to mean no object in a log entry.
  life_->instanceId = ++lastInstanceId;
}

Object::~Object() {
  // Without this test, an attachOrder held in the same union would be deleted as a pointer.
  if (life_->named) {
    delete life_->name;
    life_->named = false;
  }
  // Cleared before the release, because Refs that keep the record read it to learn that the target
  // is gone. After Release the record may be freed, so life_ must not be used again.
  life_->alive = false;
  detail::Release(life_);
}

const std::string& Object::name() const {
  static const std::string none;
  return life_->named ? *life_->name : none;
}

void Object::SetName(std::string name) {
  if (life_->named) {
    *life_->name = std::move(name);
  } else {
    // The first name overwrites attachOrder, which shares its storage; later names reuse the
    // string.
    life_->name = new std::string(std::move(name));
    life_->named = true;
  }
}

void Destroy(Object* object) {
  ++destroyRequests;
  World::Get().ScheduleDestroy(object);
}

}  // namespace engine
