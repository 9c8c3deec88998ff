#pragma once

// The JSON text and wire string form of a model by its own most derived class, so that a
// message held through its base is written with its concrete fields and type tag.

#include <optional>
#include <string>

#include "foundation/codec/model.h"

namespace com::tvk::common::model {

const engine::serial::TypeInfo& DynamicTypeOf(const Model& model);
std::string ToJsonText(const Model& model);
std::optional<std::string> ToWireString(const Model& model);

// The nullable text of the wire: absent reads and writes as JSON null.
using Text = std::optional<std::string>;

}  // namespace com::tvk::common::model
