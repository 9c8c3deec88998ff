/*
 * Keeps a row of customer slots supplied with orders for as long as a level lasts.
 * InstantiateOrders rebuilds the row and fills it, CompleteOrder takes a serve in, and ServeOrder
 * scores it, empties the slot and later draws one recipe for a free slot. Slots are reused between
 * serves, with isActive telling a taken slot from a free one. Initialize has to come first, since
 * it finds the host, the container and the template the rest works on. Delayed work runs in the
 * level's scope, so a restart drops it.
 */
#include "game/orders/order_controller.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/layout.h"
#include "game/orders/new_customer_view_controller.h"
#include "sound/sound_manager.h"

namespace Porrel {

ENGINE_REGISTER_COMPONENT(OrderController, "Porrel.OrderController");

namespace {
constexpr const char* kOrders = "[Orders]";
}  // namespace

OrderController* OrderController::Create(OrdersHost* host, engine::Component* owner) {
  return CreateGamePart<OrderController>("OrderController", host, owner);
}

// Asked anew on each call, so a level change is picked up at once. Null covers both a lost host
// and a host that has no level yet, and callers test for it.
const LevelDesignObject* OrderController::level() const {
  OrdersHost* host = host_.get();
  return host ? host->currentLevelConfig() : nullptr;
}

void OrderController::Initialize(HostRef<OrdersHost> host) {
  if (initialized) return;
  initialized = true;
  host_ = std::move(host);
  orderContainer = FindSceneTransform(kOrders, "OrderController", this);
  // Held while the controller lives: every restart copies it, and a released template is
  // unloaded.
  NewCustomerPrefab = customerTemplate_.Load(kCustomerTemplate, "OrderController", this);
}

// Gives back the template that Initialize loaded and clears the flag, so the pair can run again.
void OrderController::OnDestroy() {
  Component::OnDestroy();
  initialized = false;
  customerTemplate_.Release();
}

void OrderController::SetLayoutEnabled(bool enabled) const {
  if (!orderContainer) return;
  if (auto* layout = orderContainer->gameObject()->GetComponent<engine::HorizontalLayoutGroup>())
    layout->SetEnabled(enabled);
}

void OrderController::InstantiateOrders() {
  const LevelDesignObject* level = this->level();
  if (!level) return;
  MaxCustomerNum = level->MaxCustomer;
  SetLayoutEnabled(true);
  // The references go before the objects they point to, so no later pass over the slots meets one
  // from the old row.
  tableOrders.clear();
  if (orderContainer) {
    // Counting down keeps the remaining indexes valid whether or not a destroyed child leaves the
    // container at once.
    for (int i = orderContainer->childCount() - 1; i >= 0; --i)
      engine::Destroy(orderContainer->GetChild(i)->gameObject());
  }
  if (orderContainer && NewCustomerPrefab) {
    for (int32_t i = 0; i < MaxCustomerNum; ++i) {
      engine::GameObject* object = engine::Instantiate(*NewCustomerPrefab, orderContainer.get());
      auto* slot = object->GetComponent<NewCustomerViewController>();
      if (!slot) {
        engine::Log::Error("OrderController: the customer template has no customer slot", this);
        engine::Destroy(object);
        // Every slot comes from the same template, so the next one would fail alike; one error is
        // logged and the row stays empty.
        break;
      }
      // The slot reaches its host and level through this link, so it is set before anything else
      // is asked of the slot.
      slot->SetOrders(this);
      // The argument is the new active state: false leaves the slot free for AddNewOrder, true
      // takes it.
      slot->DeactiveCustomer(false);
      tableOrders.emplace_back(slot);
    }
  }
  ReadCustomOrder();
  // Needs the picker that ReadCustomOrder has just built. It asks for as many recipes as there are
  // slots, one for each.
  AddNewOrder(level->MaxCustomer);
  // In the level's scope: a restart since has its own layout time.
  engine::Run(host_.LevelScopeOr(this), ReleaseLayoutLater());
}

engine::Task<> OrderController::ReleaseLayoutLater() {
  co_await engine::Delay(kLayoutSeconds);
  SetLayoutEnabled(false);
}

void OrderController::ReadCustomOrder() {
  const LevelDesignObject* level = this->level();
  if (!level || !level->Recipes) return;
  // The picker draws from recipeItems_, so it goes before the list is emptied and is made again
  // once the list is full and sorted.
  RecipePicker.reset();
  recipeItems_.clear();
  for (const Recipe& recipe : *level->Recipes)
    recipeItems_.push_back({static_cast<double>(recipe.Probability), recipe});
  // Lightest first, and equal weights keep the level's order: weights 5, 1, 5 become 1, 5, 5 with
  // the first 5 still ahead of the second.
  std::stable_sort(recipeItems_.begin(), recipeItems_.end(),
                   [](const auto& a, const auto& b) { return a.Weight < b.Weight; });
  RecipePicker.emplace(recipeItems_);
}

// Draws up to `amount` recipes and gives each to the first free slot. Recipes beyond the free
// slots are dropped: with amount 3 and one free slot, the first valid recipe is placed and the
// others are lost.
void OrderController::AddNewOrder(int32_t amount) {
  if (!RecipePicker) return;
  for (const std::optional<Recipe>& recipe : RecipePicker->PickMany(amount)) {
    // A level without a positive weight draws nothing; a slot cannot take a missing recipe.
    if (!recipe) continue;
    // Searched again for each recipe, because the slot filled in the previous round is no longer
    // free.
    auto free = std::find_if(tableOrders.begin(), tableOrders.end(),
                             [](const auto& slot) { return slot && !slot->isActive; });
    if (free == tableOrders.end()) continue;
    NewCustomerViewController* slot = free->get();
    slot->DeactiveCustomer(true);
    slot->SetMenu(recipe->Id);
    slot->UpdateIngredientList(recipe->Id, recipe->Ingredients.value_or(std::vector<int32_t>{}));
  }
}

// Unlike RefreshTableOrder, this leaves hasComplete as it stands before asking the slots.
void OrderController::CheckTableOrderReady() {
  for (const auto& slot : tableOrders)
    if (slot) slot->CheckCompletion();
}

void OrderController::RefreshTableOrder() {
  // Every order is judged afresh, so a ready mark that no order backs any more goes: a stale one
  // would keep the end check from ever ending the level.
  hasComplete = false;
  for (const auto& slot : tableOrders)
    if (slot) slot->RefreshCompleteOrder();
}

void OrderController::ClearTableOrderReady() {
  // The old level's ready order must not hold the new level's end back.
  hasComplete = false;
  for (const auto& slot : tableOrders)
    if (slot) slot->Reset();
}

// Takes the largest count within one slot, not the sum: with lists {4, 4, 7} and {4}, code 4 gives
// 2.
int32_t OrderController::DuplicateIngredientAllowedNum(int32_t ingredientCode) const {
  int32_t most = 0;
  for (const auto& slot : tableOrders) {
    if (!slot) continue;
    const auto& list = slot->IngredientList;
    most =
        std::max(most, static_cast<int32_t>(std::count(list.begin(), list.end(), ingredientCode)));
  }
  return most;
}

// Returns at once; the serve goes on as a task. The task holds a Ref, not the bare pointer, so it
// can tell after its wait that the slot has been destroyed.
void OrderController::CompleteOrder(NewCustomerViewController* slot) {
  if (!slot || !host_) return;
  engine::Run(host_.LevelScopeOr(this), ServeOrder(engine::Ref<NewCustomerViewController>(slot)));
}

bool OrderController::ServeInFlight() const {
  return std::any_of(tableOrders.begin(), tableOrders.end(),
                     [](const auto& slot) { return slot && slot->serving(); });
}

std::vector<engine::Vector3> OrderController::CustomersNeeding(int32_t ingredientCode) const {
  std::vector<engine::Vector3> places;
  for (const auto& slot : tableOrders) {
    if (!slot || !slot->isActive || !slot->centerPosGO) continue;
    const bool needs =
        std::any_of(slot->ingredientVCs.begin(), slot->ingredientVCs.end(), [&](const auto& card) {
          return card && !card->IsCompleted() && card->IngredientIndex == ingredientCode;
        });
    if (needs) places.push_back(slot->centerPosGO->transform()->position());
  }
  return places;
}

engine::Task<> OrderController::ServeOrder(engine::Ref<NewCustomerViewController> slot) {
  hasComplete = false;
  Tovrin::SoundManager::PostEvent("OrderCompleteSFX", 1);
  Tovrin::SoundManager::PostEvent(slot->HasFailed ? "AngrySFX" : "PleasedSFX", 1);
  slot->CheckCompletionCustomer();
  co_await slot->MVPAnimateScore();
  // A restart meanwhile has dropped this task with the level; a slot destroyed otherwise ends
  // its popup early and has nothing to score.
  OrdersHost* host = host_.get();
  if (!slot || !host) co_return;
  // The score is added and the slot emptied before the end check starts, so the check meets this
  // order as finished.
  host->AddScore(slot->FinalScore);
  slot->DeactiveCustomer(false);
  host->MVPCheckEndGame();
  RefreshTableOrder();
  double spawnDelay = 0;
  // A failure here costs only the replacement customer, as the serve has already been scored and
  // the slot freed.
  try {
    spawnDelay = host->currentLevelConfig()->GetRandomSpawnDuration();
  } catch (const std::exception& error) {
    engine::Log::Error(std::string("OrderController: no new customer: ") + error.what(), this);
    co_return;
  }
  co_await engine::Delay(spawnDelay);
  // The host is fetched again because it may have gone during the delay, and a game that is not
  // running gets no new customer. The refresh after it judges a new order against ingredients
  // already in the pool.
  if ((host = host_.get()) && host->isGameRunning()) AddNewOrder(1);
  RefreshTableOrder();
}

}  // namespace Porrel
