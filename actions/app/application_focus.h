#pragma once

// The application focus service: turns the engine's focus and pause notifications into a
// paused flag and four events. A scene holds one; the pause and focus listener actions create
// one on their own object when there is none. It does not survive a scene change.

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"

class ApplicationFocus : public engine::Component {
 public:
  using ApplicationFocusDelegate = engine::Event<>;

  static inline engine::Ref<ApplicationFocus> Current;

  // The game time of the last focus loss seen by a focus listener or the last resume seen by a
  // pause listener.
  float loseFocusStartTime = 0;
  ApplicationFocusDelegate OnApplicationGainFocus;
  ApplicationFocusDelegate OnApplicationLoseFocus;
  ApplicationFocusDelegate OnApplicationPaused;
  ApplicationFocusDelegate OnApplicationUnpaused;

  // True after a focus loss or a pause, false after a focus gain or a resume: the last
  // notification of either kind wins.
  bool isPaused() const { return isPaused_; }

  static void InitializeStatic();

  void Awake() override;
  void OnDestroy() override;
  void OnApplicationFocus(bool hasFocus) override;
  void OnApplicationPause(bool paused) override;

 private:
  bool isPaused_ = false;
};
