/*
 * Turns JSON text into a tree and reads that tree into reflected fields, throwing the first defect
 * found as a ContentError. ParseJson checks the depth, then builds the tree. A JsonReader walks
 * it: each Step keeps one token on the shared steps_ stack for its scope, and Fail composes the
 * place from that stack. ReadFields matches members to fields and passes each to ReadValue, which
 * tries the custom readers before the field kind and recurses through lists and structs. Custom
 * readers sit in one table for the whole process, so a type's reader must be registered before its
 * fields are read.
 */
#include "engine/content/json_reader.h"

#include <cxxabi.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>

namespace engine {
namespace {

// The table is a function-local static, built on first use, so a registration made during static
// initialisation of another source file finds it ready.
std::map<std::type_index, CustomFieldReader>& CustomReaders() {
  static std::map<std::type_index, CustomFieldReader> readers;
  return readers;
}

// Escapes a key for use in a JSON pointer, where '/' separates tokens and '~' starts an escape:
// "a/b~c" becomes "a~1b~0c". Working in one pass keeps the '~' of a written "~1" from being
// escaped again.
std::string EscapePointerToken(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

const char* KindName(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "a number";
    default:
      return "an unknown value";
  }
}

// Records what a visit function lists, so that ReadFields can visit once and then look fields up
// by name. The references lead into the visited object and must not outlive it.
class FieldList : public FieldVisitor {
 public:
  std::vector<std::pair<std::string, FieldRef>> fields;
  void Visit(std::string_view name, FieldRef f) override { fields.emplace_back(name, f); }
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Builds the tree like Json::parse, but turns every failure, a number beyond the double range
// included, into the place and text of the error instead of an exception.
class TreeBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
 public:
  explicit TreeBuilder(Json& out) : json_sax_dom_parser(out) {}
  // Hides the base class's handler, which would throw. The parser is a template on the handler
  // type, so this one is chosen without a virtual call. Returning false stops the parse and makes
  // sax_parse return false.
  template <class Exception>
  bool parse_error(size_t at, const std::string&, const Exception& e) {
    position = at;
    what = e.what();
    return false;
  }
  size_t position = 0;
  std::string what;
};

// The offset of the first bracket that opens one level too many, outside strings: readers walk
// documents recursively, so depth is refused before a tree is built.
std::optional<size_t> TooDeepAt(std::string_view text) {
  // Brackets are only counted, not matched by kind; a mismatch is left for the parser to report.
  // With a limit of 512, the 513th bracket open at once is the one returned.
  int depth = 0;
  bool inString = false, escaped = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // The character after a backslash is skipped whatever it is, so an escaped quote does not
      // end the string and brackets after it are still ignored.
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::nullopt;
}

// Gathers addresses depth first. Json is the ordered variety, so members come in the order of the
// document. Repeats are found by a linear search of what was gathered so far.
void Collect(const Json& v, std::vector<std::string>& out) {
  if (v.is_object()) {
    // The same shape that ReadObjectRef accepts: exactly one member, "asset". An object with
    // further members is walked like any other, and a non-string "asset" adds nothing here and
    // fails when it is read.
    if (v.size() == 1 && v.contains("asset") && v["asset"].is_string()) {
      std::string address = v["asset"].get<std::string>();
      for (auto& seen : out)
        if (seen == address) return;
      out.push_back(std::move(address));
      return;
    }
    for (auto& [key, member] : v.items()) Collect(member, out);
  } else if (v.is_array()) {
    for (auto& element : v) Collect(element, out);
  }
}
}  // namespace

// The base class is initialised first, while the three strings are still whole; only then are they
// moved into the members.
ContentError::ContentError(std::string file, std::string place, std::string message)
    : std::runtime_error(file + ": at " + place + ": " + message),
      file_(std::move(file)),
      place_(std::move(place)),
      message_(std::move(message)) {}

Json ParseJson(std::string_view text, const std::string& file) {
  auto placeAt = [&](size_t offset) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < std::min(offset, text.size()); ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
  };
  if (auto deep = TooDeepAt(text))
    throw ContentError(
        file, placeAt(*deep),
        "malformed JSON: nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels");
  Json out;
  TreeBuilder builder(out);
  if (!Json::sax_parse(text.begin(), text.end(), &builder)) {
    std::string what = builder.what;
    // nlohmann's text repeats its own position; keep the part that says what went wrong.
    if (auto pos = what.find(": syntax error"); pos != std::string::npos)
      what = what.substr(pos + 2);
    else if (auto tag = what.find("] "); tag != std::string::npos)
      what = what.substr(tag + 2);
    // The position counts bytes from 1 up to the one where the parser gave up.
    throw ContentError(file, placeAt(builder.position > 0 ? builder.position - 1 : 0),
                       "malformed JSON: " + what);
  }
  return out;
}

