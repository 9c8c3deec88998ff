#pragma once

#include "engine/core/object.h"
#include "engine/ui/canvas.h"
#include "ui_toolkit/views/view_controller.h"

namespace UIToolKit {

// An interface view: its own canvas, pointer hit-testing and canvas group, taken from its
// object or added when it wakes, and taken away with it.
class UIViewController : public ViewController {
 public:
  engine::Canvas* canvas() const { return canvas_.get(); }
  engine::GraphicRaycaster* graphicRaycaster() const { return graphicRaycaster_.get(); }
  engine::CanvasGroup* canvasGroup() const { return canvasGroup_.get(); }
  // The canvas's sorting order: larger draws in front.
  int sortOrder() const { return canvas_->sortingOrder(); }
  void SetSortOrder(int order) { canvas_->SetSortingOrder(order); }

  void Awake() override;
  void OnDestroy() override;

 protected:
  UIViewController() = default;

 private:
  engine::Ref<engine::Canvas> canvas_;
  engine::Ref<engine::GraphicRaycaster> graphicRaycaster_;
  engine::Ref<engine::CanvasGroup> canvasGroup_;
};

}  // namespace UIToolKit
