#pragma once

// Typed reads of a node's children.

#include <string>
#include <string_view>
#include <type_traits>

#include "foundation/json/json.h"

namespace TovrinJSON {

struct JSONExtension {
  // The child's AsInt, AsFloat, AsBool or Value by the wanted type (32-bit integer, float,
  // boolean, text); the default for an absent node or child and for any other type.
  template <class M>
  static M GetEntry(const JSONNode& node, std::string_view key, M defaultValue) {
    return Convert<M>(node[key], std::move(defaultValue));
  }
  template <class M>
  static M GetIndex(const JSONNode& node, int32_t index, M defaultValue) {
    return Convert<M>(node[index], std::move(defaultValue));
  }
  // The child as node kind M (see NodeCast); the default for an absent node or child. A child
  // of another kind throws std::bad_cast.
  template <class M>
  static typename NodeCast<M>::Result GetJson(const JSONNode& node, std::string_view key,
                                              typename NodeCast<M>::Result defaultValue) {
    JSONNode child = node[key];
    if (child.IsNone()) return defaultValue;
    return NodeCast<M>::From(child);
  }

 private:
  template <class M>
  static M Convert(const JSONNode& child, M defaultValue) {
    if (child.IsNone()) return defaultValue;
    if constexpr (std::is_same_v<M, int32_t>)
      return child.AsInt();
    else if constexpr (std::is_same_v<M, float>)
      return child.AsFloat();
    else if constexpr (std::is_same_v<M, bool>)
      return child.AsBool();
    else if constexpr (std::is_same_v<M, std::string>)
      return child.Value();
    else
      return defaultValue;
  }
};

}  // namespace TovrinJSON
