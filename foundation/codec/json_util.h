#pragma once

// The one gate between objects and their JSON text and wire string form: the JSON text in
// UTF-8, compressed as a zlib stream, written as a JSON string of the Base64 of the bytes.
// Each operation comes with a runtime type and generic in the type; results of reads are
// shared pointers, null for an absent result.

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/serial/serializer.h"
#include "foundation/codec/codec_util.h"
#include "foundation/codec/json_converters.h"

namespace Tovrin {

class JsonUtil {
 public:
  using TypeInfo = engine::serial::TypeInfo;

  // Compact JSON with the model, date and enum converters; an empty pointer gives "null".
  static std::string ToJson(const TypeInfo& type, const void* value);
  // Reads with the model converter alone. Throws engine::serial::ReadError for text that is
  // not JSON, a value that does not convert, or an abstract class that the tag does not
  // resolve.
  static std::shared_ptr<void> FromJson(std::string_view text, const TypeInfo& type);
  static std::optional<Bytes> CompressJson(const TypeInfo& type, const void* value);
  // The wire string form.
  static std::optional<std::string> CompressJsonAsString(const TypeInfo& type, const void* value);
  // Null when the bytes do not inflate.
  static std::shared_ptr<void> DecompressJson(std::span<const uint8_t> bytes, const TypeInfo& type);
  // Null for the JSON literal null or bytes that do not inflate; text that is no JSON string
  // of Base64 throws engine::serial::ReadError.
  static std::shared_ptr<void> DecompressJson(std::string_view text, const TypeInfo& type);
  // Reads with none of the three converters. Throws std::runtime_error when the file cannot
  // be read.
  static std::shared_ptr<void> FromJsonFile(const std::filesystem::path& path,
                                            const TypeInfo& type);

  template <class T>
  static std::string ToJson(const T& value) {
    return ToJson(engine::serial::TypeOf<T>(), &value);
  }
  template <class T>
  static std::shared_ptr<T> FromJson(std::string_view text) {
    return std::static_pointer_cast<T>(FromJson(text, engine::serial::TypeOf<T>()));
  }
  template <class T>
  static std::optional<Bytes> CompressJson(const T& value) {
    return CompressJson(engine::serial::TypeOf<T>(), &value);
  }
  template <class T>
  static std::optional<std::string> CompressJsonAsString(const T& value) {
    return CompressJsonAsString(engine::serial::TypeOf<T>(), &value);
  }
  template <class T>
  static std::shared_ptr<T> DecompressJson(std::span<const uint8_t> bytes) {
    return std::static_pointer_cast<T>(DecompressJson(bytes, engine::serial::TypeOf<T>()));
  }
  template <class T>
  static std::shared_ptr<T> DecompressJson(std::string_view text) {
    return std::static_pointer_cast<T>(DecompressJson(text, engine::serial::TypeOf<T>()));
  }
  // A deep copy through JSON.
  template <class T>
  static std::shared_ptr<T> CloneObject(const T& value) {
    return FromJson<T>(ToJson(value));
  }
  template <class T>
  static std::shared_ptr<T> FromJsonFile(const std::filesystem::path& path) {
    return std::static_pointer_cast<T>(FromJsonFile(path, engine::serial::TypeOf<T>()));
  }

  // The shared converters, made on first use: enum, date, then model.
  static const std::shared_ptr<const JsonNullableEnumConverter>& enumConverter();
  static const std::shared_ptr<const JsonDateConverter>& dateConverter();
  static const std::shared_ptr<const JsonModelConverter>& modelConverter();
};

}  // namespace Tovrin
