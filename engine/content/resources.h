#pragma once

#include <filesystem>
#include <string_view>
#include <type_traits>

#include "engine/content/asset_kinds.h"
#include "engine/content/data_asset.h"

namespace engine {

// Built-in resources: files of the application's own content folder, under "Resources",
// named by their path without the file ending ("Sounds/Manager" finds
// "Sounds/Manager.template.json" for a template). Loaded at once, kept until the engine resets.
class Resources {
 public:
  // The resource of type T at path, or null when there is none (or it is not a T).
  template <class T>
  static T* Load(std::string_view path) {
    constexpr bool data = std::is_base_of_v<ScriptableObject, T> || std::is_same_v<T, Object>;
    return dynamic_cast<T*>(LoadObject(path, &IsOfType<T>, data));
  }
  static std::filesystem::path root();

 private:
  static Object* LoadObject(std::string_view path, TypeTest test, bool dataAsset);
};

}  // namespace engine