// Keys are escaped on entry, so place() only has to join the tokens.
JsonReader::Step::Step(JsonReader& reader, std::string_view key) : reader_(reader) {
  reader_.steps_.push_back(EscapePointerToken(key));
}
JsonReader::Step::Step(JsonReader& reader, size_t index) : reader_(reader) {
  reader_.steps_.push_back(std::to_string(index));
}
// Pops the last token whichever it is, so steps must end in the reverse order of their start, as
// scoped locals do. Unwinding after an error also pops them, but by then Fail has already copied
// the place into the exception.
JsonReader::Step::~Step() { reader_.steps_.pop_back(); }

// The document itself is given as "/"; the steps "states" and "2" give "/states/2".
std::string JsonReader::place() const {
  if (steps_.empty()) return "/";
  std::string out;
  for (auto& s : steps_) out += "/" + s;
  return out;
}

void JsonReader::Fail(std::string_view message) const {
  throw ContentError(file_, place(), std::string(message));
}

void JsonReader::ExpectObject(const Json& value) const {
  if (!value.is_object()) Fail(std::string("expected an object, found ") + KindName(value));
}

void JsonReader::ExpectArray(const Json& value) const {
  if (!value.is_array()) Fail(std::string("expected an array, found ") + KindName(value));
}

void JsonReader::CheckKeys(const Json& object, std::initializer_list<std::string_view> allowed) {
  ExpectObject(object);
  for (auto& [key, member] : object.items()) {
    bool known = false;
    for (auto a : allowed) known = known || a == key;
    if (!known) {
      // Entered only for the error, so that the place names the unknown member rather than the
      // object around it.
      Step step(*this, key);
      Fail("unknown member '" + key + "'");
    }
  }
}

const Json& JsonReader::Member(const Json& object, std::string_view key) const {
  ExpectObject(object);
  auto it = object.find(key);
  if (it == object.end()) Fail("missing member '" + std::string(key) + "'");
  return *it;
}

const Json* JsonReader::Find(const Json& object, std::string_view key) const {
  ExpectObject(object);
  auto it = object.find(key);
  // Null means that the key is absent. A member whose value is JSON null gives a valid pointer.
  // The pointer leads into the document and lasts no longer than it.
  return it == object.end() ? nullptr : &*it;
}

std::string JsonReader::String(const Json& value) const {
  if (!value.is_string()) Fail(std::string("expected a string, found ") + KindName(value));
  return value.get<std::string>();
}

bool JsonReader::Bool(const Json& value) const {
  if (!value.is_boolean()) Fail(std::string("expected true or false, found ") + KindName(value));
  return value.get<bool>();
}

int64_t JsonReader::Integer(const Json& value, int64_t min, int64_t max) const {
  // Tested first because is_number_integer is also true for unsigned values, and reading one above
  // the int64_t maximum as signed would change it. The parser stores non-negative whole numbers as
  // unsigned: 3000000000 for an Int32 field is compared here with 2147483647 and refused.
  if (value.is_number_unsigned()) {
    const uint64_t u = value.get<uint64_t>();
    if (u > static_cast<uint64_t>(max)) Fail("number " + std::to_string(u) + " is out of range");
    return static_cast<int64_t>(u);
  }
  if (value.is_number_integer()) {
    const int64_t i = value.get<int64_t>();
    if (i < min || i > max) Fail("number " + std::to_string(i) + " is out of range");
    return i;
  }
  // The test is on how the number is written, not on its value: 2.0 is stored as a float and is
  // refused too.
  if (value.is_number_float()) Fail("expected a whole number, found " + value.dump());
  Fail(std::string("expected a whole number, found ") + KindName(value));
}

// Whole numbers are accepted and converted; beyond 2^53 they may be rounded to the nearest double.
double JsonReader::Number(const Json& value) const {
  if (!value.is_number()) Fail(std::string("expected a number, found ") + KindName(value));
  return value.get<double>();
}

// The fallback serves only an absent key. A member that is present but null fails with "expected a
// string, found null".
std::string JsonReader::String(const Json& object, std::string_view key, std::string fallback) {
  const Json* v = Find(object, key);
  if (!v) return fallback;
  Step step(*this, key);
  return String(*v);
}

bool JsonReader::Bool(const Json& object, std::string_view key, bool fallback) {
  const Json* v = Find(object, key);
  if (!v) return fallback;
  Step step(*this, key);
  return Bool(*v);
}

std::string JsonReader::Name(const Json& object, std::string_view key) {
  const Json& value = Member(object, key);
  Step step(*this, key);
  std::string s = String(value);
  if (s.empty()) Fail("'" + std::string(key) + "' is empty");
  return s;
}

