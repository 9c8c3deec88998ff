#pragma once

// The three converters that the wire data needs on top of the serializer's defaults.

#include <memory>

#include "engine/serial/serializer.h"

namespace Tovrin {

// Models: the type tag first when writing; reading picks the class that the tag names within
// the declared class's family. Everything below the top model goes through modelSerializer,
// which has no model converter, so nested models are plain objects.
class JsonModelConverter : public engine::serial::Converter {
 public:
  JsonModelConverter(std::shared_ptr<const engine::serial::Converter> dateConverter,
                     std::shared_ptr<const engine::serial::Converter> enumConverter);

  bool CanConvert(const engine::serial::TypeInfo& type) const override;
  void Write(const engine::serial::Serializer& serializer, const engine::serial::TypeInfo& type,
             const void* value, engine::serial::Json& out) const override;
  void Read(const engine::serial::Serializer& serializer, const engine::serial::TypeInfo& type,
            const engine::serial::Json& in, void* value) const override;

  const engine::serial::Serializer modelSerializer;
};

// Date-times as {"$date": "yyyy-MM-ddTHH:mm:ss.fff+hhmm"}: the reading's own clock digits and
// its offset from UTC (+0000 for a UTC-tagged value, the local zone's otherwise). Anything
// that is not such an object reads as no date.
class JsonDateConverter : public engine::serial::Converter {
 public:
  bool CanConvert(const engine::serial::TypeInfo& type) const override;
  void Write(const engine::serial::Serializer& serializer, const engine::serial::TypeInfo& type,
             const void* value, engine::serial::Json& out) const override;
  void Read(const engine::serial::Serializer& serializer, const engine::serial::TypeInfo& type,
            const engine::serial::Json& in, void* value) const override;
};

// Enumerations by name; a value that does not read gives null for an optional enumeration,
// else the member named "Unknown" (any letter case) where there is one.
class JsonNullableEnumConverter : public engine::serial::Converter {
 public:
  static const engine::serial::StringEnumConverter& stringEnumConverter();

  bool CanConvert(const engine::serial::TypeInfo& type) const override;
  void Write(const engine::serial::Serializer& serializer, const engine::serial::TypeInfo& type,
             const void* value, engine::serial::Json& out) const override;
  void Read(const engine::serial::Serializer& serializer, const engine::serial::TypeInfo& type,
            const engine::serial::Json& in, void* value) const override;
};

}  // namespace Tovrin
