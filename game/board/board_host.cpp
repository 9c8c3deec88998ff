/*
 * Keeps the one current board host together with its owner, whose lifetime decides whether the
 * host may still be handed out.
 */
#include "game/board/board_host.h"

#include "engine/core/engine.h"

namespace Porrel {
namespace {
struct CurrentHost {
  BoardHost* host = nullptr;
  engine::Ref<engine::Object> owner;
};
CurrentHost& Slot() {
  static CurrentHost slot;
  return slot;
}
void ResetCurrent() { Slot() = {}; }
ENGINE_STATIC_RESET(ResetCurrent);
}  // namespace

BoardHost* BoardHost::Current() { return Slot().owner.IsAlive() ? Slot().host : nullptr; }

void BoardHost::SetCurrent(BoardHost* host, engine::Object* owner) {
  Slot() = host && owner ? CurrentHost{host, owner} : CurrentHost{};
}

void BoardHost::ClearCurrent(const BoardHost* host) {
  // A host that goes after another has taken over must not clear its successor.
  if (Slot().host == host) ResetCurrent();
}

}  // namespace Porrel
