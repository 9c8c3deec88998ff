#pragma once

// One mechanism lists the designer fields of templates, data assets and flow-graph actions:
// each reflectable class has
//   template <class V> void VisitFields(V& v) { v("fieldName", fieldName); ... }
// (ENGINE_FIELDS(fieldName, ...) writes it where every field goes by its member's name), and a
// registry maps type names to factories. Fields are seen through FieldRef, a typed view
// that readers (content files), copiers (Instantiate) and remappers share.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/base/linked_files.h"
#include "engine/core/macros.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

struct EnumEntry {
  int64_t value;
  std::string_view name;
};

// Specialise to give an enumeration's member names: static std::span<const EnumEntry> Get().
template <class E>
struct EnumNames {
  static std::span<const EnumEntry> Get() { return {}; }
};

enum class FieldKind {
  Bool,
  Int32,
  Int64,
  Float,
  Double,
  String,
  Enum,
  Vector2,
  Vector3,
  Vector4,
  Quaternion,
  Color,
  Rect,
  ObjectRef,  // a Ref<T> to an Object (game object, component or asset)
  List,       // std::vector<T>
  Struct,     // a value with VisitFields of its own
  Custom,     // any other type; readers recognise it by its type
};

class FieldVisitor;
struct FieldRef;

struct FieldOps {
  FieldKind kind;
  std::type_index type;
  void (*assign)(void* dst, const void* src);
  // Enum
  int64_t (*getEnum)(const void*) = nullptr;
  void (*setEnum)(void*, int64_t) = nullptr;
  std::span<const EnumEntry> (*enumNames)() = nullptr;
  // ObjectRef: the target type, and a set that refuses objects of another type
  std::type_index targetType = typeid(void);
  Object* (*getObject)(const void*) = nullptr;
  bool (*setObject)(void*, Object*) = nullptr;
  // List
  size_t (*size)(const void*) = nullptr;
  void (*resize)(void*, size_t) = nullptr;
  FieldRef (*element)(void*, size_t) = nullptr;
  // Struct
  void (*visit)(void*, FieldVisitor&) = nullptr;
};

struct FieldRef {
  void* ptr;
  const FieldOps* ops;
  FieldKind kind() const { return ops->kind; }
  template <class T>
  T& as() const {
    return *static_cast<T*>(ptr);
  }
};

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  virtual void Visit(std::string_view name, FieldRef field) = 0;
};

template <class T>
const FieldOps* OpsFor();

template <class T>
FieldRef MakeFieldRef(T& field) {
  return FieldRef{&field, OpsFor<T>()};
}

// Passes each field of a VisitFields list to a FieldVisitor.
class FieldAdapter {
 public:
  explicit FieldAdapter(FieldVisitor& visitor) : visitor_(visitor) {}
  template <class T>
  void operator()(std::string_view name, T& field) {
    visitor_.Visit(name, MakeFieldRef(field));
  }

 private:
  FieldVisitor& visitor_;
};

template <class T>
concept Reflectable = requires(T& t, FieldAdapter& a) {
  t.VisitFields(a);
};

template <class T>
void VisitFieldsOf(T& value, FieldVisitor& visitor) {
  FieldAdapter adapter(visitor);
  value.VisitFields(adapter);
}

namespace detail {
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
  using Element = T;
};

template <class T>
constexpr FieldKind KindOf() {
  if constexpr (std::is_same_v<T, bool>)
    return FieldKind::Bool;
  else if constexpr (std::is_same_v<T, int32_t>)
    return FieldKind::Int32;
  else if constexpr (std::is_same_v<T, int64_t>)
    return FieldKind::Int64;
  else if constexpr (std::is_same_v<T, float>)
    return FieldKind::Float;
  else if constexpr (std::is_same_v<T, double>)
    return FieldKind::Double;
  else if constexpr (std::is_same_v<T, std::string>)
    return FieldKind::String;
  else if constexpr (std::is_enum_v<T>)
    return FieldKind::Enum;
  else if constexpr (std::is_same_v<T, Vector2>)
    return FieldKind::Vector2;
  else if constexpr (std::is_same_v<T, Vector3>)
    return FieldKind::Vector3;
  else if constexpr (std::is_same_v<T, Vector4>)
    return FieldKind::Vector4;
  else if constexpr (std::is_same_v<T, Quaternion>)
    return FieldKind::Quaternion;
  else if constexpr (std::is_same_v<T, Color>)
    return FieldKind::Color;
  else if constexpr (std::is_same_v<T, Rect>)
    return FieldKind::Rect;
  else if constexpr (IsRef<T>::value)
    return FieldKind::ObjectRef;
  else if constexpr (IsVector<T>::value)
    return FieldKind::List;
  else if constexpr (Reflectable<T>)
    return FieldKind::Struct;
  else
    return FieldKind::Custom;
}
}  // namespace detail

