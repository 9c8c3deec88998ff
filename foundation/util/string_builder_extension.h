#pragma once

#include <string>

namespace Tovrin {

// Text builders are std::string here.
struct StringBuilderExtension {
  // Empties the builder, keeping its capacity, and gives the same builder back.
  static std::string& Clear(std::string& builder) {
    builder.clear();
    return builder;
  }
};

}  // namespace Tovrin
