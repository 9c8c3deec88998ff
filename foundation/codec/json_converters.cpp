/*
 * Converts models, dates and enumerations between objects and JSON, each in a converter that first
 * says which types it takes. The model converter handles the type tag itself and hands the fields
 * to its own serializer, which holds the date and enum converters. The date and enum converters
 * are lenient when reading: they replace bad input with an empty or fallback value where they can.
 * The model converter instead throws when a tagged class is not given an object or cannot be
 * created.
 */
#include "foundation/codec/json_converters.h"

#include <cctype>

#include "engine/base/text.h"
#include "foundation/codec/model.h"

namespace Tovrin {

using com::tvk::common::model::Model;
using engine::DateTime;
using engine::serial::Json;
using engine::serial::Kind;
using engine::serial::ReadError;
using engine::serial::Serializer;
using engine::serial::TypeInfo;
using engine::serial::TypeOf;

namespace {

bool IsModel(const TypeInfo& type) { return type.IsOrDerivesFrom(TypeOf<Model>()); }

// The tag property of the class, unless it is missing or blank.
const std::string* TagOf(const TypeInfo& type) {
  // Write and Read both ask here, so a class without a usable tag is written without one and read
  // without looking for one.
  const JsonTypeInfo* info = type.FindAttribute<JsonTypeInfo>();
  if (!info) return nullptr;
  for (char c : info->propertyName)
    if (!std::isspace(static_cast<unsigned char>(c))) return &info->propertyName;
  return nullptr;
}

}  // namespace

// This converter is not in the list: with it, the call to modelSerializer.Read for an untagged
// model would lead back to Read.
JsonModelConverter::JsonModelConverter(std::shared_ptr<const engine::serial::Converter> date,
                                       std::shared_ptr<const engine::serial::Converter> enums)
    : modelSerializer({std::move(date), std::move(enums)}) {}

// Takes a model held by value or by pointer. Other types, such as containers of models, are
// refused here.
bool JsonModelConverter::CanConvert(const TypeInfo& type) const {
  if (type.kind == Kind::Object) return IsModel(type);
  if (type.kind == Kind::Pointer) {
    const TypeInfo& element = type.element();
    return element.kind == Kind::Object && IsModel(element);
  }
  return false;
}

void JsonModelConverter::Write(const Serializer&, const TypeInfo& type, const void* value,
                               Json& out) const {
  out = Json::object();
  const std::string* tag = TagOf(type);
  // The tag's value is the name that Read looks up in the registry. A name no longer found there,
  // after a rename for example, reads as the declared class.
  if (tag) Serializer::AppendProperty(out, *tag, type.name);
  modelSerializer.WriteFields(type, value, out, tag ? std::string_view(*tag) : std::string_view());
}

void JsonModelConverter::Read(const Serializer&, const TypeInfo& type, const Json& in,
                              void* value) const {
  const bool pointer = type.kind == Kind::Pointer;
  const TypeInfo& declared = pointer ? type.element() : type;
  const std::string* tag = TagOf(declared);
  if (!tag) {
    modelSerializer.Read(in, type, value);
    return;
  }
  if (!in.is_object())
    throw ReadError("Error reading " + declared.name + ": expected a JSON object, found " +
                    in.type_name());
  // The declared class stands when the tag is missing, is not a string, or names an unknown or
  // unrelated class. The family check matters because the object ends up in a pointer to the
  // declared class.
  const TypeInfo* chosen = &declared;
  auto it = in.find(*tag);
  if (it != in.end() && it->is_string()) {
    const TypeInfo* named = engine::serial::Registry::Find(it->get_ref<const std::string&>());
    if (named && named->IsOrDerivesFrom(declared)) chosen = named;
  }
  // The storage already exists and has the size of the declared class, so the tag cannot choose
  // another one here.
  if (!pointer) {
    modelSerializer.ReadFields(in, declared, value);  // a model held by value keeps its class
    return;
  }
  // Fails when the chosen class has no way to create an instance, for example an abstract declared
  // class whose tag named nothing usable.
  std::shared_ptr<void> object = chosen->create ? chosen->create() : nullptr;
  if (!object)
    throw ReadError("Could not create an instance of " + chosen->name +
                    ": it is abstract and cannot be instantiated");
  // The fields are read before the pointer is set, so an exception leaves the caller's pointer as
  // it was. The assignment passes the chosen class along with the object.
  modelSerializer.ReadFields(in, *chosen, object.get());
  type.assign(value, std::move(object), *chosen);
}

bool JsonDateConverter::CanConvert(const TypeInfo& type) const {
  return type.kind == Kind::DateTime ||
         (type.kind == Kind::Optional && type.element().kind == Kind::DateTime);
}

void JsonDateConverter::Write(const Serializer&, const TypeInfo&, const void* value,
                              Json& out) const {
  std::string text = static_cast<const DateTime*>(value)->ToString("yyyy-MM-ddTHH:mm:ss.fffzzz");
  // The text ends in an offset such as "+02:00", whose colon is the third character from the end;
  // removing it gives "+0200".
  text.erase(text.size() - 3, 1);  // the offset's colon
  out = Json::object();
  Serializer::AppendProperty(out, "$date", std::move(text));
}

void JsonDateConverter::Read(const Serializer&, const TypeInfo& type, const Json& in,
                             void* value) const {
  std::optional<DateTime> date;
  if (in.is_object()) {
    for (const auto& [key, item] : in.items()) {
      // A `$date` that is not a string or does not parse counts the same as a missing one and
      // raises no error.
      if (key != "$date" || !item.is_string()) continue;
      if (auto parsed = DateTime::ParseIso8601(item.get_ref<const std::string&>())) date = parsed;
    }
  }
  // The old value never survives: without a date an optional is emptied and a plain date-time gets
  // its default value.
  if (type.kind == Kind::Optional) {
    if (date)
      *static_cast<DateTime*>(type.emplace(value)) = *date;
    else
      type.reset(value);
  } else {
    *static_cast<DateTime*>(value) = date.value_or(DateTime());
  }
}

// One converter, made on first use, does the ordinary work for every instance of this class.
const engine::serial::StringEnumConverter& JsonNullableEnumConverter::stringEnumConverter() {
  static const engine::serial::StringEnumConverter converter;
  return converter;
}

bool JsonNullableEnumConverter::CanConvert(const TypeInfo& type) const {
  return stringEnumConverter().CanConvert(type);
}

void JsonNullableEnumConverter::Write(const Serializer& serializer, const TypeInfo& type,
                                      const void* value, Json& out) const {
  stringEnumConverter().Write(serializer, type, value, out);
}

void JsonNullableEnumConverter::Read(const Serializer& serializer, const TypeInfo& type,
                                     const Json& in, void* value) const {
  // Only ReadError leads to a fallback; other exceptions pass through.
  try {
    stringEnumConverter().Read(serializer, type, in, value);
  } catch (const ReadError&) {
    if (type.kind == Kind::Optional) {
      type.reset(value);
      return;
    }
    // A plain enumeration cannot be empty, so its members are searched for the fallback name.
    // Without one, the original error goes on to the caller.
    for (const auto& e : type.enumNames()) {
      if (engine::EqualsIgnoreCase(e.name, "Unknown")) {
        type.setInt(value, e.value);
        return;
      }
    }
    throw;
  }
}

}  // namespace Tovrin
