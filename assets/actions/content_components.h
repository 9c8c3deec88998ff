#pragma once

#include <string>
#include <utility>

#include "engine/content/asset_reference.h"
#include "engine/content/handle.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace Tovrin {

// Holds an operation until it completes. The content system links to the operations it runs
// only weakly, so a load that nobody holds would never complete.
void KeepUntilDone(const engine::AsyncOperationHandle<>& handle);
// Runs the callback when the operation completes, holding the operation until then.
template <class T, class F>
void WhenDone(const engine::AsyncOperationHandle<T>& handle, F callback) {
  KeepUntilDone(handle);
  handle.Completed(std::move(callback));
}

// The log line of a load that did not succeed, named by `failure` ("Failed to instantiate ..."):
// "<failure> due to <message>", or "<failure>. Operation status <status>" without a message.
std::string LoadFailureLine(const engine::AsyncOperationHandle<>& done, const std::string& failure);

// One copy of a loaded template at the root of the active scene. The copy carries the load
// handle in an ObjectAsyncOpReleaser, so the template goes with the last of its copies.
engine::GameObject* InstantiateHeld(const engine::AsyncOperationHandle<engine::GameObject>& load);

// Makes one copy of the template of `address` before its first frame.
class InstantiateGameObjectComponent : public engine::Component {
 public:
  engine::AssetReference address;
  bool verbose = false;

  template <class V>
  void VisitFields(V& v) {
    v("address", address);
    v("verbose", verbose);
  }
  void Start() override;
  // Loads the template of `address` and makes one copy of it; nothing without an address.
  void InstantiateGameObjectFromAddress();
  // alsoInstantiate is not consulted: the copy is always made.
  void SetPrefabAddress(const engine::AssetReference& reference, bool alsoInstantiate);
};

// Starts the download of a label's bundles before its first frame; they stay for the process.
class DownloadDependenciesComponent : public engine::Component {
 public:
  std::string labelName;

  template <class V>
  void VisitFields(V& v) {
    v("labelName", labelName);
  }
  void Start() override;
};

}  // namespace Tovrin
