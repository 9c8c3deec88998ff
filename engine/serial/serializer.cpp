/*
 * Turns values in memory into JSON trees and back by walking type descriptions, and keeps the
 * process-wide table where those descriptions are found by name or by C++ type. Writing unwraps
 * optional values and pointers first, then offers the value to the converters, and falls back to a
 * default for its kind; reading asks the converters first and unwraps afterwards. Both directions
 * recurse through the same entry points, so converters are consulted at every depth. Text passes
 * through a tree on the way in and out, except for plain Base64 strings, which are decoded
 * directly. Read errors gain their place in the text as they travel up through lists and fields.
 */
#include "engine/serial/serializer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>

#include "engine/base/base64.h"
#include "engine/base/linked_files.h"
#include "engine/base/text.h"
#include "engine/serial/json_text.h"

namespace engine::serial {
namespace {

// Both maps hold plain pointers and own nothing, so a registered TypeInfo must never be destroyed
// or moved. The mutex guards both maps.
struct RegistryState {
  std::mutex mutex;
  std::unordered_map<std::string, const TypeInfo*> byName;
  std::unordered_map<std::type_index, const TypeInfo*> byType;
};
RegistryState& State() {
  // Built at the first call, so that a static initializer in another source file can register a
  // type whatever the order of initialization.
  static RegistryState s;
  return s;
}

[[noreturn]] void Fail(const TypeInfo& type, const Json& in) {
  throw ReadError("Cannot convert " + std::string(in.type_name()) + " to " + type.name);
}

// A whole JSON number within [min, max], as a 64-bit integer.
bool IntegerOf(const Json& in, int64_t min, int64_t max, int64_t& value) {
  // Tested before the signed case, because is_number_integer() is also true for unsigned numbers
  // and a value above INT64_MAX would turn negative there. Only max is compared, so callers pass a
  // min of zero or less, and a max that is not negative: the cast would make a huge bound of it.
  if (in.is_number_unsigned()) {
    uint64_t u = in.get<uint64_t>();
    if (u > static_cast<uint64_t>(max)) return false;
    value = static_cast<int64_t>(u);
    return true;
  }
  if (in.is_number_integer()) {
    value = in.get<int64_t>();
    return value >= min && value <= max;
  }
  // A number written with a fraction or exponent counts when it is whole: 3.0 reads as 3 and 1e3
  // as 1000, while 2.5 is refused.
  if (in.is_number_float()) {
    double d = in.get<double>();
    if (d != std::trunc(d) || !(d >= static_cast<double>(min) && d <= static_cast<double>(max)))
      return false;
    value = static_cast<int64_t>(d);
    return value >= min && value <= max;
  }
  return false;
}

// Reads an enumeration name, a list of flag names, or a number in text.
bool EnumFromText(const TypeInfo& type, std::string_view text, int64_t& value) {
  text = TrimSpace(text);
  if (text.empty()) return false;
  if (text[0] == '-' || text[0] == '+' || (text[0] >= '0' && text[0] <= '9')) {
    // from_chars takes a minus sign but no plus sign, so a leading plus is stepped over.
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    // The number must reach the end of the text: "12" is read, "12x" is refused, and so is one
    // that overflows 64 bits.
    return error == std::errc() && end == text.data() + text.size();
  }
  auto names = type.enumNames();
  // Two passes, so that an exact name wins over an earlier member that differs from it only in
  // letter case.
  auto lookup = [&](std::string_view name, int64_t& v) {
    for (const auto& e : names)
      if (e.name == name) return v = e.value, true;
    for (const auto& e : names)
      if (EqualsIgnoreCase(e.name, name)) return v = e.value, true;
    return false;
  };
  if (!type.flags) return lookup(text, value);
  // Members are combined bit by bit: with Read = 1 and Write = 2, "Read, Write" gives 3. One
  // unknown name refuses the whole list, and value is then left untouched because it is assigned
  // only after the last part.
  int64_t combined = 0;
  while (true) {
    size_t comma = text.find(',');
    int64_t part;
    // Without a further comma the length is npos, and substr takes all the remaining text.
    if (!lookup(TrimSpace(text.substr(0, comma)), part)) return false;
    combined |= part;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  value = combined;
  return true;
}

// Shared by the default reading and StringEnumConverter, which is why names are accepted with or
// without that converter. The target is set only after the conversion succeeded.
void ReadEnum(const Json& in, const TypeInfo& type, void* value) {
  int64_t v;
  if (in.is_string()) {
    if (!EnumFromText(type, in.get_ref<const std::string&>(), v))
      throw ReadError("Requested value '" + in.get<std::string>() + "' was not found in " +
                      type.name);
  } else if (!IntegerOf(in, type.minInt, type.maxInt, v)) {
    Fail(type, in);
  }
  type.setInt(value, v);
}

// Gives the empty string when the value has no name, which StringEnumConverter::Write takes as the
// sign to write the number. Where several members share a value, the first one listed gives the
// name.
std::string EnumText(const TypeInfo& type, int64_t value) {
  auto names = type.enumNames();
  for (const auto& e : names)
    if (e.value == value) return std::string(e.name);
  if (type.flags && value != 0) {
    // Greedy from the largest member down; leftover bits mean the value has no name.
    std::vector<std::string_view> parts;
    int64_t rest = value;
    std::vector<EnumEntry> sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.value > b.value; });
    for (const auto& e : sorted) {
      // With Read = 1, Write = 2, All = 3 and Exec = 4, the value 7 takes Exec (rest 3), then All
      // (rest 0), and Write and Read no longer match. A zero member is passed over, since it would
      // match any rest.
      if (e.value != 0 && (rest & e.value) == e.value) {
        parts.push_back(e.name);
        rest &= ~e.value;
      }
    }
    if (rest == 0) {
      std::string out;
      // The parts were collected from the largest down; going backwards lists the smallest first,
      // so the example above becomes "All, Exec".
      for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (!out.empty()) out += ", ";
        out += *it;
      }
      return out;
    }
  }
  return {};
}

