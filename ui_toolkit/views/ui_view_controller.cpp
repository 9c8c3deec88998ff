/*
 * Adds the canvas components to a view once the base class has indexed its children. The canvas
 * accessors are filled by Awake, and OnDestroy removes the components even if the object had them
 * beforehand.
 */
#include "ui_toolkit/views/ui_view_controller.h"

namespace UIToolKit {

void UIViewController::Awake() {
  ViewController::Awake();
  canvas_ = gameObject()->GetOrAddComponent<engine::Canvas>();
  graphicRaycaster_ = gameObject()->GetOrAddComponent<engine::GraphicRaycaster>();
  canvasGroup_ = gameObject()->GetOrAddComponent<engine::CanvasGroup>();
}

void UIViewController::OnDestroy() {
  ViewController::OnDestroy();
  engine::Destroy(graphicRaycaster_.get());
  engine::Destroy(canvasGroup_.get());
  engine::Destroy(canvas_.get());
}

}  // namespace UIToolKit
