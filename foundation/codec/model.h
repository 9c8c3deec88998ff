#pragma once

#include "engine/serial/type_info.h"

namespace com::tvk::common::model {

// The base of every object that crosses the wire. A model read from the wire is built with
// its Blank constructor, so a field that the text lacks is null, 0 or false; derived models
// pass the Blank on to their base.
class Model {
 public:
  Model() = default;
  explicit Model(engine::serial::Blank) {}
  virtual ~Model() = default;

  static void Describe(engine::serial::TypeBuilder<Model>& d) {
    d.Name("com.tvk.common.model.Model").Abstract();
  }
};

}  // namespace com::tvk::common::model

namespace Tovrin {

// The class attribute naming the JSON property of a model's type tag; declared with
// d.Attribute(JsonTypeInfo{"_class"}) and inherited by derived classes.
struct JsonTypeInfo {
  std::string propertyName;
};

}  // namespace Tovrin