std::vector<std::string> JsonReader::Names(const Json& object, std::string_view key) {
  std::vector<std::string> out;
  // ForEach has already stepped to the element, so a bad name is reported at its own index. An
  // absent member gives an empty list.
  ForEach(object, key, false, [&](const Json& v, size_t) {
    out.push_back(String(v));
    if (out.back().empty()) Fail("the name is empty");
  });
  return out;
}

// Values are written into the object as they are read, so an error leaves the fields of earlier
// members changed. A caller that needs all or nothing must read into an object it can discard.
void JsonReader::ReadFields(const Json& object, const std::function<void(FieldVisitor&)>& visit,
                            std::string_view typeName) {
  ExpectObject(object);
  FieldList list;
  visit(list);
  for (auto& [key, member] : object.items()) {
    Step step(*this, key);
    const FieldRef* field = nullptr;
    // The search does not stop at a match: if two listed fields share a name, the later one
    // receives the value.
    for (auto& [name, f] : list.fields)
      if (name == key) field = &f;
    if (!field) Fail("'" + std::string(typeName) + "' has no field '" + key + "'");
    ReadValue(member, *field);
  }
}

namespace {
// The length must be exactly N. Each element is read under its own step, so a bad third number is
// reported at index 2.
template <size_t N>
std::array<float, N> Floats(JsonReader& r, const Json& v, const char* what) {
  if (!v.is_array() || v.size() != N)
    r.Fail(std::string("expected ") + what + " as an array of " + std::to_string(N) + " numbers");
  std::array<float, N> out{};
  for (size_t i = 0; i < N; ++i) {
    JsonReader::Step step(r, i);
    out[i] = static_cast<float>(r.Number(v[i]));
  }
  return out;
}

Color ReadColor(JsonReader& r, const Json& v) {
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      // Alpha starts at 1, which makes "#RRGGBB" opaque; only the nine-character form overwrites
      // it.
      float c[4] = {0, 0, 0, 1};
      bool ok = true;
      // Each pass takes the two digits after position i, skipping the '#', and fills channel i /
      // 2. In "#FF8000", i = 2 reads "80", so green becomes (8 * 16 + 0) / 255, about 0.5. A bad
      // digit only clears ok, and the result is then dropped.
      for (size_t i = 0; i + 1 < s.size(); i += 2) {
        const int hi = HexDigit(s[i + 1]), lo = i + 2 < s.size() ? HexDigit(s[i + 2]) : -1;
        if (hi < 0 || lo < 0) ok = false;
        c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
      }
      if (ok) return {c[0], c[1], c[2], c[3]};
    }
    r.Fail("expected a colour as \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a], found \"" + s + "\"");
  }
  if (v.is_array() && v.size() == 3) {
    auto c = Floats<3>(r, v, "a colour");
    return {c[0], c[1], c[2], 1};
  }
  // Everything that is neither a string nor a three-element array ends here, so Floats also
  // reports values of the wrong kind or length.
  auto c = Floats<4>(r, v, "a colour");
  return {c[0], c[1], c[2], c[3]};
}
}  // namespace

