/*
 * Looks up a view's child once, on entering the state, and stores it in a flow variable. The name
 * must match in full, brackets included.
 */
#include "ui_toolkit/views/get_view_controller_child.h"

#include "ui_toolkit/views/view_controller.h"

namespace UIToolKit {

ENGINE_REGISTER_ACTION(GetViewControllerChild, "UIToolKit.GetViewControllerChild");

void GetViewControllerChild::Reset() {
  gameObject = engine::FsmGameObject::None();
  childName = engine::FsmString::None();
  result = engine::FsmGameObject::None();
}

void GetViewControllerChild::OnEnter() {
  Finish();
  engine::GameObject* child = nullptr;
  if (const std::string& name = childName.Value(); !name.empty()) {
    engine::GameObject* object = gameObject.Value().get();
    if (const auto* view = object ? object->GetComponent<ViewController>() : nullptr)
      child = (*view)[name];
  }
  // Written on failure too: an empty name, a missing object or one without a view gives null, not
  // an earlier result.
  result.SetValue(child);
}

}  // namespace UIToolKit
