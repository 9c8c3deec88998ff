/*
 * Fills a row of customer slots with recipes drawn by weight and serves them. InstantiateOrders
 * builds the slots and the picker, then AddNewOrder gives free slots a recipe. CompleteOrder
 * starts ServeOrder, which pays the score, frees the slot, starts the end check and, after a
 * random wait, draws one more order. These tasks run on the controller, which outlives a level, so
 * each carries the level generation it began with and stops when that has changed.
 */
#include "game/controller/order_controller.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/layout.h"
#include "game/controller/game_controller.h"
#include "game/controller/new_customer_view_controller.h"
#include "sound/sound_manager.h"

namespace Porrel {

ENGINE_REGISTER_COMPONENT(OrderController, "Porrel.OrderController");

namespace {
constexpr const char* kOrders = "[Orders]";

GameController* Game() { return GameController::Current.get(); }
}  // namespace

OrderController* OrderController::Create() {
  return CreateGamePart<OrderController>("OrderController");
}

void OrderController::Initialize() {
  // A second call would look the container up and load the template again.
  if (initialized) return;
  initialized = true;
  orderContainer = FindSceneTransform(kOrders, "OrderController", this);
  // Held while the controller lives: every restart copies it, and a released template is
  // unloaded.
  NewCustomerPrefab = customerTemplate_.Load(kCustomerTemplate, "OrderController", this);
}

void OrderController::OnDestroy() {
  Component::OnDestroy();
  initialized = false;
  customerTemplate_.Release();
}

// To be asked after each wait, before touching slots or score. It is also false without a game
// controller, so after a true answer Game() can be used without a null check.
bool OrderController::SameLevel(uint64_t generation) {
  GameController* game = Game();
  return game && game->levelGeneration() == generation;
}

void OrderController::SetLayoutEnabled(bool enabled) const {
  if (!orderContainer) return;
  if (auto* layout = orderContainer->gameObject()->GetComponent<engine::HorizontalLayoutGroup>())
    layout->SetEnabled(enabled);
}

// The order matters: the slots have to exist and be free, and the picker has to hold this level's
// recipes, before AddNewOrder can hand anything out. The layout group is on while the slots are
// added, and a delayed task turns it off.
void OrderController::InstantiateOrders() {
  GameController* game = Game();
  const LevelDesignObject* level = game ? game->currentLevelConfig() : nullptr;
  if (!level) return;
  MaxCustomerNum = level->MaxCustomer;
  SetLayoutEnabled(true);
  tableOrders.clear();
  if (orderContainer) {
    // Counts down so that the remaining indexes stay valid if a child leaves the container as it
    // is destroyed.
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
        // Every slot is a copy of the same template, so the next copies would fail the same way.
        break;
      }
      // Leaves the new slot free, which is what AddNewOrder searches for.
      slot->DeactiveCustomer(false);
      tableOrders.emplace_back(slot);
    }
  }
  ReadCustomOrder();
  AddNewOrder(level->MaxCustomer);
  engine::Run(this, ReleaseLayoutLater(game->levelGeneration()));
}

engine::Task<> OrderController::ReleaseLayoutLater(uint64_t generation) {
  co_await engine::Delay(kLayoutSeconds);
  // A restart since has its own layout time.
  if (SameLevel(generation)) SetLayoutEnabled(false);
}

void OrderController::ReadCustomOrder() {
  GameController* game = Game();
  const LevelDesignObject* level = game ? game->currentLevelConfig() : nullptr;
  if (!level || !level->Recipes) return;
  RecipePicker.reset();
  recipeItems_.clear();
  for (const Recipe& recipe : *level->Recipes)
    recipeItems_.push_back({static_cast<double>(recipe.Probability), recipe});
  // Sorted by rising weight, with ties in level order: weights 30, 10, 30 become 10, the first 30,
  // the second 30.
  std::stable_sort(recipeItems_.begin(), recipeItems_.end(),
                   [](const auto& a, const auto& b) { return a.Weight < b.Weight; });
  RecipePicker.emplace(recipeItems_);
}

