#pragma once

// Object trees in content JSON: templates and the roots of scenes.

#include <memory>
#include <string>
#include <vector>

#include "engine/content/asset_kinds.h"
#include "engine/core/game_object.h"

namespace engine {

// Builds the tree that an object description gives, as detached objects that never wake.
// Component fields may name other objects of the same tree ({"ref": path}) and loaded assets
// ({"asset": address}). Throws ContentError for a defect.
std::unique_ptr<GameObject> ReadObjectTree(const Json& description, const AssetSource& source);

// A scene file: root objects, each described in place or made from a template.
class SceneAsset : public Object {
 public:
  static std::unique_ptr<SceneAsset> Read(const AssetSource& source);
  // Makes the roots in the active scene, in file order.
  std::vector<GameObject*> Build() const;
  size_t rootCount() const { return roots_.size(); }

 private:
  struct Root {
    std::unique_ptr<GameObject> tree;  // described in place
    Ref<GameObject> instanceOf;        // or made from this template
    Json overrides;                    // name, tag, active and placement of the copy
  };
  std::string file_;
  std::vector<Root> roots_;
};

}  // namespace engine