void JsonReader::ReadValue(const Json& value, FieldRef field) {
  auto& custom = CustomReaders();
  // Looked up by exact type and before the switch, so a registered reader takes precedence over
  // the built-in reading of its kind.
  if (auto it = custom.find(field.ops->type); it != custom.end()) {
    it->second(*this, value, field);
    return;
  }
  switch (field.kind()) {
    case FieldKind::Bool:
      field.as<bool>() = Bool(value);
      break;
    case FieldKind::Int32:
      field.as<int32_t>() = static_cast<int32_t>(
          Integer(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
      break;
    case FieldKind::Int64:
      field.as<int64_t>() =
          Integer(value, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
      break;
    case FieldKind::Float: {
      const double d = Number(value);
      // The range is checked while the value is still a double, because converting one beyond the
      // float range is undefined. 1e39 is refused, as the largest float is about 3.4e38; lost
      // precision is accepted silently.
      if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
        Fail("number " + value.dump() + " is out of range");
      field.as<float>() = static_cast<float>(d);
      break;
    }
    case FieldKind::Double:
      field.as<double>() = Number(value);
      break;
    case FieldKind::String:
      field.as<std::string>() = String(value);
      break;
    case FieldKind::Enum: {
      // A string must equal a member name exactly, including case; the error lists the known
      // names. Anything else must be a whole number, which goes to setEnum directly.
      auto names = field.ops->enumNames();
      if (value.is_string()) {
        const std::string s = value.get<std::string>();
        for (auto& e : names)
          if (e.name == s) {
            field.ops->setEnum(field.ptr, e.value);
            return;
          }
        std::string known;
        for (auto& e : names) known += (known.empty() ? "" : ", ") + std::string(e.name);
        Fail("'" + s + "' is not a member of " + TypeName(field.ops->type) +
             (known.empty() ? "" : " (" + known + ")"));
      }
      field.ops->setEnum(field.ptr, Integer(value, std::numeric_limits<int64_t>::min(),
                                            std::numeric_limits<int64_t>::max()));
      break;
    }
    case FieldKind::Vector2: {
      auto f = Floats<2>(*this, value, "a vector");
      field.as<Vector2>() = {f[0], f[1]};
      break;
    }
    case FieldKind::Vector3: {
      auto f = Floats<3>(*this, value, "a vector");
      field.as<Vector3>() = {f[0], f[1], f[2]};
      break;
    }
    case FieldKind::Vector4: {
      auto f = Floats<4>(*this, value, "a vector");
      field.as<Vector4>() = {f[0], f[1], f[2], f[3]};
      break;
    }
    case FieldKind::Quaternion: {
      auto f = Floats<4>(*this, value, "a quaternion [x, y, z, w]");
      field.as<Quaternion>() = {f[0], f[1], f[2], f[3]};
      break;
    }
    case FieldKind::Color:
      field.as<Color>() = ReadColor(*this, value);
      break;
    case FieldKind::Rect: {
      auto f = Floats<4>(*this, value, "a rectangle [x, y, width, height]");
      field.as<Rect>() = {f[0], f[1], f[2], f[3]};
      break;
    }
    case FieldKind::ObjectRef:
      ReadObjectRef(value, field);
      break;
    case FieldKind::List: {
      ExpectArray(value);
      // The list gets its final size before any element reference is taken, so growth cannot
      // invalidate one in use. Existing contents are replaced to the array's length, and an empty
      // array empties the list.
      field.ops->resize(field.ptr, value.size());
      for (size_t i = 0; i < value.size(); ++i) {
        Step step(*this, i);
        ReadValue(value[i], field.ops->element(field.ptr, i));
      }
      break;
    }
    case FieldKind::Struct: {
      const std::string type = TypeName(field.ops->type);
      ReadFields(
          value, [&](FieldVisitor& v) { field.ops->visit(field.ptr, v); }, type);
      break;
    }
    case FieldKind::Custom:
      // Reached only when no reader is registered for the type, since the lookup above returns
      // otherwise.
      Fail("a field of type " + TypeName(field.ops->type) + " cannot be read from content");
  }
}

void JsonReader::ReadObjectRef(const Json& value, FieldRef field) {
  if (value.is_null()) {
    field.ops->setObject(field.ptr, nullptr);
    return;
  }
  if (value.is_object() && value.size() == 1 && value.contains("asset")) {
    // The step stays open while FindAsset runs, so its errors are also placed at the "asset"
    // member.
    Step step(*this, "asset");
    const std::string address = String(value["asset"]);
    Object* asset = FindAsset(address);
    // A false result means that the asset is not of the type the field refers to, and it is
    // reported rather than leaving the field silently unset.
    if (!field.ops->setObject(field.ptr, asset))
      Fail("asset '" + address + "' is not a " + TypeName(field.ops->targetType));
    return;
  }
  if (value.is_object() && value.size() == 1 && value.contains("ref")) {
    Step step(*this, "ref");
    ReadPathRef(String(value["ref"]), field);
    return;
  }
  Fail("expected null, {\"asset\": address} or {\"ref\": path}");
}

// The base reader has no assets to offer, so it refuses; a derived reader overrides this to allow
// them. Fail never returns, hence no return value.
Object* JsonReader::FindAsset(std::string_view address) {
  Fail("asset '" + std::string(address) + "' cannot be named in this file");
}

void JsonReader::ReadPathRef(std::string_view path, FieldRef) {
  Fail("object path '" + std::string(path) + "' can only be named inside a template");
}

std::string TypeName(std::type_index type) {
  int status = 0;
  // The demangler allocates its result with malloc, so it has to be released with free, not
  // delete. If it fails, the raw name from type_info is used.
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

void RegisterFieldReader(std::type_index type, CustomFieldReader reader) {
  // Registering a type again replaces its earlier reader.
  CustomReaders()[type] = std::move(reader);
}

std::vector<std::string> CollectAssetAddresses(const Json& document) {
  // For {"a": {"asset": "x"}, "b": [{"asset": "y"}, {"asset": "x"}]} the result is x, y.
  std::vector<std::string> out;
  Collect(document, out);
  return out;
}

}  // namespace engine
