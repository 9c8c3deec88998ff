#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace UIToolKit {

class UIScreenController;

// The open screens of the running scene, front-most (largest canvas sort order) on top, so
// that Top is the one screen that answers the back key. The stack's object becomes the parent
// of every screen it holds and goes with its scene. The order is a max-heap in a list: slot 0
// is the top, the parent of slot i is slot i / 2.
class UIScreenStack : public engine::Component {
 public:
  static inline engine::Ref<UIScreenStack> current;
  static bool USE_SCREENSTACK() { return true; }

  // These act on `current`; Add and Pop make it when there is none or it is on its way out.
  static void Add(UIScreenController* screen);
  // True when there is no stack.
  static bool Remove(UIScreenController* screen);
  // True when a live screen came out.
  static bool Pop();
  static UIScreenController* Top();
  // Switches the canvases of every registered screen on or off; they stay registered.
  static void ShowScreenControllers(bool show);
  static void Create();

  void AddItem(UIScreenController* screen);
  bool RemoveItem(UIScreenController* screen);
  // The top screen, taken out of the list but neither hidden nor closed; none when it was
  // already destroyed.
  UIScreenController* PopItem();
  UIScreenController* TopItem() const;
  size_t Count() const { return uiControllers_.size(); }

  // Negative, zero or positive as x is behind, level with or in front of y. A missing screen
  // is behind a present one; then the larger sort order, then the larger instance id wins.
  virtual int Compare(const UIScreenController* x, const UIScreenController* y) const;

  void Awake() override;
  void OnDestroy() override;

 private:
  struct Entry {
    engine::Ref<UIScreenController> screen;
    int64_t id;  // identity, also for a screen already in its destroy step
  };
  int Compare(size_t a, size_t b) const;
  void SiftUp(size_t slot);
  // True when the entry moved.
  bool SiftDown(size_t slot);
  void RemoveAt(size_t slot);
  size_t Find(const UIScreenController* screen) const;  // npos when absent

  std::vector<Entry> uiControllers_;
};

}  // namespace UIToolKit
