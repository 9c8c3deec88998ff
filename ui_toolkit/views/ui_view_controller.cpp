#include "ui_toolkit/views/ui_view_controller.h"

namespace UIToolKit {

namespace {
template <class T>
T* GetOrAdd(engine::GameObject* object) {
  T* found = object->GetComponent<T>();
  return found ? found : object->AddComponent<T>();
}
}  // namespace

void UIViewController::Awake() {
  ViewController::Awake();
  canvas_ = GetOrAdd<engine::Canvas>(gameObject());
  graphicRaycaster_ = GetOrAdd<engine::GraphicRaycaster>(gameObject());
  canvasGroup_ = GetOrAdd<engine::CanvasGroup>(gameObject());
}

void UIViewController::OnDestroy() {
  ViewController::OnDestroy();
  engine::Destroy(graphicRaycaster_.get());
  engine::Destroy(canvasGroup_.get());
  engine::Destroy(canvas_.get());
}

}  // namespace UIToolKit
