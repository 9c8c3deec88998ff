#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace UIToolKit {

// The bracketed descendants ("[Play Btn]") and the templates of one view, indexed by name in a
// single walk of its tree, so that later lookups are map reads. The walk also removes the
// subtrees tagged as ignored, and stops at nested views, which index their own subtrees.
class ChildrenLookup {
 public:
  using GameObject = engine::GameObject;
  using Index = std::map<std::string, engine::Ref<GameObject>, std::less<>>;

  static inline const std::string TEMPLATE_TAG = "Lookup Template";
  static inline const std::string IGNORED_TAG = "Lookup Ignored";

  explicit ChildrenLookup(GameObject* root);

  // The indexed child, or null. Objects destroyed after the walk read as null too.
  GameObject* operator[](std::string_view name) const { return GetChild(name); }
  GameObject* GetChild(std::string_view name) const { return Lookup(children_, name); }
  GameObject* GetTemplate(std::string_view name) const { return Lookup(templates_, name); }
  bool HasTemplate(std::string_view templateName) const {
    return templates_.find(templateName) != templates_.end();
  }

  // Non-empty and standing in square brackets; "[]" counts.
  static bool IsChildNameValid(std::string_view name);

  // A new active copy of the template under the parent (the root when null), or null with an
  // error line when no template has that name. The copy's children are not indexed.
  GameObject* CreateFromTemplate(std::string_view templateName, GameObject* parent = nullptr);

  GameObject* root() const { return root_.get(); }
  const Index& templates() const { return templates_; }
  const Index& children() const { return children_; }

 private:
  static GameObject* Lookup(const Index& index, std::string_view name);
  void Process(GameObject* object, bool templateMode, std::vector<GameObject*>& found);

  engine::Ref<GameObject> root_;
  Index templates_;
  Index children_;
};

}  // namespace UIToolKit
