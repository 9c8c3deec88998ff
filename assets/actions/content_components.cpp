/*
 * Holds running content operations in one process-wide list and turns loaded templates into
 * copies. An operation is listed when work starts on it and taken off by its own completion
 * callback. The components begin from Start along this path, and their callbacks capture no
 * component, so a load does not need the one that began it.
 */
#include "assets/actions/content_components.h"

#include <vector>

#include "assets/object_async_op_releaser.h"
#include "engine/content/content.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace Tovrin {

ENGINE_REGISTER_COMPONENT(InstantiateGameObjectComponent, "Tovrin.InstantiateGameObjectComponent");
ENGINE_REGISTER_COMPONENT(DownloadDependenciesComponent, "Tovrin.DownloadDependenciesComponent");

namespace {
// Built on first use, so the list does not depend on the order in which statics of different files
// are initialised.
std::vector<engine::AsyncOperationHandle<>>& Running() {
  static std::vector<engine::AsyncOperationHandle<>> running;
  return running;
}
void ForgetRunning() { Running().clear(); }
ENGINE_STATIC_RESET(ForgetRunning);
}  // namespace

void KeepUntilDone(const engine::AsyncOperationHandle<>& handle) {
  std::erase_if(Running(), [](const auto& h) { return !h.IsValid(); });  // released meanwhile
  if (!handle.IsValid() || handle.IsDone()) return;
  // Listed before the callback is attached, so a completion finds its entry. Erasing removes all
  // equal entries; if one operation was listed twice, the second callback finds nothing left to
  // do.
  Running().push_back(handle);
  handle.Completed([](engine::AsyncOperationHandle<> done) { std::erase(Running(), done); });
}

std::string LoadFailureLine(const engine::AsyncOperationHandle<>& done,
                            const std::string& failure) {
  if (const auto& error = done.OperationException()) return failure + " due to " + *error;
  return failure + ". Operation status " + std::string(engine::ToString(done.Status()));
}

// Call it only with a load that succeeded, because the result is dereferenced without a test.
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
  const std::string failure = "Failed to instantiate GameObject " + address.ToString();
  auto load = engine::Content::LoadAssetAsync<engine::GameObject>(address);
  // The callback works from copies, and context serves only the log lines.
  WhenDone(load, [context = engine::Ref<engine::GameObject>(gameObject()), failure,
                  verbose = verbose](engine::AsyncOperationHandle<engine::GameObject> done) {
    if (done.Status() == engine::AsyncOperationStatus::Succeeded && !done.OperationException()) {
      engine::GameObject* copy = InstantiateHeld(done);
      if (verbose) engine::Log::Info("GameObject " + copy->name() + " instantiated", context.get());
      return;
    }
    if (verbose) engine::Log::Error(LoadFailureLine(done, failure), context.get());
    engine::Content::Release(done);
  });
}

// Each call with a valid address starts another load and makes another copy; copies made earlier
// are left alone.
void InstantiateGameObjectComponent::SetPrefabAddress(const engine::AssetReference& reference,
                                                      bool /*alsoInstantiate*/) {
  address = reference;
  InstantiateGameObjectFromAddress();
}

void DownloadDependenciesComponent::Start() {
  Component::Start();
  KeepUntilDone(engine::Content::DownloadDependenciesAsync(labelName, false));
}

}  // namespace Tovrin