Json FloatJson(const TypeInfo& type, double d) {
  if (!type.single || !std::isfinite(d)) return d;
  // The shortest text of the single-precision value, so 0.1f writes as 0.1.
  char buf[32];
  auto [end, error] = std::to_chars(buf, buf + sizeof buf, static_cast<float>(d));
  // Parsing the short text as a double gives the double nearest to 0.1. Widening the float
  // directly would give 0.10000000149011612, and the tree would write all those digits.
  double wide = d;
  std::from_chars(buf, end, wide);
  return wide;
}

}  // namespace

void Registry::Add(const TypeInfo& type) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  // emplace keeps the first description of a type; a later one for the same type does not replace
  // it.
  s.byType.emplace(type.type, &type);
  if (type.kind == Kind::Object && type.named) {
    auto [it, added] = s.byName.emplace(type.name, &type);
    // Registering the same class again under its name is accepted. Two different classes under one
    // name are refused, since a lookup by name could return only one of them.
    if (!added && it->second->type != type.type)
      throw std::logic_error("Two classes are named " + type.name);
  }
}

const TypeInfo* Registry::Find(std::string_view fullName) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  auto it = s.byName.find(std::string(fullName));
  if (it != s.byName.end()) return it->second;
  // Reached only on a miss, with the registry's lock still held. The mutex is not recursive, so
  // nothing called from here may use the Registry.
  linkage::CheckLinkedWhole();  // the class may be one the program lost at its link
  return nullptr;
}

const TypeInfo* Registry::Find(std::type_index type) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  auto it = s.byType.find(type);
  return it == s.byType.end() ? nullptr : it->second;
}

