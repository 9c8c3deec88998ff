#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/tasks/task.h"
#include "engine/tween/tween.h"
#include "game/board/ingredient_view_controller.h"
#include "ui_toolkit/views/ui_view_controller.h"

namespace Porrel {

class OrderController;
class OrdersHost;
struct LevelDesignObject;

// One customer slot: the customer, the order it waits for with one card per ingredient, its
// patience and its price. Cards light from the cooked-ingredient pool; a complete order is
// served with a tap.
class NewCustomerViewController : public UIToolKit::UIViewController {
 public:
  static constexpr const char* kCatSprites = "Cat Sprites";
  static constexpr const char* kMenuSprites = "Menu";
  static constexpr const char* kEmojiSprites = "Emoji";

  // Where the cooked ingredients fly to.
  engine::Ref<engine::GameObject> centerPosGO;
  bool isActive = false;
  int32_t recipeCode = 0;
  std::vector<int32_t> IngredientList;
  int32_t IngrdientCleared = -1;
  std::vector<engine::Ref<IngredientViewController>> ingredientVCs;
  int32_t MenuIndex = -1;
  // Seconds of patience; -1 when no timer runs.
  int64_t DefaultTimer = -1;
  float CurrentTimer = 0;
  bool HasFailed = false;
  int32_t RecipeScore = -1;
  double PenaltyScore = -1;
  int32_t FinalScore = -1;
  engine::Ref<engine::Animator> smoke;
  bool hasFussed = false;

  // The controller whose orders this slot shows; it sets itself when it makes the slot.
  void SetOrders(OrderController* orders);

  void Start() override;
  // The patience timer.
  void Update() override;

  void DeactiveCustomer(bool isActive);
  void SetMenu(int32_t index);
  void UpdateIngredientList(int32_t recipeCode, const std::vector<int32_t>& list);
  void CheckCompletion();
  void RefreshCompleteOrder();
  void Reset();
  void CustomerReset();
  void SetEmoji(const std::string& name);
  void CheckCompletionCustomer();
  // The "+$" popup; ends when it has risen.
  engine::Task<> MVPAnimateScore();
  // The serve tap.
  void CompleteOrderAction();
  void ShowTutorialAnimation();
  // The order is being served: more serve taps do nothing until the slot is emptied.
  bool serving() const { return serving_; }

  template <class V>
  void VisitFields(V& v) {
    UIViewController::VisitFields(v);
    v("centerPosGO", centerPosGO);
    v("ingredientVCs", ingredientVCs);
    v("smoke", smoke);
  }

 private:
  void Show(const char* child, bool shown) const;
  void SetMeter(float fill) const;
  // Raises the label by the popup's height after `delay`; when it is up it hides, goes back
  // down, then `risen` runs.
  static std::shared_ptr<engine::Tweener> Rise(engine::GameObject* label, float delay,
                                               std::function<void()> risen);
  void RunOutOfPatience();
  // The pool holds every ingredient of the order, as often as the order needs it.
  bool PoolCoversOrder() const;
  // Null without a controller, or once its host has gone.
  OrdersHost* host() const;
  const LevelDesignObject* level() const;

  engine::Ref<OrderController> orders_;

  // Changes with every reset, so that the late penalty of one order cannot land on the next.
  uint64_t orderSerial_ = 0;
  bool serving_ = false;
};

}  // namespace Porrel
