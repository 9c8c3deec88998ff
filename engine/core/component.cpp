#include "engine/core/component.h"

#include "engine/core/game_object.h"
#include "engine/core/world.h"

namespace engine {

template class TypeRegistry<Component>;

uint32_t NextComponentTypeId() {
  static uint32_t last = 0;
  return ++last;
}

namespace {
std::vector<detail::TypeHookRuns>& HookRuns() {
  static auto* runs = new std::vector<detail::TypeHookRuns>();
  return *runs;
}
}  // namespace

const std::vector<detail::TypeHookRuns>& detail::HookRunsByType() { return HookRuns(); }

void detail::SetHookRuns(uint32_t typeId, TypeHookRuns runs) {
  std::vector<TypeHookRuns>& all = HookRuns();
  if (typeId >= all.size()) all.resize(typeId + 1);
  all[typeId] = runs;
}

void detail::CastTable::Set(uint32_t made, uint32_t asked, int32_t offset) {
  if (made >= rows.size()) rows.resize(made + 1);
  std::vector<int32_t>& row = rows[made];
  if (asked >= row.size()) row.resize(asked + 1, kCastUnknown);
  row[asked] = offset;
}

// The frame walks components densely: the base leaves room for an int in 40 bytes.
static_assert(sizeof(Component) <= 40);

namespace {
// Free lists per 8-byte size class, each class carved from slabs of its own, so that
// components of one size lie side by side; memory is reused, never returned. Main thread only,
// like every component. A type's size is a multiple of its alignment, so blocks of a size
// that needs 16 bytes are 16-aligned. Under AddressSanitizer the global allocator serves
// instead, so that use after free is still caught.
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
constexpr size_t kGranule = 8;
constexpr size_t kClasses = 128;  // up to 1 KiB
constexpr size_t kSlab = 16 * 1024;

struct FreeNode {
  FreeNode* next;
};

struct ComponentPool {
  struct SizeClass {
    FreeNode* free = nullptr;
    char* slab = nullptr;
    size_t slabLeft = 0;
  };
  SizeClass classes[kClasses];
  detail::ComponentPoolUse use;

  void* Take(size_t cls) {
    SizeClass& c = classes[cls];
    const size_t bytes = (cls + 1) * kGranule;
    use.bytesInUse += bytes;
    if (FreeNode* n = c.free) {
      c.free = n->next;
      return n;
    }
    if (c.slabLeft < bytes) {
      c.slab = static_cast<char*>(::operator new(kSlab));
      c.slabLeft = kSlab;
      use.slabBytes += kSlab;
    }
    void* p = c.slab;
    c.slab += bytes;
    c.slabLeft -= bytes;
    return p;
  }
  void Give(void* p, size_t cls) {
    use.bytesInUse -= (cls + 1) * kGranule;
    classes[cls].free = new (p) FreeNode{classes[cls].free};
  }
};

ComponentPool& Pool() {
  static ComponentPool* pool = new ComponentPool();
  return *pool;
}

size_t ClassOf(size_t size) { return (size + kGranule - 1) / kGranule - 1; }
}  // namespace

detail::ComponentPoolUse detail::ComponentPoolUsage() { return Pool().use; }

void* Component::operator new(size_t size) {
  if (!kPooled || ClassOf(size) >= kClasses) return ::operator new(size);
  return Pool().Take(ClassOf(size));
}

void Component::operator delete(void* p, size_t size) noexcept {
  if (!p) return;
  if (!kPooled || ClassOf(size) >= kClasses) return ::operator delete(p);
  Pool().Give(p, ClassOf(size));
}

const std::vector<std::unique_ptr<Component>>& detail::ComponentsOf(const GameObject* object) {
  return object->components();
}

Component::~Component() { World::Get().Unregister(this); }

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

const std::string& Component::name() const {
  static const std::string none;
  return gameObject_ ? gameObject_->name() : none;
}

void Component::SetName(std::string name) {
  if (gameObject_) gameObject_->SetName(std::move(name));
}

void Component::SetEnabled(bool enabled) { World::Get().SetEnabled(this, enabled); }

}  // namespace engine
