/*
 * Keeps one poster in a function-local static, made on first use, and calls it under
 * LogExceptions; the static reset empties it, which makes posts do nothing again.
 */
#include "game/board/sound_hook.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace Porrel::SoundHook {
namespace {
Poster& Slot() {
  static Poster poster;
  return poster;
}
void ResetPoster() { Slot() = nullptr; }
ENGINE_STATIC_RESET(ResetPoster);
}  // namespace

void SetPoster(Poster poster) { Slot() = std::move(poster); }

void PostEvent(const std::string& eventName, float probability) {
  if (Slot()) engine::LogExceptions("a sound post", [&] { Slot()(eventName, probability); });
}

}  // namespace Porrel::SoundHook