namespace detail {
// The description is moved to its final address before it is registered, because the registry
// stores that address. The caller gets this new copy even when the registry already held one for
// the same type.
const TypeInfo* Publish(TypeInfo info) {
  const TypeInfo* published = new TypeInfo(std::move(info));  // lives as long as the program
  Registry::Add(*published);
  return published;
}
}  // namespace detail

// The first converter that claims the type wins, so their order in the list matters. Null means
// the default applies.
const Converter* Serializer::ConverterFor(const TypeInfo& type) const {
  for (const auto& c : converters_)
    if (c->CanConvert(type)) return c.get();
  return nullptr;
}

void Serializer::Write(const TypeInfo& type, const void* value, Json& out) const {
  if (type.kind == Kind::Optional) {
    const void* held = type.value(value);
    if (!held) {
      out = nullptr;
      return;
    }
    // Goes back through Write rather than WriteDefault, so that nested optionals are unwrapped too
    // and converters see the held type.
    Write(type.element(), held, out);
    return;
  }
  if (type.kind == Kind::Pointer) {
    if (!type.value(value)) {
      out = nullptr;
      return;
    }
    // The object is written by the description of its actual class, not the declared one. Its
    // address comes back separately, since a base class part need not start where the whole object
    // does.
    const void* object;
    const TypeInfo& dynamic = type.dynamicType(value, &object);
    Write(dynamic, object, out);
    return;
  }
  if (const Converter* c = ConverterFor(type)) return c->Write(*this, type, value, out);
  WriteDefault(type, value, out);
}

// Called by Write once no converter has claimed the type. Elements and fields go back to Write, so
// a converter still gets its turn inside a default list, map or object.
void Serializer::WriteDefault(const TypeInfo& type, const void* value, Json& out) const {
  switch (type.kind) {
    case Kind::Bool:
      out = *static_cast<const bool*>(value);
      break;
    case Kind::Int:
      out = type.getInt(value);
      break;
    case Kind::UInt:
      out = type.getUInt(value);
      break;
    case Kind::Float:
      out = FloatJson(type, type.getFloat(value));
      break;
    case Kind::String:
      out = *static_cast<const std::string*>(value);
      break;
    case Kind::Bytes:
      // The accessor takes a mutable pointer, hence the cast; the bytes are only read here.
      out = Base64Encode(*type.bytes(const_cast<void*>(value)));
      break;
    case Kind::Enum:
      out = type.getInt(value);
      break;
    case Kind::DateTime:
      out = static_cast<const DateTime*>(value)->ToString("o");
      break;
    case Kind::List: {
      out = Json::array();
      size_t n = type.size(value);
      const TypeInfo& element = type.element();
      for (size_t i = 0; i < n; ++i) {
        // A null place is added first and the element is written straight into it, which saves
        // moving a finished subtree. back() is asked anew each time because push_back may move the
        // earlier elements.
        out.push_back(nullptr);
        Write(element, type.at(value, i), out.back());
      }
      break;
    }
    case Kind::Map: {
      out = Json::object();
      ReserveProperties(out, type.size(value));
      const TypeInfo& element = type.element();
      type.forEach(value, [&](const std::string& key, const void* v) {
        // The key is appended without a search for duplicates, so this relies on each key of the
        // map having its own text.
        Write(element, v, AppendProperty(out, key));
      });
      break;
    }
    case Kind::Object:
      out = Json::object();
      WriteFields(type, value, out);
      break;
    case Kind::Json:
      out = *static_cast<const Json*>(value);
      break;
    case Kind::Optional:
    case Kind::Pointer:
      break;  // unwrapped by Write
  }
}

void Serializer::WriteFields(const TypeInfo& type, const void* object, Json& out,
                             std::string_view skip) const {
  // One place more than the fields need, so a caller can add a property of its own without growing
  // the storage. Properties already in an object are kept; an out that is no object is replaced by
  // an empty one.
  ReserveProperties(out, type.fields.size() + 1);
  for (const FieldInfo& f : type.fields) {
    if (!skip.empty() && f.name == skip) continue;
    Write(f.type(), f.In(object), AppendProperty(out, f.name));
  }
}

