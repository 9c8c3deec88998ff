/*
 * Turns a graph's JSON file into a shared asset and builds running copies from it. Read keeps the
 * document, resolves its asset addresses, declares its globals and then builds one throwaway copy
 * to check the file. BuildInto reads the document anew for each copy, so copies share no states,
 * actions or local variables. Registered field readers turn JSON values into variables, events or
 * bindings, and reach the copy's variables and declared events by casting the reader to
 * GraphReader. A defect ends the build through Fail.
 */
#include "engine/flow/graph.h"

#include <set>

#include "engine/flow/fsm.h"

namespace engine {
namespace {

// Reads a graph file for one copy of the graph: bindings go to that copy's variables.
class GraphReader : public JsonReader {
 public:
  GraphReader(const std::string& file,
              const std::map<std::string, Ref<Object>, std::less<>>& assets, FsmVariables& locals)
      : JsonReader(file), assets_(assets), locals_(locals) {}

  FsmVariables& locals() { return locals_; }
  std::set<std::string, std::less<>> events;

 protected:
  // An address recorded without an object counts as missing too. It fails only when a field asks
  // for it, not while the addresses are collected.
  Object* FindAsset(std::string_view address) override {
    auto it = assets_.find(address);
    if (it == assets_.end() || !it->second)
      Fail("asset '" + std::string(address) + "' is not loaded");
    return it->second.get();
  }