template <class T>
const FieldOps* OpsFor() {
  static const FieldOps ops = [] {
    FieldOps o{detail::KindOf<T>(), typeid(T),
               [](void* d, const void* s) { *static_cast<T*>(d) = *static_cast<const T*>(s); }};
    if constexpr (std::is_enum_v<T>) {
      o.getEnum = [](const void* p) { return static_cast<int64_t>(*static_cast<const T*>(p)); };
      o.setEnum = [](void* p, int64_t v) { *static_cast<T*>(p) = static_cast<T>(v); };
      o.enumNames = [] { return EnumNames<T>::Get(); };
    } else if constexpr (detail::IsRef<T>::value) {
      using Target = typename detail::IsRef<T>::Target;
      o.targetType = typeid(Target);
      o.getObject = [](const void* p) -> Object* { return static_cast<const T*>(p)->get(); };
      o.setObject = [](void* p, Object* obj) {
        if (!obj) {
          *static_cast<T*>(p) = nullptr;
          return true;
        }
        auto* typed = dynamic_cast<Target*>(obj);
        if (!typed) return false;
        *static_cast<T*>(p) = typed;
        return true;
      };
    } else if constexpr (detail::IsVector<T>::value) {
      using E = typename detail::IsVector<T>::Element;
      o.size = [](const void* p) { return static_cast<const T*>(p)->size(); };
      o.resize = [](void* p, size_t n) { static_cast<T*>(p)->resize(n); };
      o.element = [](void* p, size_t i) { return MakeFieldRef<E>((*static_cast<T*>(p))[i]); };
    } else if constexpr (Reflectable<T>) {
      o.visit = [](void* p, FieldVisitor& v) { VisitFieldsOf(*static_cast<T*>(p), v); };
    }
    return o;
  }();
  return &ops;
}

// Copies every field of one reflected value onto another of the same type, then points object
// references found in the remap table at their counterparts.
using ObjectRemap = std::map<const Object*, Object*>;
void CopyFields(const std::function<void(FieldVisitor&)>& visitSource,
                const std::function<void(FieldVisitor&)>& visitTarget, const ObjectRemap* remap);
void RemapObjectRefs(FieldRef field, const ObjectRemap& remap);

// Type names to factories and field lists, for one family of reflected types (components,
// data assets, flow-graph actions). Names are the types' full dotted names.
template <class Base>
class TypeRegistry {
 public:
  struct Entry {
    std::string name;
    std::type_index type;
    std::function<std::unique_ptr<Base>()> create;
    void (*visit)(Base&, FieldVisitor&);
  };

  template <class T>
  static bool Register(std::string name, std::function<std::unique_ptr<Base>()> create = {}) {
    static_assert(std::is_base_of_v<Base, T>);
    if (!create) create = [] { return std::unique_ptr<Base>(new T()); };
    auto& s = storage();
    auto entry = std::make_shared<Entry>(
        Entry{name, typeid(T), std::move(create),
              [](Base& b, FieldVisitor& v) { VisitIfReflectable(static_cast<T&>(b), v); }});
    s.byName[entry->name] = entry;
    s.byType[entry->type] = entry;
    return true;
  }
  // A type not found may be one that the program lost at its link: that is checked first.
  static const Entry* Find(std::string_view name) {
    auto& s = storage();
    auto it = s.byName.find(std::string(name));
    if (it != s.byName.end()) return it->second.get();
    linkage::CheckLinkedWhole();
    return nullptr;
  }
  static const Entry* Find(std::type_index type) {
    auto& s = storage();
    auto it = s.byType.find(type);
    if (it != s.byType.end()) return it->second.get();
    linkage::CheckLinkedWhole();
    return nullptr;
  }
  static const Entry* FindFor(const Base& value) { return Find(typeid(value)); }

 private:
  template <class T>
  static void VisitIfReflectable(T& value, FieldVisitor& v) {
    if constexpr (Reflectable<T>) VisitFieldsOf(value, v);
  }
  struct Storage {
    std::map<std::string, std::shared_ptr<Entry>, std::less<>> byName;
    std::map<std::type_index, std::shared_ptr<Entry>> byType;
  };
  static Storage& storage() {
    static Storage s;
    return s;
  }
};

}  // namespace engine

// The VisitFields of a class whose designer fields go by their members' names, in this order:
// ENGINE_FIELDS(address, verbose, onError) visits v("address", address), then the others.
#define ENGINE_FIELDS(...)                                      \
  template <class V>                                            \
  void VisitFields(V& v) {                                      \
    ENGINE_FOR_EACH(ENGINE_VISIT_FIELD_OF_VISITOR, __VA_ARGS__) \
  }                                                             \
  static_assert(true, "a semicolon after ENGINE_FIELDS(...)")
#define ENGINE_VISIT_FIELD_OF_VISITOR(field) v(#field, field);
