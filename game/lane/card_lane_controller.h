#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/tasks/task.h"
#include "engine/tween/tween.h"
#include "foundation/engine_utils/game_part.h"
#include "game/lane/lane_host.h"
#include "game/lane/stove_view_controller.h"
#include "game/lane/undo_card_data.h"

namespace Porrel {

// The row of stove slots: every played tile becomes a pan here, placed one after the other;
// alike pans are grouped, three alike are eliminated and the cooked ingredient delivered.
class CardLaneController : public engine::Component {
 public:
  bool initialized = false;
  engine::Ref<engine::GameObject> StovePrefab;
  engine::Ref<engine::GameObject> PanPrefab;
  engine::Ref<engine::GameObject> PlainIngredient;
  engine::Ref<engine::Transform> StoveContainer;
  engine::Ref<engine::Transform> TrashGO;
  std::vector<engine::Ref<StoveViewController>> PanVCs;
  int32_t HolderLimit = 6;
  // Pending placements, first in first out; a task removes itself when its placement is done.
  std::deque<std::function<void()>> AnimationTaskList2;
  // False while a cooked ingredient flies to the customers.
  bool AnimDone = true;
  // A placement is running: the queue waits.
  bool AnimationSortBlock = false;

  // A new lane under the host's object, initialized; `owner` is the host's own engine object.
  static CardLaneController* Create(LaneHost* host, engine::Component* owner);
  void Initialize(HostRef<LaneHost> host);
  // Rebuilds the lane with `limit` slots; pans and pending placements of before are dropped.
  void InstantiateStove(int32_t limit);
  // Queues the placement of a pan; the placement writes the slot into the tile's undo record.
  void ActivateStove(int32_t ingredientIndex, std::shared_ptr<UndoCardData> record = nullptr);
  engine::Vector3 GetStovePosition(int32_t stoveIndex) const;
  engine::Vector3 GetInactiveStovePos() const;
  engine::Task<> AddNewIngredient2(int32_t latestStoveIndex);
  engine::Task<> SortStove(int32_t moveToIndex, int32_t moveFromIndex);
  engine::Task<> CheckFor3Tiles(int32_t startIndex);
  engine::Task<> Eliminate3TileGroup(int32_t startIndex);
  // Flies the cooked ingredient to every customer that still needs it; onComplete runs once,
  // when the fades have ended.
  void IngredientFlyToCustomerAnim(int32_t ingredientCode, engine::Vector3 worldPosFrom,
                                   std::function<void()> onComplete);
  void IngredientFlyToTrashAnim(int32_t ingredientCode, engine::Vector3 worldPosFrom);
  void RemovePan(int32_t index, int32_t range);
  engine::Task<> CollapseStove();
  std::optional<std::vector<int32_t>> PopLast3Ingredient();

  // The ingredient codes of the pans, in lane order.
  std::vector<int32_t> PanCodes() const;
  // The index of the pan made for that undo record; -1 when no pan of the lane carries it.
  int32_t FindPan(const UndoCardData* record) const;

  void Update() override;
  void OnDestroy() override;

 private:
  engine::Task<> Place();
  engine::Task<> MovePan(StoveViewController* pan, int32_t slot);
  engine::Task<> FlyToCustomers(int32_t ingredientCode, engine::Vector3 worldPosFrom,
                                std::function<void()> onComplete);
  // Moves a faded-in cooked ingredient to the target, then (after `arrived`) it goes.
  static void FlyAndGo(const engine::Ref<engine::GameObject>& cooked, engine::Vector3 target,
                       std::function<void()> arrived);
  // Fades a cooked ingredient in; null (and the object gone) when it has no canvas group.
  static std::shared_ptr<engine::Tweener> FadeIn(engine::GameObject* cooked);
  // A cooked ingredient made under `parent` at `from`, still transparent; null without a
  // template.
  engine::GameObject* MakeCookedIngredient(engine::Transform* parent, int32_t code,
                                           engine::Vector3 from);
  HeldTemplate stoveTemplate_;
  HeldTemplate panTemplate_;
  HeldTemplate ingredientTemplate_;
  // The slots of the current level, in lane order.
  std::vector<engine::Ref<engine::Transform>> slots_;
  HostRef<LaneHost> host_;
};

}  // namespace Porrel
