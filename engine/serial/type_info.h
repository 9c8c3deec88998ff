#pragma once

// Descriptors of the types that the JSON object serializer reads and writes. A class lists its
// fields once, in declaration order, in a static Describe:
//
//   static void Describe(engine::serial::TypeBuilder<Login>& d) {
//     d.Name("com.example.Login").Base<Message>().Field("user", &Login::user);
//   }
//
// and a .cpp registers it by its full name with ENGINE_SERIAL_REGISTER(Login). A class that has
// a constructor taking engine::serial::Blank is built with it when read, so that every field
// the text lacks is null, 0 or false; any other class is built with its default constructor.
// Member initializers run for the blank constructor too, so a described class gives its
// fields starting values that are not blank in its ordinary constructors instead.

#include <any>
#include <charconv>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/base/date_time.h"
#include "engine/core/macros.h"
#include "engine/core/reflection.h"

namespace engine::serial {

struct Blank {
  explicit Blank() = default;
};
inline constexpr Blank blank{};

// Marks an enumeration whose values combine members bit by bit.
template <class E>
struct IsFlags : std::false_type {};

enum class Kind {
  Bool,
  Int,
  UInt,
  Float,
  String,
  Bytes,
  Enum,
  DateTime,
  Optional,
  Pointer,
  List,
  Map,
  Object,
  Json  // any JSON value, kept as it stands
};

struct TypeInfo;
using TypeRef = const TypeInfo& (*)();

struct FieldInfo {
  std::string name;
  TypeRef type;
  std::function<void*(void*)> access;  // the field inside an object of the describing class
  void* In(void* object) const { return access(object); }
  const void* In(const void* object) const { return access(const_cast<void*>(object)); }
};

struct TypeInfo {
  Kind kind;
  std::type_index type;
  std::string name{};  // the full dotted name of a described class; a readable name otherwise
  bool named = false;  // the name was given by Describe
  std::shared_ptr<void> (*create)() = nullptr;  // a new blank value; null for abstract classes

  // Int, UInt, Enum: the value widened to 64 bits; Float: to double.
  int64_t (*getInt)(const void*) = nullptr;
  void (*setInt)(void*, int64_t) = nullptr;
  int64_t minInt = 0, maxInt = 0;
  uint64_t (*getUInt)(const void*) = nullptr;
  void (*setUInt)(void*, uint64_t) = nullptr;
  uint64_t maxUInt = 0;
  double (*getFloat)(const void*) = nullptr;
  void (*setFloat)(void*, double) = nullptr;
  bool single = false;  // a 32-bit float

  // Enum
  std::span<const EnumEntry> (*enumNames)() = nullptr;
  bool flags = false;

  // Optional, Pointer, List, Map: the element (for a map, the value) type.
  TypeRef element = nullptr;
  // Optional, Pointer: the held value, or null when there is none.
  const void* (*value)(const void*) = nullptr;
  void (*reset)(void*) = nullptr;
  // Optional: holds a blank value and returns it.
  void* (*emplace)(void*) = nullptr;
  // Pointer: the object's most derived described type and address (the element type when the
  // object's class is not registered); holding an object of a type in the element's family.
  const TypeInfo& (*dynamicType)(const void* slot, const void** object) = nullptr;
  void (*assign)(void* slot, std::shared_ptr<void> object, const TypeInfo& type) = nullptr;
  std::shared_ptr<void> (*share)(const void* slot) = nullptr;

  // List, Map
  size_t (*size)(const void*) = nullptr;
  const void* (*at)(const void*, size_t) = nullptr;
  void* (*append)(void*) = nullptr;
  void (*clear)(void*) = nullptr;  // List, Map, Bytes
  // Map: keys are texts, or 32-bit integers written as decimal texts. A read starts from a
  // freshly made map (`clear`), so a map class whose constructor holds entries keeps them.
  void (*forEach)(const void*,
                  const std::function<void(const std::string&, const void*)>&) = nullptr;
  // The slot of a new entry; null for a key that does not convert.
  void* (*insert)(void*, const std::string& key) = nullptr;
  // Bytes
  std::vector<uint8_t>* (*bytes)(void*) = nullptr;

