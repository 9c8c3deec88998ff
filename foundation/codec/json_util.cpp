/*
 * Joins the serializer and the codecs into whole conversions: object to JSON to compressed bytes
 * to wire text, and the same path in reverse. Each longer form calls the shorter one, so they
 * share the same converters. Failures to compress or inflate pass through as empty results, while
 * bad JSON throws.
 */
#include "foundation/codec/json_util.h"

#include "engine/core/file_io.h"

namespace Tovrin {

using engine::serial::Serializer;

namespace {

const Serializer& Writer() {
  static const Serializer s(
      {JsonUtil::modelConverter(), JsonUtil::dateConverter(), JsonUtil::enumConverter()});
  return s;
}

// Dates and enumerations inside models still get their converters, through the model converter's
// own serializer. Outside a model, the serializer's defaults read them.
const Serializer& Reader() {
  static const Serializer s({JsonUtil::modelConverter()});
  return s;
}

}  // namespace

const std::shared_ptr<const JsonNullableEnumConverter>& JsonUtil::enumConverter() {
  static const std::shared_ptr<const JsonNullableEnumConverter> c =
      std::make_shared<JsonNullableEnumConverter>();
  return c;
}

const std::shared_ptr<const JsonDateConverter>& JsonUtil::dateConverter() {
  static const std::shared_ptr<const JsonDateConverter> c = std::make_shared<JsonDateConverter>();
  return c;
}

const std::shared_ptr<const JsonModelConverter>& JsonUtil::modelConverter() {
  // The model converter takes the other two when it is built, so they are made first. Writer uses
  // the same instances.
  static const std::shared_ptr<const JsonModelConverter> c = [] {
    auto& enums = enumConverter();
    auto& dates = dateConverter();
    return std::make_shared<JsonModelConverter>(dates, enums);
  }();
  return c;
}

std::string JsonUtil::ToJson(const TypeInfo& type, const void* value) {
  return Writer().ToText(type, value);
}

std::shared_ptr<void> JsonUtil::FromJson(std::string_view text, const TypeInfo& type) {
  return Reader().FromText(text, type);
}

std::optional<Bytes> JsonUtil::CompressJson(const TypeInfo& type, const void* value) {
  return CodecUtil::Compress(ToJson(type, value));
}

std::optional<std::string> JsonUtil::CompressJsonAsString(const TypeInfo& type, const void* value) {
  auto bytes = CompressJson(type, value);
  if (!bytes) return std::nullopt;
  // Here the value is the byte vector itself, written as a JSON string of its Base64.
  // DecompressJson undoes this with BytesFromText.
  return ToJson(*bytes);
}

std::shared_ptr<void> JsonUtil::DecompressJson(std::span<const uint8_t> bytes,
                                               const TypeInfo& type) {
  auto text = CodecUtil::DecompressAsString(bytes);
  // A null result can mean failed inflation, which was logged; text that inflates but is not JSON
  // throws from FromJson.
  if (!text) return nullptr;
  return FromJson(*text, type);
}

std::shared_ptr<void> JsonUtil::DecompressJson(std::string_view text, const TypeInfo& type) {
  auto bytes = Serializer::BytesFromText(text);
  if (!bytes) return nullptr;
  return DecompressJson(*bytes, type);
}

std::shared_ptr<void> JsonUtil::FromJsonFile(const std::filesystem::path& path,
                                             const TypeInfo& type) {
  const std::optional<std::string> text = engine::ReadFileBytes(path);
  if (!text) throw std::runtime_error("Could not read the file " + path.string());
  // A plain serializer has no model converter, so type tags do not choose a class here.
  return Serializer().FromText(*text, type);
}

}  // namespace Tovrin
