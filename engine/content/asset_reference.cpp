/*
 * Ties asset references to the content system: it registers readers that fill them from key text,
 * and gives each reference one load of its own to start and release.
 */
#include "engine/content/asset_reference.h"

#include "engine/content/content.h"
#include "engine/core/log.h"

namespace engine {
namespace {
// Both references are written in content as their key text; null leaves them empty.
std::string KeyText(JsonReader& r, const Json& v) {
  return v.is_null() ? std::string() : r.String(v);
}

// The && chain registers the label reader only after the asset reader's registration has returned
// true.
[[maybe_unused]] const bool registered =
    RegisterFieldReader<AssetReference>([](JsonReader& r, const Json& v, AssetReference& field) {
      field = AssetReference(KeyText(r, v));
    }) &&
    RegisterFieldReader<AssetLabelReference>(
        [](JsonReader& r, const Json& v, AssetLabelReference& field) {
          field.labelString = KeyText(r, v);
        });
}  // namespace

AsyncOperationHandle<> AssetReference::LoadOwn(TypeTest test, std::string typeName) {
  if (operation_.IsValid()) {
    Log::Error("AssetReference '" + address_ + "' has its own load already; it is returned again");
    return operation_;
  }
  operation_ = Content::LoadAsset(address_, test, std::move(typeName));
  return operation_;
}

void AssetReference::ReleaseAsset() {
  if (operation_.IsValid()) Content::Release(operation_);
  // Clearing the handle makes a second call do nothing and lets LoadOwn start a new load.
  operation_ = {};
}

}  // namespace engine