 private:
  const std::map<std::string, Ref<Object>, std::less<>>& assets_;
  FsmVariables& locals_;
};

// Sets a variable's value from its JSON literal.
template <class V>
void ReadLiteral(JsonReader& r, const Json& v, V& target) {
  if constexpr (std::is_same_v<V, FsmEnum>) {
    if (v.is_string()) {
      const std::string name = v.get<std::string>();
      for (auto& e : target.names())
        if (e.name == name) {
          target.SetValue(e.value);
          return;
        }
      r.Fail(target.names().empty()
                 ? "the field does not know its enumeration; give the value as a number"
                 : "'" + name + "' is not a member of the field's enumeration");
    }
    target.SetValue(r.Integer(v, INT64_MIN, INT64_MAX));
  } else if constexpr (std::is_same_v<V, FsmArray>) {
    r.ExpectArray(v);
    FsmArrayData data{target.ElementType(), {}};
    auto fill = DefaultArrayItem(data.elementType);
    if (!fill) r.Fail("an array cannot hold arrays");
    for (size_t i = 0; i < v.size(); ++i) {
      JsonReader::Step step(r, i);
      // Starting from a copy of the default selects the element type in the variant, and visit
      // then reads the JSON as that type.
      FsmArrayItem item = *fill;
      std::visit([&](auto& x) { r.ReadValue(v[i], MakeFieldRef(x)); }, item);
      data.values.push_back(std::move(item));
    }
    // Set only after all items are read, so a bad item leaves the target as it was.
    target.SetValue(std::move(data));
  } else {
    typename V::ValueType value{};
    r.ReadValue(v, MakeFieldRef(value));
    target.SetValue(std::move(value));
  }
}

template <class V>
void Bind(JsonReader& r, const Json& v, V& field) {
  auto* graph = dynamic_cast<GraphReader*>(&r);
  if (!graph) r.Fail("variables can be bound only in a flow graph");
  const bool global = v.contains("global");
  JsonReader::Step step(r, global ? "global" : "var");
  const std::string name = r.String(v[global ? "global" : "var"]);
  FsmVariables& scope = global ? FsmVariables::GlobalVariables() : graph->locals();
  NamedVariable* found = scope.Find(name);
  // A global not declared so far is created with the field's own type, so the type check below
  // passes for it; an unknown local variable is an error.
  if (!found && global) {
    scope.Add(MakeVariable(V::kType, name));
    found = scope.Find(name);
  }
  if (!found) r.Fail("the graph has no variable '" + name + "'");
  // Nothing is converted: an FsmFloat field cannot bind to an FsmInt variable.
  auto* typed = dynamic_cast<V*>(found);
  if (!typed)
    r.Fail(std::string(global ? "global " : "") + "variable '" + name + "' is of type " +
           std::string(ToString(found->Type())) + ", the field wants " +
           std::string(ToString(V::kType)));
  field.BindTo(*typed);
}

// null: none; {"var": name} or {"global": name}: bound; anything else: a literal.
template <class V>
void ReadVariableField(JsonReader& r, const Json& v, V& field) {
  // Built apart and moved into the field at the end, so a failed read leaves the field unchanged.
  // Names and element type are carried over because ReadLiteral needs them.
  V made;
  if constexpr (std::is_same_v<V, FsmEnum>) made.SetNames(field.names());
  if constexpr (std::is_same_v<V, FsmArray>) made = FsmArray::Of(field.ElementType());
  if (v.is_null()) {
    V none = V::None();
    if constexpr (std::is_same_v<V, FsmEnum>) none.SetNames(field.names());
    field = std::move(none);
    return;
  }
  // Only a single key makes a binding: {"var": "speed"} binds, while {"var": "speed", "x": 1} is
  // read as a literal.
  if (v.is_object() && v.size() == 1 && (v.contains("var") || v.contains("global"))) {
    made = field;
    Bind(r, v, made);
  } else {
    ReadLiteral(r, v, made);
  }
  field = std::move(made);
}

template <class... V>
bool RegisterVariableReaders() {
  return (RegisterFieldReader<V>(ReadVariableField<V>) && ...);
}

[[maybe_unused]] const bool readers =
    RegisterVariableReaders<FsmFloat, FsmInt, FsmBool, FsmString, FsmVector2, FsmVector3, FsmColor,
                            FsmRect, FsmQuaternion, FsmObject, FsmGameObject, FsmEnum,
                            FsmArray>() &&
    RegisterFieldReader<FsmEvent*>([](JsonReader& r, const Json& v, FsmEvent*& field) {
      if (v.is_null()) {
        field = nullptr;
        return;
      }
      // The check against declared events applies only when a graph is being read; FINISHED needs
      // no declaration, since the graph raises it itself.
      const std::string name = r.String(v);
      if (auto* graph = dynamic_cast<GraphReader*>(&r))
        if (name != FsmEvent::Finished()->Name() && !graph->events.count(name))
          r.Fail("event '" + name + "' is not one of the graph's events");
      field = FsmEvent::GetFsmEvent(name);
    });

// The tag carries only the class; its value is not used. The cast relies on Type() naming the
// variable's real class.
template <class F>
void WithVariable(NamedVariable& variable, F f) {
  WithVariableClass(variable.Type(), [&](auto* tag) {
    f(static_cast<std::remove_pointer_t<decltype(tag)>&>(variable));
  });
}

// The type that member key names.
VariableType ReadType(JsonReader& r, const Json& v, std::string_view key) {
  const std::string text = r.Name(v, key);
  JsonReader::Step step(r, key);
  auto parsed = ParseVariableType(text);
  if (!parsed) r.Fail("'" + text + "' is not a variable type");
  return *parsed;
}

// One {"name", "type", "value", "elementType"} declaration.
std::unique_ptr<NamedVariable> ReadDeclaration(JsonReader& r, const Json& v) {
  r.CheckKeys(v, {"name", "type", "value", "elementType"});
  const std::string name = r.Name(v, "name");
  const VariableType type = ReadType(r, v, "type");
  auto variable = MakeVariable(type, name);
  // The element type has to be set before the value, since ReadLiteral takes the type of the items
  // from the variable.
  if (r.Find(v, "elementType")) {
    const VariableType element = ReadType(r, v, "elementType");
    JsonReader::Step step(r, "elementType");
    if (type != VariableType::Array) r.Fail("only arrays have an element type");
    if (element == VariableType::Array) r.Fail("an array cannot hold arrays");
    static_cast<FsmArray&>(*variable).SetValue(FsmArrayData{element, {}});
  }
  if (const Json* value = r.Find(v, "value")) {
    JsonReader::Step step(r, "value");
    WithVariable(*variable, [&](auto& typed) { ReadLiteral(r, *value, typed); });
  }
  return variable;
}

std::unique_ptr<Object> LoadGraph(AssetSource& source) { return FlowGraphAsset::Read(source); }

[[maybe_unused]] const bool registered = AssetKinds::Register(
    "FlowGraph", {".graph.json"}, true, LoadGraph, std::make_unique<FlowGraphAsset>());
}  // namespace

std::unique_ptr<FlowGraphAsset> FlowGraphAsset::Read(const AssetSource& source) {
  auto asset = std::make_unique<FlowGraphAsset>();
  asset->file_ = source.file;
  asset->document_ = source.json;
  asset->SetName(source.DefaultName());
  // Collected before BuildInto, which looks assets up in this map. Without a findAsset function
  // each address is kept as null.
  for (auto& address : CollectAssetAddresses(source.json))
    asset->assets_[address] = source.findAsset ? source.findAsset(address) : nullptr;
  JsonReader r(source.file);
  // Declared before the check copy is built: a binding to a missing global would create it with a
  // default value, and the declared value would then be ignored.
  r.ForEach(source.json, "globals", false, [&](const Json& v, size_t) {
    auto declared = ReadDeclaration(r, v);
    FsmVariables& scope = FsmVariables::GlobalVariables();
    // The first declaration wins: if one file gives a global 5 and a later one gives it 9, it
    // keeps what it holds and the 9 is dropped. Only a different type is an error.
    if (NamedVariable* existing = scope.Find(declared->Name())) {
      if (existing->Type() != declared->Type())
        r.Fail("global variable '" + declared->Name() + "' exists already with type " +
               std::string(ToString(existing->Type())));
    } else {
      scope.Add(std::move(declared));
    }
  });
  // A copy set up now finds every defect the file has.
  Fsm probe;
  // This copy is never started, so no OnEnter runs. A defect leaves Read as an exception, where
  // Create would log it and return null.
  asset->BuildInto(probe);
  return asset;
}

// No findAsset is set here, so a field that names an asset fails.
std::unique_ptr<FlowGraphAsset> FlowGraphAsset::FromText(std::string_view text,
                                                         const std::string& file) {
  AssetSource source;
  source.type = "FlowGraph";
  source.path = file;
  source.file = file;
  source.json = ParseJson(text, file);
  return Read(source);
}

// Order matters: events and variables come first, because actions and transitions are checked
// against them, and the states are read twice. The first pass creates them by name and the second
// fills them, so a state may lead to one further down the file.
void FlowGraphAsset::BuildInto(Fsm& fsm) const {
  GraphReader r(file_, assets_, fsm.variables_);
  const Json& doc = document_;
  // The key "globals" is accepted here but handled in Read, once per asset rather than once per
  // copy.
  r.CheckKeys(doc,
              {"name", "start", "variables", "globals", "events", "globalTransitions", "states"});
  fsm.name_ = r.String(doc, "name", name());
  for (auto& e : r.Names(doc, "events")) r.events.insert(e);
  r.ForEach(doc, "variables", false, [&](const Json& v, size_t) {
    auto variable = ReadDeclaration(r, v);
    const std::string name = variable->Name();
    if (!fsm.variables_.Add(std::move(variable)))
      r.Fail("variable '" + name + "' is declared twice");
  });
  r.ForEach(doc, "states", true, [&](const Json& v, size_t) {
    r.CheckKeys(v, {"name", "actions", "transitions"});
    auto state = std::make_unique<FsmState>();
    state->name_ = r.Name(v, "name");
    if (fsm.GetState(state->name_)) {
      JsonReader::Step step(r, "name");
      r.Fail("state '" + state->name_ + "' is declared twice");
    }
    fsm.states_.push_back(std::move(state));
  });
  if (fsm.states_.empty()) {
    JsonReader::Step step(r, "states");
    r.Fail("a graph needs at least one state");
  }
  auto readTransitions = [&](const Json& owner, std::string_view key,
                             std::vector<FsmState::Transition>& out) {
    r.ForEach(owner, key, false, [&](const Json& v, size_t) {
      r.CheckKeys(v, {"event", "to"});
      FsmState::Transition t{};
      const std::string event = r.Name(v, "event");
      {
        JsonReader::Step step(r, "event");
        if (event != FsmEvent::Finished()->Name() && !r.events.count(event))
          r.Fail("event '" + event + "' is not one of the graph's events");
        t.event = FsmEvent::GetFsmEvent(event);
        // Interned events compare by address. Duplicates are looked for within one list only: a
        // state and the global list may both handle an event, and the state's transition wins.
        for (auto& earlier : out)
          if (earlier.event == t.event) r.Fail("event '" + event + "' has two transitions");
      }
      const std::string to = r.Name(v, "to");
      JsonReader::Step step(r, "to");
      t.to = fsm.GetState(to);
      if (!t.to) r.Fail("no state is named '" + to + "'");
      out.push_back(t);
    });
  };
  r.ForEach(doc, "states", true, [&](const Json& v, size_t i) {
    FsmState& state = *fsm.states_[i];
    r.ForEach(v, "actions", false, [&](const Json& described, size_t) {
      r.CheckKeys(described, {"type", "fields"});
      const auto& entry = r.RegisteredType<ActionRegistry>(described, "action");
      std::unique_ptr<FsmStateAction> action = entry.create();
      action->fsm_ = &fsm;
      action->state_ = &state;
      action->typeName_ = entry.name;
      // The graph and state are set before Reset, and the fields are read after it, so fields the
      // file leaves out keep their defaults.
      action->Reset();
      r.ReadFieldsMember(described, entry, *action);
      state.actions_.push_back(std::move(action));
    });
    readTransitions(v, "transitions", state.transitions_);
  });
  readTransitions(doc, "globalTransitions", fsm.globalTransitions_);
  const std::string start = r.Name(doc, "start");
  JsonReader::Step step(r, "start");
  fsm.start_ = fsm.GetState(start);
  if (!fsm.start_) r.Fail("no state is named '" + start + "'");
}

}  // namespace engine