// A converter is asked before null, optionals and pointers are dealt with, so one that claims such
// a type has to handle null itself.
void Serializer::Read(const Json& in, const TypeInfo& type, void* value) const {
  if (const Converter* c = ConverterFor(type)) return c->Read(*this, type, in, value);
  ReadDefault(in, type, value);
}

// Null is accepted by strings, bytes, optionals, pointers, lists, maps, objects and raw JSON, and
// refused by the other kinds. A failure inside a list, map or object leaves the parts read before
// it in place.
void Serializer::ReadDefault(const Json& in, const TypeInfo& type, void* value) const {
  switch (type.kind) {
    case Kind::Bool:
      if (!in.is_boolean()) Fail(type, in);
      *static_cast<bool*>(value) = in.get<bool>();
      break;
    case Kind::Int: {
      int64_t v;
      if (!IntegerOf(in, type.minInt, type.maxInt, v)) Fail(type, in);
      type.setInt(value, v);
      break;
    }
    case Kind::UInt: {
      // Whole numbers that are not negative are taken as 64-bit unsigned directly, since IntegerOf
      // works in signed integers and would lose the upper half of the range, such as
      // 18446744073709551615.
      if (in.is_number_unsigned() || (in.is_number_integer() && in.get<int64_t>() >= 0)) {
        uint64_t v = in.get<uint64_t>();
        if (v > type.maxUInt) Fail(type, in);
        type.setUInt(value, v);
        break;
      }
      int64_t v;
      // Negative integers, floats and values that are no numbers get here. The lower bound of 0
      // refuses the negative ones, and a whole float such as 5.0 is read as 5.
      if (!IntegerOf(in, 0, static_cast<int64_t>(std::min<uint64_t>(type.maxUInt, INT64_MAX)), v))
        Fail(type, in);
      type.setUInt(value, static_cast<uint64_t>(v));
      break;
    }
    case Kind::Float:
      if (!in.is_number()) Fail(type, in);
      type.setFloat(value, in.get<double>());
      break;
    case Kind::String:
      if (in.is_null())
        static_cast<std::string*>(value)->clear();
      else if (in.is_string())
        *static_cast<std::string*>(value) = in.get_ref<const std::string&>();
      else if (in.is_number() || in.is_boolean())
        *static_cast<std::string*>(value) = in.dump();
      else
        Fail(type, in);
      break;
    case Kind::Bytes: {
      if (in.is_null()) {
        type.clear(value);
        break;
      }
      if (!in.is_string()) Fail(type, in);
      auto bytes = Base64Decode(in.get_ref<const std::string&>());
      if (!bytes) throw ReadError("The text is not valid Base64");
      *type.bytes(value) = std::move(*bytes);
      break;
    }
    case Kind::Enum:
      ReadEnum(in, type, value);
      break;
    case Kind::DateTime: {
      if (!in.is_string()) Fail(type, in);
      auto date = DateTime::ParseIso8601(in.get_ref<const std::string&>());
      if (!date) throw ReadError("Not a date-time: " + in.get<std::string>());
      *static_cast<DateTime*>(value) = *date;
      break;
    }
    case Kind::Optional:
      if (in.is_null())
        type.reset(value);
      else
        Read(in, type.element(), type.emplace(value));
      break;
    case Kind::Pointer: {
      if (in.is_null()) {
        type.reset(value);
        break;
      }
      const TypeInfo& element = type.element();
      // A description without a create function stands for a class that cannot be built, which
      // ends in the error below.
      std::shared_ptr<void> object = element.create ? element.create() : nullptr;
      if (!object)
        throw ReadError("Could not create an instance of " + element.name +
                        ": it is abstract and cannot be instantiated");
      // The new object is filled before it is assigned, so a failed read leaves the pointer with
      // what it held.
      Read(in, element, object.get());
      type.assign(value, std::move(object), element);
      break;
    }
    case Kind::List: {
      if (in.is_null()) {
        type.clear(value);
        break;
      }
      if (!in.is_array()) Fail(type, in);
      // Cleared only after the check for an array, so a value of the wrong kind leaves the old
      // elements alone. Reading replaces the contents and does not add to them.
      type.clear(value);
      const TypeInfo& element = type.element();
      for (size_t i = 0; i < in.size(); ++i) {
        try {
          Read(in[i], element, type.append(value));
        } catch (const ReadError& e) {
          // Puts the index in front of the place found so far, while the message stays as it is.
          throw ReadError(e.what(), e.reason(), "[" + std::to_string(i) + "]" + e.where());
        }
      }
      break;
    }
    case Kind::Map: {
      if (in.is_null()) {
        type.clear(value);
        break;
      }
      if (!in.is_object()) Fail(type, in);
      type.clear(value);
      const TypeInfo& element = type.element();
      for (const auto& [key, item] : in.items()) {
        // The map turns the key text into its own key type and gives the place for the value, or
        // null when the text does not fit.
        void* slot = type.insert(value, key);
        if (!slot) throw ReadError("Cannot read the map key \"" + key + "\"");
        Read(item, element, slot);
      }
      break;
    }
    case Kind::Json:
      *static_cast<Json*>(value) = in;
      break;
    case Kind::Object:
      if (in.is_null()) break;  // a value that is no pointer stays as it was built
      if (!in.is_object()) Fail(type, in);
      ReadFields(in, type, value);
      break;
  }
}

