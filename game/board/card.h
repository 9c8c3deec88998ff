#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/tasks/task.h"
#include "engine/tween/ease.h"
#include "game/board/ingredient_view_controller.h"

namespace Porrel {

// One ingredient tile on the board: covered or free, tapped, flown to the lane and removed.
class Card : public engine::Component {
 public:
  // Board units, in the display area's local space.
  engine::Vector3 BoardPosition;
  // Covered by another tile, or removed: taps are ignored.
  bool IsFaded = false;
  engine::Ref<IngredientViewController> ingredientVC;

  void Start() override;

  // The tap handler, bound to the tile's button. A tile is played once: a tap during its flight
  // does nothing, whatever the covered-tile pass has since made of IsFaded.
  void onClick();
  int32_t GetIngriedentIndex() const;
  void SetSprite(int32_t index);
  void SetFaded(bool faded);

  // The standard flight: tilted when the tile goes, 0.1 s linear. When the tile is destroyed
  // during the flight, the task ends as canceled, so whoever awaits it stops too.
  engine::Task<> PlayFlyAnimation(engine::Vector3 destination, bool unSpawn,
                                  std::function<void()> onComplete, bool isLocal);
  engine::Task<> AnimateFlyTo(engine::Vector3 destination, float duration_in_secs,
                              engine::Ease easing, float delay_in_secs, bool unSpawn, bool isLocal);
  void Tilt();
  void UnSpawn();

  template <class V>
  void VisitFields(V& v) {
    v("ingredientVC", ingredientVC);
  }

 private:
  IngredientViewController* View();

  bool played_ = false;
};

}  // namespace Porrel
