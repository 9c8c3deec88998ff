/*
 * Walks a view's tree once to build name maps of its children and templates, then parks the
 * templates, inactive, directly under the root as sources for copies. The walk is depth first and
 * passes a template mode down, so bracketed names inside a template stay out of the child index.
 */
#include "ui_toolkit/views/children_lookup.h"

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "ui_toolkit/views/view_controller.h"

namespace UIToolKit {

using engine::GameObject;

ChildrenLookup::ChildrenLookup(GameObject* root) : root_(root) {
  if (!root) return;
  std::vector<GameObject*> found;  // in the order met
  Process(root, false, found);
  // Templates are moved only after the walk, because Process steps through child lists by index
  // and reparenting would change them underway. Duplicates are parked too, though only the last is
  // cached. A template nested in another is also pulled out, so copies of the outer one lack it.
  for (GameObject* tmpl : found) {
    tmpl->SetActive(false);
    tmpl->transform()->SetParent(root->transform(), false);
    tmpl->transform()->SetLocalPosition({});
  }
}

bool ChildrenLookup::IsChildNameValid(std::string_view name) {
  return !name.empty() && name.front() == '[' && name.back() == ']';
}

GameObject* ChildrenLookup::Lookup(const Index& index, std::string_view name) {
  auto it = index.find(name);
  return it == index.end() ? nullptr : it->second.get();
}

void ChildrenLookup::Process(GameObject* object, bool templateMode,
                             std::vector<GameObject*>& found) {
  if (object->CompareTag(IGNORED_TAG)) {
    engine::Destroy(object);
    return;
  }
  const bool isRoot = object == root_.get();
  if (!isRoot && object->CompareTag(TEMPLATE_TAG)) {
    if (templates_.contains(object->name()))
      engine::Log::Warning(
          "Duplicate template " + object->name() + ". Only the last template is cached", object);
    templates_[object->name()] = object;
    found.push_back(object);
    templateMode = true;
  } else if (!templateMode && IsChildNameValid(object->name())) {
    if (children_.contains(object->name()))
      engine::Log::Warning("Duplicate child " + object->name() + ". Only the last child is cached",
                           object);
    children_[object->name()] = object;
  }
  // A nested view is itself indexed above, but its descendants are not. The root is exempt, as it
  // normally carries the view that owns this lookup.
  if (!isRoot && object->GetComponent<ViewController>()) return;
  for (size_t i = 0; i < object->childCount(); ++i) Process(object->child(i), templateMode, found);
}

GameObject* ChildrenLookup::CreateFromTemplate(std::string_view templateName, GameObject* parent) {
  if (!parent) parent = root_.get();
  GameObject* tmpl = GetTemplate(templateName);
  if (!tmpl) {
    engine::Log::Error("The template name " + std::string(templateName) + " cannot be found",
                       root_.get());
    return nullptr;
  }
  GameObject* copy = engine::Instantiate(*tmpl, parent ? parent->transform() : nullptr);
  copy->SetActive(true);
  // Instantiating carries over the template tag; left in place, a later walk over a tree holding
  // the copy would take it for a template.
  copy->SetTag("Untagged");
  return copy;
}

}  // namespace UIToolKit