// Goes through the properties of the text rather than the fields of the class, so a field the text
// does not mention keeps its value.
void Serializer::ReadFields(const Json& in, const TypeInfo& type, void* object) const {
  for (const auto& [key, item] : in.items()) {
    const FieldInfo* f = nullptr;
    if (type.fields.size() <= 8) {
      // A few names compare faster than one hash.
      for (const FieldInfo& candidate : type.fields)
        if (candidate.name == key) {
          f = &candidate;
          break;
        }
    } else {
      f = type.FindField(key);
    }
    if (!f) continue;
    try {
      Read(item, f->type(), f->In(object));
    } catch (const ReadError& e) {
      // The place grows from the inside out: a bad name in the third level starts as ".name",
      // becomes "[2].name" in the list and ".levels[2].name" in the class that holds the list. The
      // reason is passed on unchanged, while the message gains the class and field at each step.
      throw ReadError(type.name + "." + key + ": " + e.what(), e.reason(), "." + key + e.where());
    }
  }
}

std::shared_ptr<void> Serializer::ReadNew(const Json& in, const TypeInfo& type) const {
  if (type.kind == Kind::Object) {
    const TypeInfo& pointer = type.pointer();
    // The slot holds an empty shared pointer, which Read fills with a new object or leaves null.
    // share() then hands out the object it points to, not the slot.
    std::shared_ptr<void> slot = pointer.create();
    Read(in, pointer, slot.get());
    return pointer.share(slot.get());
  }
  switch (type.kind) {
    case Kind::String:
    case Kind::Bytes:
    case Kind::List:
    case Kind::Map:
    case Kind::Optional:
      // Decided before a value is created: Read would turn null into an empty string or list, and
      // the caller could not tell it from one that was really empty. Kinds not listed here leave
      // null to Read.
      if (in.is_null()) return nullptr;
      break;
    default:
      break;
  }
  std::shared_ptr<void> value = type.create();
  Read(in, type, value.get());
  return value;
}

std::string Serializer::ToText(const TypeInfo& type, const void* value) const {
  Json tree;
  Write(type, value, tree);
  return Dump(tree);
}

std::shared_ptr<void> Serializer::FromText(std::string_view text, const TypeInfo& type) const {
  return ReadNew(Parse(text), type);
}