  // Object: the base class and the address of its part, every field (the base's first), the
  // attributes of the class itself, and the shared pointer type that reads hold it in.
  const TypeInfo* base = nullptr;
  void* (*toBase)(void*) = nullptr;
  std::vector<FieldInfo> fields{};
  std::unordered_map<std::string, size_t> fieldIndex{};
  std::vector<std::any> attributes{};
  TypeRef pointer = nullptr;

  const FieldInfo* FindField(const std::string& fieldName) const {
    auto it = fieldIndex.find(fieldName);
    return it == fieldIndex.end() ? nullptr : &fields[it->second];
  }
  bool IsOrDerivesFrom(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
      if (t->type == other.type) return true;
    return false;
  }
  // The address of the `target` part of an object of this type, or null outside its family.
  void* UpcastTo(void* object, const TypeInfo& target) const {
    const TypeInfo* t = this;
    while (t->type != target.type) {
      if (!t->base) return nullptr;
      object = t->toBase(object);
      t = t->base;
    }
    return object;
  }
  // The nearest attribute of type A, declared on the class or inherited.
  template <class A>
  const A* FindAttribute() const {
    for (const TypeInfo* t = this; t; t = t->base)
      for (const auto& a : t->attributes)
        if (const A* found = std::any_cast<A>(&a)) return found;
    return nullptr;
  }
};

template <class T>
const TypeInfo& TypeOf();

// Described classes by full name and by C++ type.
class Registry {
 public:
  static void Add(const TypeInfo& type);
  static const TypeInfo* Find(std::string_view fullName);
  static const TypeInfo* Find(std::type_index type);
};

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  TypeBuilder& Name(std::string fullName) {
    info_.name = std::move(fullName);
    info_.named = true;
    return *this;
  }
  // The base class's fields come first; call before any Field.
  template <class B>
  TypeBuilder& Base() {
    static_assert(std::is_base_of_v<B, T>);
    if (info_.base || !info_.fields.empty())
      throw std::logic_error("Base must come first and once in " + info_.name);
    const TypeInfo& base = TypeOf<B>();
    info_.base = &base;
    info_.toBase = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
    for (const FieldInfo& f : base.fields)
      Add(FieldInfo{f.name, f.type, [inner = f.access](void* p) {
                      return inner(static_cast<B*>(static_cast<T*>(p)));
                    }});
    return *this;
  }
  template <class M>
  TypeBuilder& Field(std::string fieldName, M T::*member) {
    Add(FieldInfo{std::move(fieldName), &TypeOf<M>,
                  [member](void* p) -> void* { return &(static_cast<T*>(p)->*member); }});
    return *this;
  }
  template <class A>
  TypeBuilder& Attribute(A attribute) {
    info_.attributes.emplace_back(std::move(attribute));
    return *this;
  }
  // For a class that has no pure virtual member but must never be built.
  TypeBuilder& Abstract() {
    info_.create = nullptr;
    return *this;
  }

 private:
  void Add(FieldInfo field) {
    if (!info_.fieldIndex.emplace(field.name, info_.fields.size()).second)
      throw std::logic_error("Field " + field.name + " is described twice in " + info_.name);
    info_.fields.push_back(std::move(field));
  }
  TypeInfo& info_;
};

