#pragma once

#include <cstdint>

#include "ui_toolkit/views/ui_view_controller.h"

namespace Porrel {

// Shows the uses left on a power-up button: the badge "[Quantity]", the text
// "[Quantity Label]" and whether the button on the same object can be pressed.
class PowerUpViewController : public UIToolKit::UIViewController {
 public:
  void SetPowerQty(int32_t num);

  template <class V>
  void VisitFields(V& v) {
    UIViewController::VisitFields(v);
  }
};

}  // namespace Porrel