Json Serializer::Parse(std::string_view text) { return ReadJson(text); }

std::optional<std::vector<uint8_t>> Serializer::BytesFromText(std::string_view text) {
  // The usual form, a quoted run of nothing but Base64 characters, is decoded in place;
  // anything else goes through the full reader, which gives the same result.
  std::string_view t = text;
  while (!t.empty() &&
         (t.front() == ' ' || t.front() == '\t' || t.front() == '\n' || t.front() == '\r'))
    t.remove_prefix(1);
  while (!t.empty() &&
         (t.back() == ' ' || t.back() == '\t' || t.back() == '\n' || t.back() == '\r'))
    t.remove_suffix(1);
  // The length check matters for a lone quotation mark, which is both first and last character.
  // "AQID" in quotes decodes here to the bytes 1, 2, 3.
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') {
    // A failure here is not yet an error: the string may hold JSON escapes, such as "\/" for a
    // slash, which only the full reader resolves.
    if (auto bytes = Base64Decode(t.substr(1, t.size() - 2), false)) return bytes;
  }
  // Only a string or null can be bytes: anything else is refused before a tree is built.
  if (t != "null" && (t.empty() || t.front() != '"'))
    throw ReadError("JSON text of bytes must be a Base64 string or null");
  // A serializer without converters, so the default reading applies. The text null comes back as a
  // null pointer and becomes nullopt below.
  auto bytes = std::static_pointer_cast<std::vector<uint8_t>>(
      Serializer().FromText(text, TypeOf<std::vector<uint8_t>>()));
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

std::string Serializer::Dump(const Json& tree) { return WriteJson(tree); }

void Serializer::ReserveProperties(Json& object, size_t count) {
  if (!object.is_object()) object = Json::object();
  // ordered_map derives from its container, a vector of pairs, and the cast reaches the vector's
  // reserve and size.
  auto& members = static_cast<Json::object_t::Container&>(object.get_ref<Json::object_t&>());
  members.reserve(members.size() + count);
}

// The caller must know that the name is new: a second property of the same name would be stored
// beside the first. The returned reference holds until the next append that grows the storage, so
// fill the value before adding another, or reserve first.
Json& Serializer::AppendProperty(Json& object, std::string name, Json value) {
  if (!object.is_object()) object = Json::object();
  // ordered_map is a vector of pairs: appending skips its linear search for the name.
  auto& members = static_cast<Json::object_t::Container&>(object.get_ref<Json::object_t&>());
  members.emplace_back(std::move(name), std::move(value));
  return members.back().second;
}

// The optional form matters only for reads, which ask with the declared type; Write has unwrapped
// the optional before it asks.
bool StringEnumConverter::CanConvert(const TypeInfo& type) const {
  return type.kind == Kind::Enum ||
         (type.kind == Kind::Optional && type.element().kind == Kind::Enum);
}

void StringEnumConverter::Write(const Serializer&, const TypeInfo& type, const void* value,
                                Json& out) const {
  // The type is the enumeration itself here, so no optional needs handling, unlike in Read.
  int64_t v = type.getInt(value);
  std::string name = EnumText(type, v);
  if (name.empty())
    out = v;
  else
    out = std::move(name);
}

void StringEnumConverter::Read(const Serializer&, const TypeInfo& type, const Json& in,
                               void* value) const {
  if (type.kind == Kind::Optional) {
    if (in.is_null()) {
      type.reset(value);
      return;
    }
    // Takes the element's description, since the names and the range belong to the enumeration and
    // not to the optional around it.
    ReadEnum(in, type.element(), type.emplace(value));
    return;
  }
  // ReadEnum would refuse null as well; checking here gives the error its own wording.
  if (in.is_null()) throw ReadError("Cannot convert null value to " + type.name);
  ReadEnum(in, type, value);
}

}  // namespace engine::serial
