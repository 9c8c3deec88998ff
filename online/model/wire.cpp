/*
 * Pairs a model's runtime class, found in the type registry, with its object address for the JSON
 * helpers.
 */
#include "online/model/wire.h"

#include <stdexcept>
#include <typeindex>

#include "foundation/codec/json_util.h"

namespace com::tvk::common::model {

const engine::serial::TypeInfo& DynamicTypeOf(const Model& model) {
  const engine::serial::TypeInfo* type =
      engine::serial::Registry::Find(std::type_index(typeid(model)));
  // An unregistered class throws, so callers of this function never hold a null description.
  if (!type)
    throw std::logic_error(std::string("model class not registered: ") + typeid(model).name());
  return *type;
}

std::string ToJsonText(const Model& model) {
  // The cast to void yields the address of the most derived object, matching the looked-up type.
  return Tovrin::JsonUtil::ToJson(DynamicTypeOf(model), dynamic_cast<const void*>(&model));
}

std::optional<std::string> ToWireString(const Model& model) {
  return Tovrin::JsonUtil::CompressJsonAsString(DynamicTypeOf(model),
                                                dynamic_cast<const void*>(&model));
}

}  // namespace com::tvk::common::model
