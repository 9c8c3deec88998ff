#pragma once

// The JSON object serializer: values of described types to nlohmann::ordered_json trees and
// compact text, and back. Converters, consulted in order, take over the types they claim.
//
// Defaults: booleans, integers and floats as JSON numbers and booleans; strings as strings
// (a number or boolean read into a string gives its JSON text);
// byte arrays as Base64 strings; enumerations as their numbers (names are read too);
// date-times as ISO 8601 text; optional values and shared pointers as null when empty; lists
// as arrays; maps as objects keyed by the key text; described classes as objects, field by
// field in declaration order, the object of a shared pointer with the fields of its own class.
// A read fills only what the text holds and ignores properties the class lacks.

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/serial/type_info.h"

namespace engine::serial {

using Json = nlohmann::ordered_json;

// Text that is not JSON, or a value that does not convert to its field. what() names the
// classes and fields around the value; where() is the value's place from the root of the read
// (".levels[2].name", empty for the root itself) and reason() its own failure.
class ReadError : public std::runtime_error {
 public:
  explicit ReadError(const std::string& message) : ReadError(message, message, {}) {}
  ReadError(const std::string& message, std::string reason, std::string where)
      : std::runtime_error(message), reason_(std::move(reason)), where_(std::move(where)) {}

  const std::string& reason() const { return reason_; }
  const std::string& where() const { return where_; }

 private:
  std::string reason_;
  std::string where_;
};

class Serializer;

class Converter {
 public:
  virtual ~Converter() = default;
  // Asked with the declared type (an optional or pointer type included) for reads, and with
  // the held value's own type for writes, which never see an empty optional or pointer.
  virtual bool CanConvert(const TypeInfo& type) const = 0;
  virtual void Write(const Serializer& serializer, const TypeInfo& type, const void* value,
                     Json& out) const = 0;
  virtual void Read(const Serializer& serializer, const TypeInfo& type, const Json& in,
                    void* value) const = 0;
};

class Serializer {
 public:
  Serializer() = default;
  explicit Serializer(std::vector<std::shared_ptr<const Converter>> converters)
      : converters_(std::move(converters)) {}

  void Write(const TypeInfo& type, const void* value, Json& out) const;
  void Read(const Json& in, const TypeInfo& type, void* value) const;
  // An object's fields in declaration order, leaving out the one named `skip`; the
  // converters are asked about each field but not about the object itself.
  void WriteFields(const TypeInfo& type, const void* object, Json& out,
                   std::string_view skip = {}) const;
  void ReadFields(const Json& in, const TypeInfo& type, void* object) const;

  // A new value of the type read from the tree. A described class is read through a shared
  // pointer, so that a converter may choose a class derived from it. JSON null gives null for
  // classes, strings, byte arrays, lists, maps and optional values.
  std::shared_ptr<void> ReadNew(const Json& in, const TypeInfo& type) const;

  std::string ToText(const TypeInfo& type, const void* value) const;
  std::shared_ptr<void> FromText(std::string_view text, const TypeInfo& type) const;

  template <class T>
  std::string ToText(const T& value) const {
    return ToText(TypeOf<T>(), &value);
  }
  template <class T>
  std::shared_ptr<T> FromText(std::string_view text) const {
    return std::static_pointer_cast<T>(FromText(text, TypeOf<T>()));
  }

  // Throws ReadError for text that is not one JSON value.
  static Json Parse(std::string_view text);
  // A byte array from its JSON text: a string of Base64, or null for none. Throws ReadError
  // for anything else.
  static std::optional<std::vector<uint8_t>> BytesFromText(std::string_view text);
  // Compact text; invalid UTF-8 in strings is written as U+FFFD.
  static std::string Dump(const Json& tree);
  // Appends a property without looking for an existing one of the same name.
  static Json& AppendProperty(Json& object, std::string name, Json value = nullptr);
  // Room for that many more properties: an object's members have constant names, so growing
  // its storage copies them all.
  static void ReserveProperties(Json& object, size_t count);

 private:
  const Converter* ConverterFor(const TypeInfo& type) const;
  void WriteDefault(const TypeInfo& type, const void* value, Json& out) const;
  void ReadDefault(const Json& in, const TypeInfo& type, void* value) const;

  std::vector<std::shared_ptr<const Converter>> converters_;
};

}  // namespace engine::serial

namespace engine::serial {

// Enumerations by member name: a combination of flag members as their names joined by ", ",
// a value without a name as its number. Reads a name (exact first, then ignoring letter case),
// a number in text or a JSON integer; null empties an optional enumeration.
class StringEnumConverter : public Converter {
 public:
  bool CanConvert(const TypeInfo& type) const override;
  void Write(const Serializer& serializer, const TypeInfo& type, const void* value,
             Json& out) const override;
  void Read(const Serializer& serializer, const TypeInfo& type, const Json& in,
            void* value) const override;
};

}  // namespace engine::serial
