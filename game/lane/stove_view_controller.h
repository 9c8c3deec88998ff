#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "game/board/ingredient_view_controller.h"
#include "game/lane/undo_card_data.h"
#include "ui_toolkit/views/ui_view_controller.h"

namespace Porrel {

// A pan in the stove lane; its ingredient view carries its code.
class StoveViewController : public UIToolKit::UIViewController {
 public:
  engine::Ref<IngredientViewController> ingredientVC;

  void Start() override;
  void OnDestroy() override;
  void SetIngredient(int32_t index);
  int32_t GetIngredientIndex() const;
  // The undo record of the tile this pan was made for, shared with the undo history; null for
  // a pan placed without one.
  const std::shared_ptr<UndoCardData>& undoRecord() const { return undoRecord_; }
  void SetUndoRecord(std::shared_ptr<UndoCardData> record) { undoRecord_ = std::move(record); }

  template <class V>
  void VisitFields(V& v) {
    UIViewController::VisitFields(v);
    v("ingredientVC", ingredientVC);
  }

 private:
  engine::Ref<engine::GameObject> fire_;
  std::shared_ptr<UndoCardData> undoRecord_;
};

}  // namespace Porrel
