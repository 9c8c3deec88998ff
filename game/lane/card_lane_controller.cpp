/*
 * Turns played tiles into pans in a row of slots, one placement at a time. ActivateStove only
 * queues a function; Update runs the front one when no placement is under way, and Place moves the
 * new pan beside its like, removes a triple and reports to the host. PanVCs is the row itself: a
 * pan's index is the slot it belongs to. AnimationSortBlock keeps placements from overlapping, and
 * AnimDone is false while a cooked ingredient is still to be delivered. InstantiateStove has to
 * run first, as it makes the slots and sets the limit.
 */
#include "game/lane/card_lane_controller.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "engine/core/log.h"
#include "engine/tween/tweens.h"
#include "engine/ui/canvas.h"
#include "game/board/ingredient_view_controller.h"
#include "sound/sound_manager.h"

namespace Porrel {

ENGINE_REGISTER_COMPONENT(CardLaneController, "Porrel.CardLaneController");

namespace {
constexpr const char* kStoveTemplate = "Stove";
constexpr const char* kPanTemplate = "Pan";
constexpr const char* kIngredientTemplate = "Ingredient";
constexpr const char* kOrderTable = "OrderTable";
constexpr float kSlideSeconds = 0.05f;
constexpr float kFadeSeconds = 0.2f;
constexpr float kFlySeconds = 0.5f;
}  // namespace

CardLaneController* CardLaneController::Create(LaneHost* host, engine::Component* owner) {
  return CreateGamePart<CardLaneController>("CardLaneController", host, owner);
}

void CardLaneController::Initialize(HostRef<LaneHost> host) {
  if (initialized) return;
  initialized = true;
  host_ = std::move(host);
  StoveContainer = FindSceneTransform("[StoveContainer]", "CardLaneController", this);
  TrashGO = FindSceneTransform("[TrashCan]", "CardLaneController", this);
  // All three are copied all through play; a released template would be unloaded at once.
  StovePrefab = stoveTemplate_.Load(kStoveTemplate, "CardLaneController", this);
  PanPrefab = panTemplate_.Load(kPanTemplate, "CardLaneController", this);
  PlainIngredient = ingredientTemplate_.Load(kIngredientTemplate, "CardLaneController", this);
}

void CardLaneController::OnDestroy() {
  Component::OnDestroy();
  initialized = false;
  for (HeldTemplate* held : {&stoveTemplate_, &panTemplate_, &ingredientTemplate_}) held->Release();
}

// Empties the lane for a new level: slots, pans, queued placements and both animation flags. A
// block left over from a dropped placement would keep Update from ever starting another.
void CardLaneController::InstantiateStove(int32_t limit) {
  HolderLimit = limit;
  if (StoveContainer) {
    for (int i = StoveContainer->childCount() - 1; i >= 0; --i)
      engine::Destroy(StoveContainer->GetChild(i)->gameObject());
  }
  for (auto& pan : PanVCs)
    if (pan) engine::Destroy(pan->gameObject());
  PanVCs.clear();
  slots_.clear();
  AnimationTaskList2.clear();
  AnimationSortBlock = false;
  // The old level's deliveries are dropped with it: nothing of theirs is awaited any more.
  AnimDone = true;
  if (!StoveContainer || !StovePrefab) return;
  for (int32_t i = 0; i < limit; ++i) {
    engine::GameObject* slot = engine::Instantiate(*StovePrefab, StoveContainer.get());
    slot->SetName("Stove_" + std::to_string(i));
    // The pans share the container with the slots, so no layout group may own it: the slots
    // stand side by side around its centre, a slot's width apart.
    if (auto* rect = dynamic_cast<engine::RectTransform*>(slot->transform()))
      rect->SetAnchoredPosition({(i - (limit - 1) / 2.0f) * rect->sizeDelta().x, 0});
    slots_.emplace_back(slot->transform());
  }
}

void CardLaneController::ActivateStove(int32_t ingredientIndex,
                                       std::shared_ptr<UndoCardData> record) {
  // The checks below run when the function reaches the front, not at the call, because the
  // placements before it can add and remove pans.
  AnimationTaskList2.push_back([this, ingredientIndex, record] {
    if (static_cast<int32_t>(PanVCs.size()) >= HolderLimit || !PanPrefab || !StoveContainer) return;
    // Read before the pan joins PanVCs: the free slot is found from the number of pans, so
    // afterwards this would give the next one.
    const engine::Vector3 at = GetInactiveStovePos();
    engine::GameObject* object = engine::Instantiate(*PanPrefab, StoveContainer.get());
    auto* pan = object->GetComponent<StoveViewController>();
    if (!pan) {
      engine::Log::Error("CardLaneController: the pan template has no pan view", this);
      engine::Destroy(object);
      AnimationTaskList2.pop_front();
      return;
    }
    object->transform()->SetPosition(at);
    pan->SetIngredient(ingredientIndex);
    pan->SetUndoRecord(record);
    PanVCs.emplace_back(pan);
    // Set before the task starts. The function stays at the front of the queue until Place pops
    // it, and without the block the next Update would run it again.
    AnimationSortBlock = true;
    // Place may finish at once and pop this very function off the queue: nothing captured is
    // read after it.
    engine::Object* owner = host_.LevelScopeOr(this);
    engine::Run(owner, Place());
  });
}

engine::Task<> CardLaneController::Place() {
  // The pan just added is the last one, so its index is the size less one.
  co_await AddNewIngredient2(static_cast<int32_t>(PanVCs.size()) - 1);
  if (!AnimationTaskList2.empty()) AnimationTaskList2.pop_front();
}

void CardLaneController::Update() {
  Component::Update();
  if (!AnimationTaskList2.empty() && !AnimationSortBlock) AnimationTaskList2.front()();
}

engine::Vector3 CardLaneController::GetStovePosition(int32_t stoveIndex) const {
  if (stoveIndex < 0 || stoveIndex >= static_cast<int32_t>(slots_.size()) || !slots_[stoveIndex])
    return {};
  return slots_[stoveIndex]->position();
}

// Pans fill the row from slot 0 without gaps, so the number of pans is the index of the first free
// slot. With a full lane that index is out of range and the result is the zero vector.
engine::Vector3 CardLaneController::GetInactiveStovePos() const {
  return GetStovePosition(static_cast<int32_t>(PanVCs.size()));
}

std::vector<int32_t> CardLaneController::PanCodes() const {
  std::vector<int32_t> codes;
  // A missing pan gives -1, so the positions in the list still match the slots.
  for (const auto& pan : PanVCs) codes.push_back(pan ? pan->GetIngredientIndex() : -1);
  return codes;
}

// Compares the record's address, not its content, as two tiles may share the same code. Gives -1
// when no pan carries the record.
int32_t CardLaneController::FindPan(const UndoCardData* record) const {
  if (!record) return -1;
  for (size_t i = 0; i < PanVCs.size(); ++i)
    if (PanVCs[i] && PanVCs[i]->undoRecord().get() == record) return static_cast<int32_t>(i);
  return -1;
}

// Puts the new pan right after the last pan of the same code, or leaves it at the end. With codes
// 5, 5, 8 and a new 5 at index 3, the search from the right stops at 1, insertAt is 2, and the row
// becomes 5, 5, 5, 8. The triple check then starts at 0.
engine::Task<> CardLaneController::AddNewIngredient2(int32_t latestStoveIndex) {
  // The new pan's own record: the most recently tapped tile may still be flying or queued.
  const std::shared_ptr<UndoCardData> record = PanVCs[latestStoveIndex]->undoRecord();
  const int32_t code = PanVCs[latestStoveIndex]->GetIngredientIndex();
  int32_t insertAt = -1;
  for (int32_t i = static_cast<int32_t>(PanVCs.size()) - 1; i >= 0; --i) {
    if (i == latestStoveIndex || PanVCs[i]->GetIngredientIndex() != code) continue;
    insertAt = i + 1;
    if (insertAt != latestStoveIndex) {
      try {
        co_await SortStove(insertAt, latestStoveIndex);
      } catch (const engine::TaskCanceledError&) {
        // Cancellation has to pass through so that the whole placement stops; other errors are
        // logged and the placement goes on.
        throw;
      } catch (const std::exception& error) {
        engine::Log::Error(std::string("CardLaneController: sorting failed: ") + error.what(),
                           this);
      }
    }
    break;
  }
  if (insertAt < 0) insertAt = latestStoveIndex;
  if (record) record->occupiedStoveIndex = insertAt;
  // The new pan can only be the last of its group, so a triple would begin two places before it. A
  // first pan gives -2, which the check turns away.
  co_await CheckFor3Tiles(insertAt - 2);
  AnimationSortBlock = false;
  // Fullness is judged after the elimination: a seventh pan that completes a triple leaves four of
  // 7, and the level goes on.
  if (LaneHost* host = host_.get())
    host->PlacementDone(static_cast<int32_t>(PanVCs.size()) == HolderLimit);
}

engine::Task<> CardLaneController::MovePan(StoveViewController* pan, int32_t slot) {
  co_await engine::Tweens::Move(pan->transform(), GetStovePosition(slot), kSlideSeconds);
}

// Expects moveToIndex to lie before moveFromIndex, as erasing then leaves the target index
// unchanged. The pan slides first; then the list is reordered and the pans behind it slide
// together to the slots of their new indexes.
engine::Task<> CardLaneController::SortStove(int32_t moveToIndex, int32_t moveFromIndex) {
  engine::Ref<StoveViewController> pan = PanVCs.at(moveFromIndex);
  co_await MovePan(pan.get(), moveToIndex);
  PanVCs.erase(PanVCs.begin() + moveFromIndex);
  PanVCs.insert(PanVCs.begin() + moveToIndex, pan);
  std::vector<engine::Task<>> slides;
  for (size_t i = moveToIndex + 1; i < PanVCs.size(); ++i)
    slides.push_back(MovePan(PanVCs[i].get(), static_cast<int32_t>(i)));
  co_await engine::WhenAll(std::move(slides));
}

engine::Task<> CardLaneController::CheckFor3Tiles(int32_t startIndex) {
  if (startIndex < 0 || startIndex + 2 >= static_cast<int32_t>(PanVCs.size())) co_return;
  const int32_t code = PanVCs[startIndex]->GetIngredientIndex();
  if (PanVCs[startIndex + 1]->GetIngredientIndex() != code ||
      PanVCs[startIndex + 2]->GetIngredientIndex() != code)
    co_return;
  // The eliminated tiles cannot be taken back.
  if (LaneHost* host = host_.get()) host->ClearUndoHistory();
  co_await Eliminate3TileGroup(startIndex);
}

engine::Task<> CardLaneController::Eliminate3TileGroup(int32_t startIndex) {
  co_await engine::Delay(0.1f);
  const int32_t code = PanVCs[startIndex]->GetIngredientIndex();
  // Asked before the fades, and the answer is kept for the choice between customers and trash
  // below.
  const bool wanted = host_ && host_->IsCookedWanted(code);
  Tovrin::SoundManager::PostEvent("Match3SFX", 1);
  std::vector<std::shared_ptr<engine::Tweener>> fades;
  for (int32_t i = startIndex; i < startIndex + 3; ++i)
    fades.push_back(engine::Tweens::Fade(PanVCs[i]->canvasGroup(), 0, kFadeSeconds));
  // The fades were all started above, so waiting for them in turn takes about 0.2 seconds, not
  // three times that.
  for (const auto& fade : fades) co_await fade;
  if (LaneHost* host = host_.get()) host->ReduceTile();
  const engine::Vector3 from = GetStovePosition(startIndex + 1) + engine::Vector3{0, 50, 0};
  if (wanted) {
    // Cleared before the flight starts: with no customer to fly to, the callback can run at once,
    // and setting false after it would leave the end check waiting.
    AnimDone = false;
    // Runs in the level's scope: a restart meanwhile drops it with the old pool and customers.
    IngredientFlyToCustomerAnim(code, from, [this, code] {
      if (LaneHost* host = host_.get()) host->DeliverCooked(code);
      AnimDone = true;
    });
  } else {
    IngredientFlyToTrashAnim(code, from);
  }
  // Taken before the removal. With five pans and a triple at 0, 3 < 5 holds and the last two slide
  // to slots 0 and 1; a triple at the end leaves nothing to move.
  const auto count = static_cast<int32_t>(PanVCs.size());
  RemovePan(startIndex, 3);
  if (startIndex + 3 < count) co_await CollapseStove();
}

engine::GameObject* CardLaneController::MakeCookedIngredient(engine::Transform* parent,
                                                             int32_t code, engine::Vector3 from) {
  if (!PlainIngredient || !parent) return nullptr;
  engine::GameObject* object = engine::Instantiate(*PlainIngredient, parent);
  if (auto* view = object->GetComponent<IngredientViewController>())
    view->SetIngredientSprite(code);
  object->transform()->SetPosition(from);
  return object;
}

void CardLaneController::IngredientFlyToCustomerAnim(int32_t ingredientCode,
                                                     engine::Vector3 worldPosFrom,
                                                     std::function<void()> onComplete) {
  engine::Run(host_.LevelScopeOr(this),
              FlyToCustomers(ingredientCode, worldPosFrom, std::move(onComplete)));
}

// Makes one copy for each customer that needs the ingredient, fades them in and sends each off.
// onComplete waits for the fade-ins only, not for the half-second flights, and still runs when
// there are no targets or no table.
engine::Task<> CardLaneController::FlyToCustomers(int32_t ingredientCode,
                                                  engine::Vector3 worldPosFrom,
                                                  std::function<void()> onComplete) {
  const std::vector<engine::Vector3> targets =
      host_ ? host_->CustomersNeeding(ingredientCode) : std::vector<engine::Vector3>{};
  engine::Transform* table =
      targets.empty() ? nullptr : FindSceneTransform(kOrderTable, "CardLaneController", this);
  std::vector<std::shared_ptr<engine::Tweener>> fades;
  for (const engine::Vector3& target : targets) {
    engine::GameObject* object =
        table ? MakeCookedIngredient(table, ingredientCode, worldPosFrom) : nullptr;
    if (auto fade = FadeIn(object)) {
      const engine::Ref<engine::GameObject> cooked(object);
      // Holds a reference, not the raw pointer, because the object may be gone by the time the
      // fade ends.
      fade->OnComplete([cooked, target] { FlyAndGo(cooked, target, nullptr); });
      fades.push_back(std::move(fade));
    }
  }
  for (const auto& fade : fades) co_await fade;
  if (onComplete) onComplete();
}

void CardLaneController::FlyAndGo(const engine::Ref<engine::GameObject>& cooked,
                                  engine::Vector3 target, std::function<void()> arrived) {
  if (!cooked) return;
  engine::Tweens::Move(cooked->transform(), target, kFlySeconds)->OnComplete([cooked, arrived] {
    if (arrived) arrived();
    // Checked again, as the arrival callback or the time in flight may have seen the object
    // destroyed. Its tweens are stopped before it goes, so none is left running on it.
    if (!cooked) return;
    engine::Tweens::KillAll(cooked.get());
    engine::Destroy(cooked.get());
  });
}

// On null the caller has nothing to clean up: an object without a canvas group cannot fade and is
// destroyed here.
std::shared_ptr<engine::Tweener> CardLaneController::FadeIn(engine::GameObject* cooked) {
  auto* group = cooked ? cooked->GetComponent<engine::CanvasGroup>() : nullptr;
  if (!group) {
    if (cooked) engine::Destroy(cooked);
    return nullptr;
  }
  return engine::Tweens::Fade(group, 1, kFadeSeconds);
}

void CardLaneController::IngredientFlyToTrashAnim(int32_t ingredientCode,
                                                  engine::Vector3 worldPosFrom) {
  engine::GameObject* object = MakeCookedIngredient(TrashGO.get(), ingredientCode, worldPosFrom);
  auto fade = FadeIn(object);
  if (!fade) return;
  const engine::Ref<engine::GameObject> cooked(object);
  const engine::Ref<engine::Transform> trash = TrashGO;
  fade->OnComplete([cooked, trash] {
    if (!trash || trash->childCount() == 0) return;
    // The flying ingredient is a child of the same transform, so the can has to stay the first
    // child to be found here.
    const engine::Ref<engine::Transform> can(trash->GetChild(0));
    FlyAndGo(cooked, can->position(), [can] {
      if (can) engine::Tweens::ShakeRotation(can.get(), 0.5f, 20, 10, 90, true);
    });
  });
}

void CardLaneController::RemovePan(int32_t index, int32_t range) {
  const int32_t size = static_cast<int32_t>(PanVCs.size());
  // A range of 0 or less removes one pan, and a range past the end is cut off: index 3 and range 3
  // in a row of five removes two.
  const int32_t count = range <= 0 ? 1 : range;
  if (index < 0 || index >= size) return;
  const int32_t end = std::min(size, index + count);
  for (int32_t i = index; i < end; ++i)
    if (PanVCs[i]) engine::Destroy(PanVCs[i]->gameObject());
  PanVCs.erase(PanVCs.begin() + index, PanVCs.begin() + end);
}

engine::Task<> CardLaneController::CollapseStove() {
  std::vector<engine::Task<>> slides;
  // Sends every pan to the slot of its index, which closes the gaps; a pan already there stays
  // where it is.
  for (size_t i = 0; i < PanVCs.size(); ++i)
    slides.push_back(MovePan(PanVCs[i].get(), static_cast<int32_t>(i)));
  co_await engine::WhenAll(std::move(slides));
}

// Takes up to three pans from the start of the row, slot 0 first, and gives their codes, or
// nothing for an empty lane. The codes are copied before the pans are destroyed. The rest slide up
// in the level's scope while the caller already has the result.
std::optional<std::vector<int32_t>> CardLaneController::PopLast3Ingredient() {
  if (PanVCs.empty()) return std::nullopt;
  std::vector<int32_t> codes = PanCodes();
  codes.resize(std::min<size_t>(codes.size(), 3));
  RemovePan(0, static_cast<int32_t>(codes.size()));
  engine::Run(host_.LevelScopeOr(this), CollapseStove());
  return codes;
}

}  // namespace Porrel
