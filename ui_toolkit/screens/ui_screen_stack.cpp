/*
 * Keeps screens in a binary heap and routes the static calls to the one stack in `current`. Add
 * and Pop first make sure that a live stack exists; Remove, Top and ShowScreenControllers make do
 * without one. AddItem appends an entry and sifts it up, while PopItem and RemoveItem both end in
 * RemoveAt, which repairs the order. TopItem only reads slot 0, so it relies on those repairs.
 */
#include "ui_toolkit/screens/ui_screen_stack.h"

#include <utility>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "ui_toolkit/screens/ui_screen_controller.h"

namespace UIToolKit {

ENGINE_REGISTER_COMPONENT(UIScreenStack, "UIToolKit.UIScreenStack");

namespace {
constexpr size_t npos = static_cast<size_t>(-1);

bool Missing(const UIScreenController* screen) { return !screen || screen->IsDestroyed(); }

// A screen without a canvas counts as order 0, so it ranks ahead of a negative order.
int SortingOrder(const UIScreenController& screen) {
  const engine::Canvas* canvas = screen.canvas();
  return canvas ? canvas->sortingOrder() : 0;
}
}  // namespace

void UIScreenStack::Add(UIScreenController* screen) {
  Create();
  current->AddItem(screen);
}

bool UIScreenStack::Remove(UIScreenController* screen) {
  UIScreenStack* stack = current.get();
  return stack ? stack->RemoveItem(screen) : true;
}

bool UIScreenStack::Pop() {
  Create();
  return current->PopItem() != nullptr;
}

UIScreenController* UIScreenStack::Top() {
  UIScreenStack* stack = current.get();
  return stack ? stack->TopItem() : nullptr;
}

void UIScreenStack::ShowScreenControllers(bool show) {
  UIScreenStack* stack = current.get();
  if (!stack) return;
  for (const Entry& entry : stack->uiControllers_)
    if (UIScreenController* screen = entry.screen.get(); screen && screen->canvas())
      screen->canvas()->SetEnabled(show);
}

// Add and Pop use `current` straight after this call, so Awake must have claimed it by the time
// AddComponent returns.
void UIScreenStack::Create() {
  // A stack whose destroy was asked for (its scene is being unloaded) still answers get()
  // until the frame's end; a screen of the next scene must not join it and go with it.
  if (current.IsAlive()) return;
  auto* object = engine::GameObject::Create("UIScreenStack");
  object->AddComponent<UIScreenStack>();
}

void UIScreenStack::Awake() {
  Component::Awake();
  if (!engine::ClaimCurrent(current, this, this)) return;
  uiControllers_.clear();
}

void UIScreenStack::OnDestroy() {
  Component::OnDestroy();
  engine::ReleaseCurrent(current, this);
}

void UIScreenStack::AddItem(UIScreenController* screen) {
  if (!screen) {
    engine::Log::Warning("ScreenController is null");
    return;
  }
  if (screen->closing()) {
    engine::Log::Warning("Cannot push closing screen " + screen->name() + " in the list", screen);
    return;
  }
  if (Find(screen) != npos) {
    engine::Log::Info("The screen " + screen->name() + " is already in the list", screen);
    return;
  }
  screen->transform()->SetParent(transform(), true);
  uiControllers_.push_back({screen, screen->GetInstanceID()});
  SiftUp(uiControllers_.size() - 1);
}

bool UIScreenStack::RemoveItem(UIScreenController* screen) {
  if (!screen) {
    engine::Log::Warning("ScreenController is null");
    return false;
  }
  const size_t slot = Find(screen);
  if (slot == npos) return false;
  RemoveAt(slot);
  return true;
}

UIScreenController* UIScreenStack::PopItem() {
  if (uiControllers_.empty()) {
    engine::Log::Warning("Cannot pop the UIScreenlist as it is already empty");
    return nullptr;
  }
  // Read before RemoveAt drops the entry. A destroyed top is removed too, so a null result does
  // not prove the list was empty.
  UIScreenController* top = uiControllers_.front().screen.get();
  RemoveAt(0);
  return Missing(top) ? nullptr : top;
}

UIScreenController* UIScreenStack::TopItem() const {
  return uiControllers_.empty() ? nullptr : uiControllers_.front().screen.get();
}

int UIScreenStack::Compare(const UIScreenController* x, const UIScreenController* y) const {
  const bool xMissing = Missing(x), yMissing = Missing(y);
  if (xMissing || yMissing) return xMissing == yMissing ? 0 : (xMissing ? -1 : 1);
  const int xOrder = SortingOrder(*x), yOrder = SortingOrder(*y);
  if (xOrder != yOrder) return xOrder < yOrder ? -1 : 1;
  // Compared rather than subtracted, as a 64-bit difference may not fit the int result.
  const int64_t xId = x->GetInstanceID(), yId = y->GetInstanceID();
  return xId == yId ? 0 : (xId < yId ? -1 : 1);
}

int UIScreenStack::Compare(size_t a, size_t b) const {
  return Compare(uiControllers_[a].screen.get(), uiControllers_[b].screen.get());
}

// Slot 1 has slot 0 as its parent (1 / 2 = 0); slots 2 and 3 have slot 1. An entry level with its
// parent still trades places with it.
void UIScreenStack::SiftUp(size_t slot) {
  while (slot >= 1) {
    const size_t parent = slot / 2;
    if (Compare(slot, parent) < 0) return;
    std::swap(uiControllers_[slot], uiControllers_[parent]);
    if (slot == 1) return;
    slot = parent;
  }
}

bool UIScreenStack::SiftDown(size_t slot) {
  bool moved = false;
  const size_t count = uiControllers_.size();
  // For slot 0 the first child index is 0 itself, hence the `child != slot` test; its one child is
  // slot 1.
  for (size_t child = 2 * slot; child < count; child = 2 * slot) {
    size_t greatest = slot;  // on a tie the entry stays, then the first child is taken
    if (child != slot && Compare(child, greatest) > 0) greatest = child;
    if (child + 1 < count && Compare(child + 1, greatest) > 0) greatest = child + 1;
    if (greatest == slot) break;
    std::swap(uiControllers_[slot], uiControllers_[greatest]);
    slot = greatest;
    moved = true;
  }
  return moved;
}

// The last entry fills the gap. It may come from another branch and outrank its new parent, so if
// it does not sink it is tried upwards. With orders 9, 8, 3, 7, 2, 1, 6, removing slot 4 puts the
// 6 there; it trades with the 3 in slot 2 and stops below the 8 in slot 1.
void UIScreenStack::RemoveAt(size_t slot) {
  std::swap(uiControllers_[slot], uiControllers_.back());
  uiControllers_.pop_back();
  if (slot >= uiControllers_.size()) return;
  if (!SiftDown(slot) && slot >= 1) SiftUp(slot);
}

// Scans the whole list, since the heap order does not help a search by id. The screen must not be
// null; both callers test that first.
size_t UIScreenStack::Find(const UIScreenController* screen) const {
  const int64_t id = screen->GetInstanceID();
  for (size_t i = 0; i < uiControllers_.size(); ++i)
    if (uiControllers_[i].id == id) return i;
  return npos;
}

}  // namespace UIToolKit
