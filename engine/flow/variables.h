#pragma once

// Flow-graph variables. An action field of one of these types is none (it reads its default and
// ignores writes), a literal (its own value), or bound by name to a graph or global variable
// (it reads and writes that variable's storage). A graph's own variables are values of the same
// types, bound to their own storage.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/reflection.h"

namespace engine {

enum class VariableType {
  Float,
  Int,
  Bool,
  GameObject,
  String,
  Vector2,
  Vector3,
  Color,
  Rect,
  Quaternion,
  Object,
  Array,
  Enum,
};
std::string_view ToString(VariableType type);
std::optional<VariableType> ParseVariableType(std::string_view name);

class NamedVariable {
 public:
  virtual ~NamedVariable() = default;
  virtual VariableType Type() const = 0;
  // The name of the variable it is bound to (a graph variable's own name); empty otherwise.
  const std::string& Name() const { return name_; }
  bool IsNone() const { return mode_ == Mode::None; }
  bool UsesVariable() const { return mode_ == Mode::Bound; }

 protected:
  enum class Mode { Literal, None, Bound };
  Mode mode_ = Mode::Literal;
  std::string name_;
};

template <class Self, class T, VariableType K>
class FsmVar : public NamedVariable {
 public:
  using ValueType = T;
  static constexpr VariableType kType = K;

  FsmVar() = default;
  FsmVar(T literal) : literal_(std::move(literal)) {}

  static Self None() {
    Self s;
    s.mode_ = Mode::None;
    return s;
  }
  // A variable with storage of its own: what a graph declares.
  static Self Variable(std::string name, T value = T{}) {
    Self s;
    s.mode_ = Mode::Bound;
    s.name_ = std::move(name);
    s.cell_ = std::make_shared<Cell>(Cell{std::move(value)});
    return s;
  }

  VariableType Type() const override { return K; }
  const T& Value() const {
    static const T none{};
    if (mode_ == Mode::Bound) return cell_->value;
    if (mode_ == Mode::None) return none;
    return literal_;
  }
  void SetValue(T value) {
    if (mode_ == Mode::Bound)
      cell_->value = std::move(value);
    else if (mode_ == Mode::Literal)
      literal_ = std::move(value);
  }
  // Reads and writes the storage of a variable from now on.
  void BindTo(const Self& variable) {
    if (!variable.cell_) return;
    cell_ = variable.cell_;
    name_ = variable.name_;
    mode_ = Mode::Bound;
  }

 protected:
  struct Cell {
    T value;
  };
  T literal_{};
  std::shared_ptr<Cell> cell_;
};

class FsmFloat : public FsmVar<FsmFloat, float, VariableType::Float> {
 public:
  using FsmVar::FsmVar;
};
class FsmInt : public FsmVar<FsmInt, int32_t, VariableType::Int> {
 public:
  using FsmVar::FsmVar;
};
class FsmBool : public FsmVar<FsmBool, bool, VariableType::Bool> {
 public:
  using FsmVar::FsmVar;
};
class FsmString : public FsmVar<FsmString, std::string, VariableType::String> {
 public:
  using FsmVar::FsmVar;
  FsmString(const char* literal) : FsmVar(std::string(literal)) {}
};
class FsmVector2 : public FsmVar<FsmVector2, Vector2, VariableType::Vector2> {
 public:
  using FsmVar::FsmVar;
};
class FsmVector3 : public FsmVar<FsmVector3, Vector3, VariableType::Vector3> {
 public:
  using FsmVar::FsmVar;
};
class FsmColor : public FsmVar<FsmColor, Color, VariableType::Color> {
 public:
  using FsmVar::FsmVar;
};
class FsmRect : public FsmVar<FsmRect, Rect, VariableType::Rect> {
 public:
  using FsmVar::FsmVar;
};
class FsmQuaternion : public FsmVar<FsmQuaternion, Quaternion, VariableType::Quaternion> {
 public:
  using FsmVar::FsmVar;
};
class FsmObject : public FsmVar<FsmObject, Ref<Object>, VariableType::Object> {
 public:
  using FsmVar::FsmVar;
  template <class T>
  T* Get() const {
    return dynamic_cast<T*>(Value().get());
  }
};
class FsmGameObject : public FsmVar<FsmGameObject, Ref<GameObject>, VariableType::GameObject> {
 public:
  using FsmVar::FsmVar;
};

// An enumeration value. The member names, when the field knows its enumeration, let content
// name values by name.
class FsmEnum : public FsmVar<FsmEnum, int64_t, VariableType::Enum> {
 public:
  using FsmVar::FsmVar;
  template <class E>
  static FsmEnum Of(E value) {
    FsmEnum e(static_cast<int64_t>(value));
    e.names_ = EnumNames<E>::Get();
    return e;
  }
  template <class E>
  static FsmEnum NoneOf() {
    FsmEnum e = None();
    e.names_ = EnumNames<E>::Get();
    return e;
  }
  template <class E>
  E Get() const {
    return static_cast<E>(Value());
  }
  template <class E>
  void Set(E value) {
    SetValue(static_cast<int64_t>(value));
  }
  std::span<const EnumEntry> names() const { return names_; }
  void SetNames(std::span<const EnumEntry> names) { names_ = names; }