// Draws amount recipes and gives each to the first free slot. Draws that find no free slot are
// dropped, not queued: three recipes drawn for two free slots fill two.
void OrderController::AddNewOrder(int32_t amount) {
  if (!RecipePicker) return;
  for (const std::optional<Recipe>& recipe : RecipePicker->PickMany(amount)) {
    // A level without a positive weight draws nothing; a slot cannot take a missing recipe.
    if (!recipe) continue;
    auto free = std::find_if(tableOrders.begin(), tableOrders.end(),
                             [](const auto& slot) { return slot && !slot->isActive; });
    if (free == tableOrders.end()) continue;
    NewCustomerViewController* slot = free->get();
    // Takes the slot before the next draw searches; true is passed when a slot gets an order,
    // false when it is set up or has been served.
    slot->DeactiveCustomer(true);
    slot->SetMenu(recipe->Id);
    slot->UpdateIngredientList(recipe->Id, recipe->Ingredients.value_or(std::vector<int32_t>{}));
  }
}

void OrderController::CheckTableOrderReady() {
  for (const auto& slot : tableOrders)
    if (slot) slot->CheckCompletion();
}

void OrderController::RefreshTableOrder() {
  for (const auto& slot : tableOrders)
    if (slot) slot->RefreshCompleteOrder();
}

void OrderController::ClearTableOrderReady() {
  // The old level's ready order must not hold the new level's end back.
  hasComplete = false;
  for (const auto& slot : tableOrders)
    if (slot) slot->Reset();
}

// The largest need of a single slot, not the sum: if one customer wants two of a code and another
// wants one, the answer is 2. The game controller compares it with the cooked pool to decide
// whether another one is wanted.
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

void OrderController::CompleteOrder(NewCustomerViewController* slot) {
  GameController* game = Game();
  // The generation is read now, at the call, so a restart at any later moment makes it differ.
  if (!slot || !game) return;
  engine::Run(this,
              ServeOrder(engine::Ref<NewCustomerViewController>(slot), game->levelGeneration()));
}

// The end check polls this, so the level is not judged while a serve has yet to add its score.
bool OrderController::ServeInFlight() const {
  return std::any_of(tableOrders.begin(), tableOrders.end(),
                     [](const auto& slot) { return slot && slot->serving(); });
}

engine::Task<> OrderController::ServeOrder(engine::Ref<NewCustomerViewController> slot,
                                           uint64_t generation) {
  // This order is being served, so it no longer counts as one that holds the end of the level
  // back.
  hasComplete = false;
  Tovrin::SoundManager::PostEvent("OrderCompleteSFX", 1);
  Tovrin::SoundManager::PostEvent(slot->HasFailed ? "AngrySFX" : "PleasedSFX", 1);
  slot->CheckCompletionCustomer();
  co_await slot->MVPAnimateScore();
  // A restart meanwhile: the slot and its order belonged to the old level.
  if (!SameLevel(generation) || !slot) co_return;
  GameController* game = Game();
  // The score goes in before the end check starts, so the goal is compared with a total that
  // includes this serve.
  game->AddScore(slot->FinalScore);
  slot->DeactiveCustomer(false);
  game->MVPCheckEndGame();
  RefreshTableOrder();
  double spawnDelay = 0;
  try {
    spawnDelay = game->currentLevelConfig()->GetRandomSpawnDuration();
  } catch (const std::exception& error) {
    engine::Log::Error(std::string("OrderController: no new customer: ") + error.what(), this);
    // The serve itself is already paid and its slot free; only the replacement customer is given
    // up.
    co_return;
  }
  co_await engine::Delay(spawnDelay);
  if (!SameLevel(generation)) co_return;
  // Checked after the wait, since the level may have ended or been paused meanwhile; no customer
  // is added then.
  if (Game()->IsGameRunning) AddNewOrder(1);
  RefreshTableOrder();
}

}  // namespace Porrel
