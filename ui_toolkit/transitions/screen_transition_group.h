#pragma once

#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace UIToolKit {

class BaseScreenTransition;

// The opening or closing animation of a screen: a timer and the transitions that run under
// it. The group ends when its time is up, when its last transition goes or when it is
// destroyed; its transitions then jump to their end values and the close handler runs once.
class ScreenTransitionGroup : public engine::Component {
 public:
  // Below 0 the group never ends by time.
  float Duration = -1;
  // The group's clock, and its transitions', follows the game's time scale.
  bool UsingScaledTime = false;

  void Add(BaseScreenTransition* transition);
  void Remove(BaseScreenTransition* transition);
  // One handler; a new one replaces the old, an empty one clears it.
  void OnClose(std::function<void()> handler) { onCloseHandler_ = std::move(handler); }

  const std::vector<engine::Ref<BaseScreenTransition>>& transitions() const { return transitions_; }
  float timeSinceCreated() const { return timeSinceCreated_; }

  void Update() override;
  void OnDestroy() override;

  template <class V>
  void VisitFields(V& v) {
    v("duration", Duration);
    v("usingScaledTime", UsingScaledTime);
  }

 private:
  float timeSinceCreated_ = 0;
  bool closing_ = false;
  std::vector<engine::Ref<BaseScreenTransition>> transitions_;
  std::function<void()> onCloseHandler_;
};

}  // namespace UIToolKit
