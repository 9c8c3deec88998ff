#pragma once

#include <memory>
#include <string>
#include <type_traits>

#include "engine/core/macros.h"
#include "engine/core/object.h"
#include "engine/core/reflection.h"

namespace engine {

// The base of data assets: designer data in JSON, read through the type's VisitFields. A
// loaded data asset belongs to the content system; it gets OnEnable when it is loaded and
// OnDisable when it is unloaded.
class ScriptableObject : public Object {
 public:
  virtual void OnEnable() {}
  virtual void OnDisable() {}

  // A copy made through the type's reflection, enabled at once. Copies live until they are
  // destroyed (Destroy), which disables and frees them in that frame's destroy phase.
  static ScriptableObject* Instantiate(const ScriptableObject& original);
  template <class T>
  requires std::is_base_of_v<ScriptableObject, T>
  static T* Instantiate(const T& original) {
    return static_cast<T*>(Instantiate(static_cast<const ScriptableObject&>(original)));
  }
  // A new data asset made in code, kept and enabled like a copy.
  template <class T>
  requires std::is_base_of_v<ScriptableObject, T>
  static T* CreateInstance() {
    auto made = std::make_unique<T>();
    T* raw = made.get();
    Keep(std::move(made));
    return raw;
  }

 private:
  static void Keep(std::unique_ptr<ScriptableObject> copy);
};

using DataAssetRegistry = TypeRegistry<ScriptableObject>;
extern template class TypeRegistry<ScriptableObject>;

// Calls OnEnable or OnDisable, turning an exception into one error line.
void EnableDataAsset(ScriptableObject& asset);
void DisableDataAsset(ScriptableObject& asset);

}  // namespace engine

// Registers a data-asset type under its full dotted name, so data files and the catalog can
// name it.
#define ENGINE_REGISTER_DATA_ASSET(Type, Name)                                        \
  [[maybe_unused]] static const bool ENGINE_CONCAT(engine_data_asset_, __COUNTER__) = \
      ::engine::DataAssetRegistry::Register<Type>(Name)