namespace detail {

template <class T>
concept Described = requires(TypeBuilder<T>& b) {
  T::Describe(b);
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {
  using Element = T;
};
template <class T>
struct IsShared : std::false_type {};
template <class T>
struct IsShared<std::shared_ptr<T>> : std::true_type {
  using Element = T;
};
// std::map with text or 32-bit integer keys, or a class derived from one.
template <class T>
concept WireMap = requires {
  typename T::key_type;
  typename T::mapped_type;
}
&&std::is_base_of_v<std::map<typename T::key_type, typename T::mapped_type>, T> &&
    (std::is_same_v<typename T::key_type, std::string> ||
     std::is_same_v<typename T::key_type, int32_t>);

// A map key from its wire text: an int32 key only from plain decimal digits with an optional
// leading "-", in range.
template <class K>
std::optional<K> MapKey(const std::string& text) {
  if constexpr (std::is_same_v<K, std::string>) {
    return text;
  } else {
    K key{};
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, key);
    if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
    return key;
  }
}
template <class K>
std::string MapKeyText(const K& key) {
  if constexpr (std::is_same_v<K, std::string>)
    return key;
  else
    return std::to_string(key);
}

// A new value as a read starts it: blank for classes that have a blank constructor.
template <class T>
T MakeBlank() {
  if constexpr (std::is_constructible_v<T, Blank>)
    return T(blank);
  else
    return T();
}

template <class T>
std::shared_ptr<void> CreateBlank() {
  if constexpr (std::is_abstract_v<T>)
    return nullptr;
  else if constexpr (std::is_constructible_v<T, Blank>)
    return std::make_shared<T>(blank);
  else if constexpr (std::is_default_constructible_v<T>)
    return std::make_shared<T>();
  else
    return nullptr;
}

template <class E>
const TypeInfo& DynamicType(const void* slot, const void** object) {
  const E* p = static_cast<const std::shared_ptr<E>*>(slot)->get();
  *object = p;
  if constexpr (std::is_polymorphic_v<E>) {
    if (typeid(*p) != typeid(E)) {
      if (const TypeInfo* t = Registry::Find(std::type_index(typeid(*p)))) {
        *object = dynamic_cast<const void*>(p);
        return *t;
      }
    }
  }
  return TypeOf<E>();
}

template <class T>
TypeInfo Build() {
  using engine::DateTime;
  TypeInfo info{.kind = Kind::Object, .type = typeid(T)};
  if constexpr (std::is_default_constructible_v<T>)
    info.create = [] { return std::static_pointer_cast<void>(std::make_shared<T>()); };

  if constexpr (std::is_same_v<T, bool>) {
    info.kind = Kind::Bool;
    info.name = "bool";
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    static_assert(!std::is_same_v<T, char>, "use a sized integer or a string");
    info.kind = Kind::Int;
    info.name = "int" + std::to_string(8 * sizeof(T));
    info.minInt = std::numeric_limits<T>::min();
    info.maxInt = std::numeric_limits<T>::max();
    info.getInt = [](const void* p) { return static_cast<int64_t>(*static_cast<const T*>(p)); };
    info.setInt = [](void* p, int64_t v) { *static_cast<T*>(p) = static_cast<T>(v); };
  } else if constexpr (std::is_integral_v<T>) {
    info.kind = Kind::UInt;
    info.name = "uint" + std::to_string(8 * sizeof(T));
    info.maxUInt = std::numeric_limits<T>::max();
    info.getUInt = [](const void* p) { return static_cast<uint64_t>(*static_cast<const T*>(p)); };
    info.setUInt = [](void* p, uint64_t v) { *static_cast<T*>(p) = static_cast<T>(v); };
  } else if constexpr (std::is_floating_point_v<T>) {
    info.kind = Kind::Float;
    info.name = sizeof(T) == 4 ? "float" : "double";
    info.single = sizeof(T) == 4;
    info.getFloat = [](const void* p) { return static_cast<double>(*static_cast<const T*>(p)); };
    info.setFloat = [](void* p, double v) { *static_cast<T*>(p) = static_cast<T>(v); };
  } else if constexpr (std::is_same_v<T, std::string>) {
    info.kind = Kind::String;
    info.name = "string";
  } else if constexpr (std::is_same_v<T, DateTime>) {
    info.kind = Kind::DateTime;
    info.name = "DateTime";
  } else if constexpr (std::is_enum_v<T>) {
    using U = std::underlying_type_t<T>;
    info.kind = Kind::Enum;
    info.name = typeid(T).name();
    info.minInt = std::is_signed_v<U> ? static_cast<int64_t>(std::numeric_limits<U>::min()) : 0;
    info.maxInt = sizeof(U) < 8 || std::is_signed_v<U>
                      ? static_cast<int64_t>(std::numeric_limits<U>::max())
                      : std::numeric_limits<int64_t>::max();
    info.getInt = [](const void* p) { return static_cast<int64_t>(*static_cast<const T*>(p)); };
    info.setInt = [](void* p, int64_t v) { *static_cast<T*>(p) = static_cast<T>(v); };
    info.enumNames = [] { return EnumNames<T>::Get(); };
    info.flags = IsFlags<T>::value;
  } else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
    info.kind = Kind::Bytes;
    info.name = "bytes";
    info.clear = [](void* p) { static_cast<T*>(p)->clear(); };
    info.bytes = [](void* p) { return static_cast<T*>(p); };
  } else if constexpr (IsOptional<T>::value) {
    using E = typename IsOptional<T>::Element;
    info.kind = Kind::Optional;
    info.name = "optional";
    info.element = &TypeOf<E>;
    info.value = [](const void* p) -> const void* {
      const T& o = *static_cast<const T*>(p);
      return o ? &*o : nullptr;
    };
    info.reset = [](void* p) { static_cast<T*>(p)->reset(); };
    info.emplace = [](void* p) -> void* { return &static_cast<T*>(p)->emplace(MakeBlank<E>()); };
  } else if constexpr (IsShared<T>::value) {
    using E = typename IsShared<T>::Element;
    info.kind = Kind::Pointer;
    info.name = "pointer";
    info.element = &TypeOf<E>;
    info.value = [](const void* p) -> const void* { return static_cast<const T*>(p)->get(); };
    info.reset = [](void* p) { static_cast<T*>(p)->reset(); };
    info.dynamicType = &DynamicType<E>;
    info.assign = [](void* slot, std::shared_ptr<void> object, const TypeInfo& type) {
      void* part = type.UpcastTo(object.get(), TypeOf<E>());
      if (!part) throw std::logic_error(type.name + " is not of the family of " + TypeOf<E>().name);
      *static_cast<T*>(slot) = std::shared_ptr<E>(std::move(object), static_cast<E*>(part));
    };
    info.share = [](const void* slot) -> std::shared_ptr<void> {
      return *static_cast<const T*>(slot);
    };
  } else if constexpr (engine::detail::IsVector<T>::value) {
    using E = typename engine::detail::IsVector<T>::Element;
    info.kind = Kind::List;
    info.name = "list";
    info.element = &TypeOf<E>;
    info.size = [](const void* p) { return static_cast<const T*>(p)->size(); };
    info.at = [](const void* p, size_t i) -> const void* {
      return &(*static_cast<const T*>(p))[i];
    };
    info.append = [](void* p) -> void* {
      return &static_cast<T*>(p)->emplace_back(MakeBlank<E>());
    };
    info.clear = [](void* p) { static_cast<T*>(p)->clear(); };
  } else if constexpr (std::is_same_v<T, nlohmann::ordered_json>) {
    info.kind = Kind::Json;
    info.name = "json";
  } else if constexpr (WireMap<T>) {
    using K = typename T::key_type;
    using E = typename T::mapped_type;
    info.kind = Kind::Map;
    info.name = "map";
    info.element = &TypeOf<E>;
    info.size = [](const void* p) { return static_cast<const T*>(p)->size(); };
    info.forEach = [](const void* p,
                      const std::function<void(const std::string&, const void*)>& visit) {
      for (const auto& [key, value] : *static_cast<const T*>(p)) visit(MapKeyText(key), &value);
    };
    info.insert = [](void* p, const std::string& text) -> void* {
      std::optional<K> key = MapKey<K>(text);
      if (!key) return nullptr;
      E& slot = (*static_cast<T*>(p))[*key];
      slot = MakeBlank<E>();
      return &slot;
    };
    info.clear = [](void* p) { *static_cast<T*>(p) = T(); };
  } else {
    static_assert(Described<T>, "the serializer needs a static Describe(TypeBuilder<T>&)");
    info.kind = Kind::Object;
    info.name = typeid(T).name();
    info.create = &CreateBlank<T>;
    info.pointer = &TypeOf<std::shared_ptr<T>>;
    TypeBuilder<T> builder(info);
    T::Describe(builder);
  }
  return info;
}

const TypeInfo* Publish(TypeInfo info);

}  // namespace detail

template <class T>
const TypeInfo& TypeOf() {
  static const TypeInfo* info = detail::Publish(detail::Build<T>());
  return *info;
}

}  // namespace engine::serial

// Makes a described class known by its full name, so that type tags can name it.
#define ENGINE_SERIAL_REGISTER(T)                                                      \
  [[maybe_unused]] static const bool ENGINE_CONCAT(engine_serial_type_, __COUNTER__) = \
      (::engine::serial::TypeOf<T>(), true)
