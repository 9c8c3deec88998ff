#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/tasks/task.h"
#include "foundation/engine_utils/game_part.h"
#include "game/level/level_design.h"
#include "game/orders/orders_host.h"
#include "game/random/random_picker.h"

namespace Porrel {

class NewCustomerViewController;

// The customers of a level: builds their slots at every restart, draws their recipes by
// weight, lights their cards from the cooked-ingredient pool, serves their orders and brings
// a new customer after each serve.
class OrderController : public engine::Component {
 public:
  static constexpr const char* kCustomerTemplate = "Customer Prefab";
  // The slots stay arranged by the row's layout for this long after a level starts.
  static constexpr double kLayoutSeconds = 1.5;

  bool initialized = false;
  engine::Ref<engine::GameObject> NewCustomerPrefab;
  std::optional<Porrel::RandomPicker<Recipe>> RecipePicker;
  std::vector<engine::Ref<NewCustomerViewController>> tableOrders;
  engine::Ref<engine::Transform> orderContainer;
  // An order is ready to be served: the level cannot end yet.
  bool hasComplete = false;
  int32_t MaxCustomerNum = 0;

  // A new controller under the host's object, initialized; `owner` is the host's own engine
  // object.
  static OrderController* Create(OrdersHost* host, engine::Component* owner);
  // Null once the host has gone.
  OrdersHost* host() const { return host_.get(); }
  void Initialize(HostRef<OrdersHost> host);
  // Builds the level's slots and first orders; the row's layout is let go later.
  void InstantiateOrders();
  void ReadCustomOrder();
  void AddNewOrder(int32_t amount);
  void CheckTableOrderReady();
  void RefreshTableOrder();
  void ClearTableOrderReady();
  // The most copies of the code that one slot's order holds; 0 when no slot needs it.
  int32_t DuplicateIngredientAllowedNum(int32_t ingredientCode) const;
  // Serves the slot's order: popup, score, an empty slot, a new customer after a delay.
  void CompleteOrder(NewCustomerViewController* slot);
  // A serve has begun and not yet added its score.
  bool ServeInFlight() const;
  // Where the customers wait whose orders still miss an ingredient of the code, one place per
  // customer however many of its cards show the code.
  std::vector<engine::Vector3> CustomersNeeding(int32_t ingredientCode) const;

  void OnDestroy() override;

 private:
  engine::Task<> ReleaseLayoutLater();
  engine::Task<> ServeOrder(engine::Ref<NewCustomerViewController> slot);
  const LevelDesignObject* level() const;
  void SetLayoutEnabled(bool enabled) const;

  HostRef<OrdersHost> host_;
  HeldTemplate customerTemplate_;
  // The picker draws from this list.
  std::vector<WeightedItem<Recipe>> recipeItems_;
};

}  // namespace Porrel
