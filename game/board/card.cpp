/*
 * Turns a tap on a tile into a single play through the current BoardHost, and supplies the flight
 * that carries the tile away. The tap handler counts, plays a sound and hands the tile over; the
 * flight moves the transform, waits out the same time and, with unSpawn, fades and destroys the
 * tile.
 */
#include "game/board/card.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/tween/tweens.h"
#include "engine/ui/canvas.h"
#include "engine/ui/listener_event.h"
#include "game/board/board_host.h"
#include "game/random/cleanbox.h"
#include "sound/sound_manager.h"

namespace Porrel {

ENGINE_REGISTER_COMPONENT(Card, "Porrel.Card");
ENGINE_REGISTER_METHOD(Card, onClick);

void Card::Start() {
  Component::Start();
  ingredientVC = GetComponent<IngredientViewController>();
}

IngredientViewController* Card::View() {
  // Looked up on demand, so SetSprite and SetFaded also work before Start has run.
  if (!ingredientVC) ingredientVC = GetComponent<IngredientViewController>();
  return ingredientVC.get();
}

void Card::onClick() {
  if (IsFaded || played_) return;
  BoardHost* host = BoardHost::Current();
  if (!host) {
    engine::Log::Warning("Card: a tile was tapped with no game running", this);
    return;
  }
  // Set only once a host is found, so a tap without one leaves the tile playable.
  played_ = true;
  const int count = host->CountCardTap();
  // The count includes this tap: 1 plays CardSFX, 2 plays Card2SFX.
  Tovrin::SoundManager::PostEvent(count % 2 != 0 ? "CardSFX" : "Card2SFX", 1);
  host->PlayCard(this);
}

int32_t Card::GetIngriedentIndex() const {
  // Gives -1 until Start or View has found the view.
  return ingredientVC ? ingredientVC->IngredientIndex : -1;
}

void Card::SetSprite(int32_t index) {
  if (IngredientViewController* view = View()) view->SetIngredientSprite(index);
}

void Card::SetFaded(bool faded) {
  IsFaded = faded;
  if (IngredientViewController* view = View()) view->SetPlateFaded(faded);
}

engine::Task<> Card::PlayFlyAnimation(engine::Vector3 destination, bool unSpawn,
                                      std::function<void()> onComplete, bool isLocal) {
  if (unSpawn) {
    // On its way to the lane the tile passes over the others: it is drawn after them.
    transform()->SetAsLastSibling();
    Tilt();
  }
  co_await AnimateFlyTo(destination, 0.1f, engine::Ease::Linear, 0, unSpawn, isLocal);
  // A canceled flight throws past this line, so onComplete runs only after a finished one.
  if (onComplete) onComplete();
}

engine::Task<> Card::AnimateFlyTo(engine::Vector3 destination, float duration_in_secs,
                                  engine::Ease easing, float delay_in_secs, bool unSpawn,
                                  bool isLocal) {
  // Kept in the coroutine's frame, so it can be checked after the wait without touching a
  // destroyed tile.
  const engine::Ref<Card> self(this);
  auto move = isLocal ? engine::Tweens::LocalMove(transform(), destination, duration_in_secs)
                      : engine::Tweens::Move(transform(), destination, duration_in_secs);
  move->SetEase(easing)->SetDelay(delay_in_secs);
  const float wait = duration_in_secs + delay_in_secs;
  co_await engine::Delay(wait);
  // Removed during the flight (a restart cleared the board): nothing of it is left to play.
  if (!self.IsAlive()) throw engine::TaskCanceledError();
  if (unSpawn) UnSpawn();
}

void Card::Tilt() {
  const double r = Cleanbox::DeterministicRandomValue();
  const float angle = static_cast<float>(r * 10);
  // Takes half of the standard 0.1 s flight; r = 0.5 gives an angle of 5.
  engine::Tweens::Rotate(transform(), {0, 0, angle}, 0.05f)->SetEase(engine::Ease::Linear);
}

void Card::UnSpawn() {
  SetFaded(true);
  if (auto* group = GetComponent<engine::CanvasGroup>()) {
    // Stopped first, or a running fade could overwrite the alpha set next.
    engine::Tweens::KillAll(group, false);
    group->SetAlpha(1);
  }
  engine::Destroy(gameObject());
}

}  // namespace Porrel
