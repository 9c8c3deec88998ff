#pragma once

#include <string>
#include <string_view>

#include "engine/content/asset_kinds.h"
#include "engine/content/handle.h"
#include "engine/content/json_reader.h"

namespace engine {

// A designer field that names an asset by address, written in content as the address text.
// It can load the asset itself and keep that load as its own; a copy of the reference names
// the same asset without sharing the load.
class AssetReference {
 public:
  AssetReference() = default;
  explicit AssetReference(std::string address) : address_(std::move(address)) {}
  AssetReference(const AssetReference& other) : address_(other.address_) {}
  AssetReference& operator=(const AssetReference& other) {
    if (this != &other) address_ = other.address_;
    return *this;
  }

  const std::string& RuntimeKey() const { return address_; }
  bool RuntimeKeyIsValid() const { return !address_.empty(); }
  // The address, for messages.
  const std::string& ToString() const { return address_; }

  // Starts the reference's own load. While that load is valid, a second call writes an error
  // line and returns it again.
  template <class T>
  AsyncOperationHandle<T> LoadAssetAsync() {
    return LoadOwn(&IsOfType<T>, TypeName(typeid(T))).template Convert<T>();
  }
  const AsyncOperationHandle<>& OperationHandle() const { return operation_; }
  bool IsValid() const { return operation_.IsValid(); }
  Object* Asset() const { return operation_.Result(); }
  // Releases the own load, when there is one.
  void ReleaseAsset();

 private:
  AsyncOperationHandle<> LoadOwn(TypeTest test, std::string typeName);

  std::string address_;
  AsyncOperationHandle<> operation_;
};

// A designer field that names a label, written in content as the label text.
struct AssetLabelReference {
  std::string labelString;
  const std::string& RuntimeKey() const { return labelString; }
  bool RuntimeKeyIsValid() const { return !labelString.empty(); }
};

}  // namespace engine
