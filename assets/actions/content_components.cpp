#include "assets/actions/content_components.h"

#include "assets/object_async_op_releaser.h"
#include "engine/content/content.h"
#include "engine/core/log.h"

namespace Tovrin {

ENGINE_REGISTER_COMPONENT(InstantiateGameObjectComponent, "Tovrin.InstantiateGameObjectComponent");
ENGINE_REGISTER_COMPONENT(DownloadDependenciesComponent, "Tovrin.DownloadDependenciesComponent");

engine::GameObject* InstantiateHeld(const engine::AsyncOperationHandle<engine::GameObject>& load) {
  engine::GameObject* copy = engine::Instantiate(*load.Result());
  copy->AddComponent<ObjectAsyncOpReleaser>()->AddHandle(load);
  return copy;
}

void InstantiateGameObjectComponent::Start() {
  Component::Start();
  InstantiateGameObjectFromAddress();
}

void InstantiateGameObjectComponent::InstantiateGameObjectFromAddress() {
  if (!address.RuntimeKeyIsValid()) return;
  const std::string shown = address.ToString();
  auto load = engine::Content::LoadAssetAsync<engine::GameObject>(address);
  load.Completed([self = engine::Ref<InstantiateGameObjectComponent>(this), shown,
                  verbose = verbose](engine::AsyncOperationHandle<engine::GameObject> done) {
    if (done.Status() == engine::AsyncOperationStatus::Succeeded && !done.OperationException()) {
      engine::GameObject* copy = InstantiateHeld(done);
      if (verbose) engine::Log::Info("GameObject " + copy->name() + " instantiated", self.get());
      return;
    }
    if (verbose) {
      if (const auto& error = done.OperationException())
        engine::Log::Error("Failed to instantiate GameObject " + shown + " due to " + *error,
                           self.get());
      else
        engine::Log::Error("Failed to instantiate GameObject " + shown + ". Operation status " +
                               std::string(engine::ToString(done.Status())),
                           self.get());
    }
    engine::Content::Release(done);
  });
}

void InstantiateGameObjectComponent::SetPrefabAddress(const engine::AssetReference& reference,
                                                      bool /*alsoInstantiate*/) {
  address = reference;
  InstantiateGameObjectFromAddress();
}

void DownloadDependenciesComponent::Start() {
  Component::Start();
  engine::Content::DownloadDependenciesAsync(labelName, false);
}

}  // namespace Tovrin
