#pragma once

// Reading content files: JSON documents whose defects are reported as one error that names the
// file and the place in it, and the reader of reflected fields that templates, data assets and
// flow graphs share.

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/reflection.h"

namespace engine {

using Json = nlohmann::ordered_json;

// A defect in a content file.
class ContentError : public std::runtime_error {
 public:
  ContentError(std::string file, std::string place, std::string message);
  const std::string& file() const { return file_; }
  const std::string& place() const { return place_; }
  const std::string& message() const { return message_; }

 private:
  std::string file_, place_, message_;
};

// Deeper nesting than this is a defect of the file.
inline constexpr int kMaxJsonDepth = 512;

// Parses JSON text; any defect (syntax, a number beyond the double range, nesting past
// kMaxJsonDepth) becomes a ContentError placed at its line and column.
Json ParseJson(std::string_view text, const std::string& file);

// Walks one JSON document and remembers where it is, so that every error names its place as a
// JSON pointer ("/states/2/actions/0").
class JsonReader {
 public:
  explicit JsonReader(std::string file) : file_(std::move(file)) {}
  virtual ~JsonReader() = default;
  JsonReader(const JsonReader&) = delete;
  JsonReader& operator=(const JsonReader&) = delete;

  const std::string& file() const { return file_; }
  std::string place() const;
  [[noreturn]] void Fail(std::string_view message) const;

  // One step into an object member or array element, for as long as it lives.
  class Step {
   public:
    Step(JsonReader& reader, std::string_view key);
    Step(JsonReader& reader, size_t index);
    ~Step();
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

   private:
    JsonReader& reader_;
  };

  void ExpectObject(const Json& value) const;
  void ExpectArray(const Json& value) const;
  // Every member of the object must be one of these.
  void CheckKeys(const Json& object, std::initializer_list<std::string_view> allowed);
  // A member that must be there; the place of a missing one is its object's.
  const Json& Member(const Json& object, std::string_view key) const;
  const Json* Find(const Json& object, std::string_view key) const;

  std::string String(const Json& value) const;
  bool Bool(const Json& value) const;
  int64_t Integer(const Json& value, int64_t min, int64_t max) const;
  double Number(const Json& value) const;
  // Shorthands for an optional member of a given type.
  std::string String(const Json& object, std::string_view key, std::string fallback);
  bool Bool(const Json& object, std::string_view key, bool fallback);
  // A string member that must be there and must not be empty.
  std::string Name(const Json& object, std::string_view key);
  // An optional member that lists names (strings, none empty).
  std::vector<std::string> Names(const Json& object, std::string_view key);
  // Calls read(element, index) for every element of an array member, each at its own place. A
  // member that is not there is an error when required, and no elements otherwise.
  template <class F>
  void ForEach(const Json& object, std::string_view key, bool required, F read) {
    const Json* list = required ? &Member(object, key) : Find(object, key);
    if (!list) return;
    Step step(*this, key);
    ExpectArray(*list);
    for (size_t i = 0; i < list->size(); ++i) {
      Step at(*this, i);
      read((*list)[i], i);
    }
  }
  // The entry of the type that member "type" names in a registry of reflected types.
  template <class Registry>
  const typename Registry::Entry& RegisteredType(const Json& described, std::string_view family) {
    const Json& given = Member(described, "type");
    Step step(*this, "type");
    const std::string type = String(given);
    const auto* entry = Registry::Find(type);
    if (!entry) Fail("'" + type + "' is not a registered " + std::string(family) + " type");
    return *entry;
  }

  // Reads the members of `object` into the fields that `visit` lists; a member that names no
  // field is an error, a field that no member names keeps its value.
  void ReadFields(const Json& object, const std::function<void(FieldVisitor&)>& visit,
                  std::string_view typeName);
  // The same for the optional member "fields" of a typed object.
  template <class Entry, class T>
  void ReadFieldsMember(const Json& described, const Entry& entry, T& object) {
    const Json* fields = Find(described, "fields");
    if (!fields) return;
    Step step(*this, "fields");
    ReadFields(
        *fields, [&](FieldVisitor& v) { entry.visit(object, v); }, entry.name);
  }
  void ReadValue(const Json& value, FieldRef field);

 protected:
  // {"asset": address}: the loaded asset, which must already be held by the one reading.
  virtual Object* FindAsset(std::string_view address);
  // {"ref": path}: another object of the same template.
  virtual void ReadPathRef(std::string_view path, FieldRef field);

 private:
  friend class Step;
  void ReadObjectRef(const Json& value, FieldRef field);
  std::string file_;
  std::vector<std::string> steps_;
};

// Readers of field types that the generic reader does not know: asset references, flow-graph
// variables. A reader may downcast the JsonReader to the kind it expects.
using CustomFieldReader = std::function<void(JsonReader&, const Json&, FieldRef)>;
void RegisterFieldReader(std::type_index type, CustomFieldReader reader);

template <class T>
bool RegisterFieldReader(std::function<void(JsonReader&, const Json&, T&)> reader) {
  RegisterFieldReader(typeid(T),
                      [reader = std::move(reader)](JsonReader& r, const Json& v, FieldRef f) {
                        reader(r, v, f.as<T>());
                      });
  return true;
}

// A type's readable name, for messages.
std::string TypeName(std::type_index type);

// Every address named by {"asset": address} anywhere in the document, in document order,
// without repeats: what a file must have loaded before it can be read.
std::vector<std::string> CollectAssetAddresses(const Json& document);

}  // namespace engine
