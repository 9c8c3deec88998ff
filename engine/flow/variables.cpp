/*
 * Names variable types, makes variables from a run-time type, edits arrays with checks and keeps
 * named sets. Work that differs by type goes through WithVariableClass, which turns the enum value
 * into a class. A variable made here has a storage cell that fields bound to it share, so a write
 * through one is read by the others.
 */
#include "engine/flow/variables.h"

#include "engine/core/engine.h"

namespace engine {
namespace {
constexpr std::pair<VariableType, std::string_view> kTypeNames[] = {
    {VariableType::Float, "Float"},     {VariableType::Int, "Int"},
    {VariableType::Bool, "Bool"},       {VariableType::GameObject, "GameObject"},
    {VariableType::String, "String"},   {VariableType::Vector2, "Vector2"},
    {VariableType::Vector3, "Vector3"}, {VariableType::Color, "Color"},
    {VariableType::Rect, "Rect"},       {VariableType::Quaternion, "Quaternion"},
    {VariableType::Object, "Object"},   {VariableType::Array, "Array"},
    {VariableType::Enum, "Enum"},
};

// Fields already bound keep their old cells alive through shared_ptr; a global declared later
// under the same name gets a new cell.
ENGINE_STATIC_RESET([] { FsmVariables::GlobalVariables().Clear(); });
}  // namespace

std::string_view ToString(VariableType type) {
  for (auto& [t, name] : kTypeNames)
    if (t == type) return name;
  return "Unknown";
}

std::optional<VariableType> ParseVariableType(std::string_view name) {
  for (auto& [t, n] : kTypeNames)
    if (n == name) return t;
  return std::nullopt;
}

std::optional<FsmArrayItem> DefaultArrayItem(VariableType type) {
  return WithVariableClass(type, [](auto* tag) -> std::optional<FsmArrayItem> {
    using V = std::remove_pointer_t<decltype(tag)>;
    // FsmArrayItem has no alternative for FsmArrayData, so arrays cannot nest.
    if constexpr (std::is_same_v<V, FsmArray>)
      return std::nullopt;
    else
      return FsmArrayItem(typename V::ValueType{});
  });
}

bool FsmArray::Set(size_t index, FsmArrayItem item) {
  FsmArrayData data = Value();
  if (index >= data.values.size()) return false;
  auto fits = DefaultArrayItem(data.elementType);
  // Comparing variant indexes tells Int from Enum: an Enum array holds int64_t and refuses an
  // int32_t item.
  if (!fits || fits->index() != item.index()) return false;
  data.values[index] = std::move(item);
  SetValue(std::move(data));
  return true;
}

void FsmArray::Resize(size_t length) {
  FsmArrayData data = Value();
  auto fill = DefaultArrayItem(data.elementType);
  if (!fill) return;
  // Growing an Int array from 2 to 4 appends two zeros; shrinking drops the tail.
  data.values.resize(length, *fill);
  SetValue(std::move(data));
}

FsmVariables& FsmVariables::GlobalVariables() {
  static FsmVariables globals;
  return globals;
}

bool FsmVariables::Add(std::unique_ptr<NamedVariable> variable) {
  if (!variable || variable->Name().empty() || variables_.count(variable->Name())) return false;
  // Taken before the move below empties the pointer; the object stays where it is, so this holds
  // until Clear().
  order_.push_back(variable.get());
  variables_.emplace(variable->Name(), std::move(variable));
  return true;
}

NamedVariable* FsmVariables::Find(std::string_view name) const {
  auto it = variables_.find(name);
  return it == variables_.end() ? nullptr : it->second.get();
}

std::vector<NamedVariable*> FsmVariables::all() const { return order_; }

std::unique_ptr<NamedVariable> MakeVariable(VariableType type, std::string name) {
  return WithVariableClass(type, [&](auto* tag) -> std::unique_ptr<NamedVariable> {
    using V = std::remove_pointer_t<decltype(tag)>;
    // Variable() gives it a cell; BindTo ignores a source without one.
    return std::make_unique<V>(V::Variable(std::move(name)));
  });
}

}  // namespace engine
