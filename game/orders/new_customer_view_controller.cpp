/*
 * Runs one customer slot from a fresh order to its serve. SetMenu prices the order and starts the
 * patience timer, UpdateIngredientList lays out the cards, and CheckCompletion matches them
 * against the host's cooked pool and shows the serve button. A tap takes the ingredients out of
 * that shared pool and hands the slot to the OrderController, while Update counts patience down to
 * a penalty. Slots compete for the same pool, so lit cards are a snapshot that is checked again at
 * the tap. DeactiveCustomer(false) empties the slot and must come before its next order, because
 * SetMenu does not clear the old timer state.
 */
#include "game/orders/new_customer_view_controller.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/tween/tweens.h"
#include "engine/ui/graphic.h"
#include "foundation/engine_utils/game_object_extensions.h"
#include "game/orders/order_controller.h"
#include "sound/sound_manager.h"
#include "ui_toolkit/sprites/sprite_extensions.h"

namespace Porrel {

ENGINE_REGISTER_COMPONENT(NewCustomerViewController, "Porrel.NewCustomerViewController");

namespace Ext = Tovrin::GameObjectExtensions;

namespace {
// Names of the slot's child objects. Each lookup is tested for null, so a slot without one of them
// skips that step.
constexpr const char* kServeButton = "[Serve Btn]";
constexpr const char* kContainer = "[Container]";
constexpr const char* kCustomer = "[Customer]";
constexpr const char* kActivate = "[Activate]";
constexpr const char* kYellowBase = "[Yellow Base]";
constexpr const char* kMeter = "[Meter]";
constexpr const char* kEmoji = "[Emoji]";
constexpr const char* kMenu = "[Menu]";
constexpr const char* kMenuImage = "[Menu Image]";
constexpr const char* kPositiveScore = "[Positive Score]";
constexpr const char* kNegativeScore = "[Negative Score]";
constexpr const char* kAnimationScore = "[Animation Score]";
constexpr const char* kTutorialHand = "[Tutorial Hand]";
constexpr float kPopupRise = 15;
constexpr float kPopupSeconds = 0.5f;
constexpr float kPenaltyDelaySeconds = 0.75f;
// Share of the patience used up when the customer fusses: with 30 seconds, after 24.
constexpr float kFussAt = 0.8f;

constexpr engine::Color Color8(int r, int g, int b) {
  return {r / 255.0f, g / 255.0f, b / 255.0f, 1};
}
constexpr engine::Color kScoreGreen = Color8(198, 253, 100);
constexpr engine::Color kScoreGrey = Color8(128, 128, 128);

// A sound the slot goes on without: a failing sound handler must not stop the order or its
// timer, but it is a fault of its own, so it is one warning line.
void PostQuietly(const char* event) {
  try {
    Tovrin::SoundManager::PostEvent(event, 1);
  } catch (const std::exception& e) {
    engine::Log::Warning(std::string("Customer slot: the sound ") + event + " failed: " + e.what());
  }
}

// "$100", "-$34", "+$66". Appended rather than concatenated: g++ 12 warns falsely about a
// literal plus a temporary string.
std::string Money(std::string_view sign, int64_t amount) {
  // The sign is only put in front; a negative amount keeps its own minus, so "$" with -5 reads
  // "$-5".
  std::string text(sign);
  text += std::to_string(amount);
  return text;
}

}  // namespace

void NewCustomerViewController::SetOrders(OrderController* orders) { orders_ = orders; }

OrdersHost* NewCustomerViewController::host() const { return orders_ ? orders_->host() : nullptr; }

const LevelDesignObject* NewCustomerViewController::level() const {
  OrdersHost* host = this->host();
  return host ? host->currentLevelConfig() : nullptr;
}

// The whole container takes the tap as well as the button, so a tap can arrive while the button is
// hidden; CompleteOrderAction has to check the order itself.
void NewCustomerViewController::Start() {
  UIViewController::Start();
  for (const char* child : {kServeButton, kContainer})
    if (engine::GameObject* button = (*this)[child])
      Ext::OnClick(button, this, &NewCustomerViewController::CompleteOrderAction);
  if (engine::GameObject* customer = (*this)[kCustomer])
    Ext::SetImageFromSpriteLibrary(customer, kCatSprites,
                                   std::to_string(engine::Random::Range(1, 6)));
}

void NewCustomerViewController::Show(const char* child, bool shown) const {
  if (engine::GameObject* object = (*this)[child]) object->SetActive(shown);
}

// Activating only sets the flag and shows the customer; the clearing happens on the way out.
void NewCustomerViewController::DeactiveCustomer(bool active) {
  isActive = active;
  Show(kActivate, active);
  if (active) return;
  CustomerReset();
  Reset();
}

void NewCustomerViewController::CustomerReset() {
  // Cancels a penalty still rising from the old order: its callback compares this number with the
  // one it captured.
  ++orderSerial_;
  serving_ = false;
  CurrentTimer = 0;
  hasFussed = false;
  HasFailed = false;
  MenuIndex = -1;
  // -1 stops Update until SetMenu gives a new duration.
  DefaultTimer = -1;
  RecipeScore = -1;
  FinalScore = -1;
  PenaltyScore = -1;
  SetEmoji("Neutral");
  Show(kYellowBase, false);
  SetMeter(0);
}

void NewCustomerViewController::SetMeter(float fill) const {
  if (engine::GameObject* meter = (*this)[kMeter])
    if (auto* image = meter->GetComponent<engine::Image>()) image->SetFillAmount(fill);
}

// The target height is fixed at the call, not after the delay, so the label has to be at rest by
// then. A label at y 40 rises to 55 and is put back to 40 for the next use.
std::shared_ptr<engine::Tweener> NewCustomerViewController::Rise(engine::GameObject* label,
                                                                 float delay,
                                                                 std::function<void()> risen) {
  engine::Transform* at = label->transform();
  const engine::Ref<engine::Transform> ref(at);
  auto rise = engine::Tweens::MoveY(at, at->position().y + kPopupRise, kPopupSeconds);
  rise->SetDelay(delay);
  rise->OnComplete([ref, risen] {
    // The label may be destroyed during the tween; then `risen` does not run either.
    if (!ref) return;
    ref->gameObject()->SetActive(false);
    ref->SetPosition(ref->position() - engine::Vector3{0, kPopupRise, 0});
    if (risen) risen();
  });
  return rise;
}

void NewCustomerViewController::Reset() {
  IngredientList.clear();
  for (const auto& card : ingredientVCs) {
    if (!card) continue;
    card->SetRecipeCardCompleted(false);
    card->gameObject()->SetActive(false);
  }
  // With the list now empty this hides the serve button, so an order that is complete from the
  // start still counts as newly ready and plays its sound.
  CheckCompletion();
}

void NewCustomerViewController::SetEmoji(const std::string& name) {
  if (engine::GameObject* emoji = (*this)[kEmoji])
    Ext::SetImageFromSpriteLibrary(emoji, kEmojiSprites, name);
}

void NewCustomerViewController::SetMenu(int32_t index) {
  const LevelDesignObject* level = this->level();
  // A late order leaves this label grey.
  if (engine::GameObject* positive = (*this)[kPositiveScore]) Ext::SetColor(positive, kScoreGreen);
  MenuIndex = index;
  RecipeScore = FinalScore = level ? level->GetRecipeScore(index) : 0;
  const int32_t penalty = level ? level->OverTimePenalty : 0;
  PenaltyScore = penalty;
  // The setting is a divisor, not an amount: a price of 100 with 3 gives 33.3, rounded up to 34,
  // which leaves 66 for a late order. A setting of 1 takes the whole price, and 0 takes nothing.
  if (penalty >= 1) {
    PenaltyScore = std::ceil(static_cast<double>(RecipeScore) / penalty);
    if (!(PenaltyScore > 0)) PenaltyScore = 0;
  }
  // A negative setting would make a late order worth more than its price.
  if (PenaltyScore < 0) PenaltyScore = 0;
  if (engine::GameObject* menuImage = (*this)[kMenuImage])
    Ext::SetImageFromSpriteLibrary(menuImage, kMenuSprites, std::to_string(index));
  Show(kMenu, true);
  if (engine::GameObject* positive = (*this)[kPositiveScore]) {
    Ext::SetText(positive, Money("$", RecipeScore));
    positive->SetActive(true);
  }
  if (engine::GameObject* negative = (*this)[kNegativeScore])
    Ext::SetText(negative, Money("-$", static_cast<int64_t>(PenaltyScore)));
  // Starts the timer, as Update idles while this is -1. A duration of 0 runs out at the first
  // running frame.
  DefaultTimer = level ? level->GetRecipeDuration(index) : 0;
}

void NewCustomerViewController::UpdateIngredientList(int32_t code,
                                                     const std::vector<int32_t>& list) {
  // Empties IngredientList before the copy below, so `list` must not refer to this slot's own
  // list.
  Reset();
  recipeCode = code;
  IngredientList = list;
  if (IngredientList.size() > ingredientVCs.size())
    engine::Log::Error("NewCustomerViewController: recipe " + std::to_string(code) + " needs " +
                           std::to_string(IngredientList.size()) + " cards, the slot has " +
                           std::to_string(ingredientVCs.size()),
                       this);
  // Codes beyond the last card stay in IngredientList, so such an order can never count as
  // complete.
  for (size_t i = 0; i < IngredientList.size() && i < ingredientVCs.size(); ++i) {
    IngredientViewController* card = ingredientVCs[i].get();
    if (!card) continue;
    card->gameObject()->SetActive(true);
    card->SetRecipeCardCompleted(false);
    card->SetIngredientSprite(IngredientList[i]);
  }
  CheckCompletion();
}

// Works on a copy of the pool and strikes out one entry per lit card, so duplicates need as many
// cooked pieces: cards 3, 3, 5 with a pool of 3, 5 light only one 3 and the 5, two of three. It
// only lights cards; after the pool has shrunk, use RefreshCompleteOrder, which darkens them
// first.
void NewCustomerViewController::CheckCompletion() {
  OrdersHost* host = this->host();
  std::vector<int32_t> pool = host ? host->cookedPool() : std::vector<int32_t>{};
  for (const auto& card : ingredientVCs) {
    if (!card || !card->IsIngredientInUse()) continue;
    auto found = std::find(pool.begin(), pool.end(), card->IngredientIndex);
    if (found == pool.end()) continue;
    card->SetRecipeCardCompleted(true);
    pool.erase(found);
  }
  IngrdientCleared = static_cast<int32_t>(
      std::count_if(ingredientVCs.begin(), ingredientVCs.end(),
                    [](const auto& card) { return card && card->IsCompleted(); }));
  // The first test keeps an empty slot, where 0 equals 0, from being complete.
  const bool complete =
      IngrdientCleared > 0 && IngrdientCleared == static_cast<int32_t>(IngredientList.size());
  // Only ever raised here: an incomplete slot must not clear it, since another slot may be ready.
  if (complete && orders_) orders_->hasComplete = true;
  engine::GameObject* serve = (*this)[kServeButton];
  // Reads the button's state before it is updated below, so the sound and the hand come once per
  // change to ready, not at every check.
  if (serve && !serve->activeSelf() && complete) {
    const LevelDesignObject* level = this->level();
    if (level && level->Level == 1) ShowTutorialAnimation();
    PostQuietly("OrderReadySFX");
  }
  if (serve) serve->SetActive(complete);
}

void NewCustomerViewController::RefreshCompleteOrder() {
  for (size_t i = 0; i < IngredientList.size() && i < ingredientVCs.size(); ++i)
    if (ingredientVCs[i]) ingredientVCs[i]->SetRecipeCardCompleted(false);
  CheckCompletion();
}

void NewCustomerViewController::ShowTutorialAnimation() { Show(kTutorialHand, true); }

void NewCustomerViewController::Update() {
  UIViewController::Update();
  OrdersHost* host = this->host();
  // A pause keeps CurrentTimer, and the count resumes from there.
  if (!host || !host->isGameRunning() || DefaultTimer == -1) return;
  const auto patience = static_cast<float>(DefaultTimer);
  // Also keeps a duration of 0 away from the divisions below.
  if (CurrentTimer < patience) {
    CurrentTimer += engine::Time::deltaTime();
    if (!hasFussed && CurrentTimer / patience >= kFussAt) {
      hasFussed = true;
      PostQuietly("FussySFX");
    }
    SetMeter(CurrentTimer / patience);
  }
  if (CurrentTimer >= patience && !HasFailed) RunOutOfPatience();
}

// The order stays open and can still be served. FinalScore keeps the full price until the penalty
// label has risen, 0.75 + 0.5 seconds later.
void NewCustomerViewController::RunOutOfPatience() {
  if (smoke) smoke->SetTrigger("explode");
  if (engine::GameObject* negative = (*this)[kNegativeScore]) {
    negative->SetActive(true);
    const engine::Ref<NewCustomerViewController> self(this);
    const uint64_t order = orderSerial_;
    Rise(negative, kPenaltyDelaySeconds, [self, order] {
      // Served (or restarted) in the meantime: the penalty belonged to the order that left.
      if (!self || order != self->orderSerial_) return;
      // PenaltyScore is a whole number by now, so the cast drops nothing: 100 - 34 = 66.
      self->FinalScore = self->RecipeScore - static_cast<int32_t>(self->PenaltyScore);
      if (engine::GameObject* positive = (*self)[kPositiveScore]) {
        Ext::SetText(positive, Money("$", self->FinalScore));
        engine::Log::Info("Set postiive score color here now =================== ", self.get());
        Ext::SetColor(positive, kScoreGrey);
      }
    });
  }
  HasFailed = true;
  // Ends the timer, while HasFailed keeps the angry face through a later serve.
  DefaultTimer = -1;
  SetEmoji("Angry");
}

// Tests the order's codes rather than the cards, on a copy, so a refusal leaves the shared pool
// untouched.
bool NewCustomerViewController::PoolCoversOrder() const {
  OrdersHost* host = this->host();
  if (!host) return false;
  std::vector<int32_t> pool = host->cookedPool();
  for (int32_t code : IngredientList) {
    auto found = std::find(pool.begin(), pool.end(), code);
    if (found == pool.end()) return false;
    pool.erase(found);
  }
  return true;
}

void NewCustomerViewController::CompleteOrderAction() {
  // An empty slot, a serve already begun, or cards not all lit: nothing to serve.
  if (!isActive || serving_ || IngredientList.empty() ||
      static_cast<int32_t>(IngredientList.size()) != IngrdientCleared)
    return;
  // Another slot may have been served from the same cooked ingredients since these cards lit.
  if (!PoolCoversOrder()) {
    // Relights the cards from what is left, which also hides the serve button.
    RefreshCompleteOrder();
    return;
  }
  OrdersHost* host = this->host();
  if (!host) return;
  // A reference this time: the erasures change the pool that the other slots read.
  std::vector<int32_t>& pool = host->cookedPool();
  // Each find succeeds only because PoolCoversOrder has just passed on the same pool; erasing at
  // end() would be undefined.
  for (int32_t code : IngredientList) pool.erase(std::find(pool.begin(), pool.end(), code));
  // Set before the hand-over so that a second tap cannot take ingredients twice; CustomerReset
  // clears it.
  serving_ = true;
  orders_->CompleteOrder(this);
}

void NewCustomerViewController::CheckCompletionCustomer() {
  if (HasFailed) return;
  SetEmoji("Happy");
  Show(kYellowBase, true);
}

// The text takes FinalScore as it stands at the start. Awaiting the tween lets the caller go on
// once the popup has risen; without a popup the task ends at once.
engine::Task<> NewCustomerViewController::MVPAnimateScore() {
  engine::GameObject* popup = (*this)[kAnimationScore];
  if (!popup) co_return;
  Ext::SetText(popup, Money("+$", FinalScore));
  popup->SetActive(true);
  co_await Rise(popup, 0, nullptr);
}

}  // namespace Porrel