 private:
  std::span<const EnumEntry> names_;
};

using FsmArrayItem = std::variant<float, int32_t, bool, Ref<GameObject>, std::string, Vector2,
                                  Vector3, Color, Rect, Quaternion, Ref<Object>, int64_t>;
struct FsmArrayData {
  VariableType elementType = VariableType::String;
  std::vector<FsmArrayItem> values;
};
// The value an element of that type has before it is set; none for arrays.
std::optional<FsmArrayItem> DefaultArrayItem(VariableType type);

class FsmArray : public FsmVar<FsmArray, FsmArrayData, VariableType::Array> {
 public:
  using FsmVar::FsmVar;
  static FsmArray Of(VariableType elementType, std::vector<FsmArrayItem> values = {}) {
    return FsmArray(FsmArrayData{elementType, std::move(values)});
  }
  VariableType ElementType() const { return Value().elementType; }
  size_t Length() const { return Value().values.size(); }
  // The element at index as a T; T{} when it is out of range or of another type.
  template <class T>
  T Get(size_t index) const {
    const auto& values = Value().values;
    if (index < values.size())
      if (const T* v = std::get_if<T>(&values[index])) return *v;
    return T{};
  }
  // False (and nothing changes) when the index is out of range or the item of another type.
  bool Set(size_t index, FsmArrayItem item);
  void Resize(size_t length);
};

// The named variables of one graph, or the global ones.
class FsmVariables {
 public:
  static FsmVariables& GlobalVariables();

  // False when the name is taken.
  bool Add(std::unique_ptr<NamedVariable> variable);
  NamedVariable* Find(std::string_view name) const;
  template <class V>
  V* Get(std::string_view name) const {
    return dynamic_cast<V*>(Find(name));
  }
  // Typed look-up by name: null when there is no variable of that name and type.
  FsmFloat* GetFsmFloat(std::string_view name) const { return Get<FsmFloat>(name); }
  FsmInt* GetFsmInt(std::string_view name) const { return Get<FsmInt>(name); }
  FsmBool* GetFsmBool(std::string_view name) const { return Get<FsmBool>(name); }
  FsmString* GetFsmString(std::string_view name) const { return Get<FsmString>(name); }
  FsmVector2* GetFsmVector2(std::string_view name) const { return Get<FsmVector2>(name); }
  FsmVector3* GetFsmVector3(std::string_view name) const { return Get<FsmVector3>(name); }
  FsmColor* GetFsmColor(std::string_view name) const { return Get<FsmColor>(name); }
  FsmRect* GetFsmRect(std::string_view name) const { return Get<FsmRect>(name); }
  FsmQuaternion* GetFsmQuaternion(std::string_view name) const { return Get<FsmQuaternion>(name); }
  FsmObject* GetFsmObject(std::string_view name) const { return Get<FsmObject>(name); }
  FsmGameObject* GetFsmGameObject(std::string_view name) const { return Get<FsmGameObject>(name); }
  FsmEnum* GetFsmEnum(std::string_view name) const { return Get<FsmEnum>(name); }
  FsmArray* GetFsmArray(std::string_view name) const { return Get<FsmArray>(name); }

  std::vector<NamedVariable*> all() const;
  void Clear() {
    variables_.clear();
    order_.clear();
  }

 private:
  std::map<std::string, std::unique_ptr<NamedVariable>, std::less<>> variables_;
  std::vector<NamedVariable*> order_;
};

// A new variable of the type with its own storage and the type's default value.
std::unique_ptr<NamedVariable> MakeVariable(VariableType type, std::string name);

// Calls f with a null pointer of the variable class of the type, for code that works per class.
template <class F>
decltype(auto) WithVariableClass(VariableType type, F f) {
  switch (type) {
    case VariableType::Float:
      return f(static_cast<FsmFloat*>(nullptr));
    case VariableType::Int:
      return f(static_cast<FsmInt*>(nullptr));
    case VariableType::Bool:
      return f(static_cast<FsmBool*>(nullptr));
    case VariableType::GameObject:
      return f(static_cast<FsmGameObject*>(nullptr));
    case VariableType::String:
      return f(static_cast<FsmString*>(nullptr));
    case VariableType::Vector2:
      return f(static_cast<FsmVector2*>(nullptr));
    case VariableType::Vector3:
      return f(static_cast<FsmVector3*>(nullptr));
    case VariableType::Color:
      return f(static_cast<FsmColor*>(nullptr));
    case VariableType::Rect:
      return f(static_cast<FsmRect*>(nullptr));
    case VariableType::Quaternion:
      return f(static_cast<FsmQuaternion*>(nullptr));
    case VariableType::Object:
      return f(static_cast<FsmObject*>(nullptr));
    case VariableType::Array:
      return f(static_cast<FsmArray*>(nullptr));
    case VariableType::Enum:
      break;
  }
  return f(static_cast<FsmEnum*>(nullptr));
}

}  // namespace engine
