#pragma once

// A running countdown text on its own object: minutes and seconds below an hour, hours below a
// day, days from there, each form a composite duration pattern. Every new text reaches the
// update callback; the label empties itself in the frame after the time ran out.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/flow/action.h"
#include "engine/flow/variables.h"

namespace Tovrin::Common::UI {

class CountdownLabel : public engine::Component {
 public:
  static constexpr const char* kDefaultMinutes = "{0:mm\\:ss}";
  static constexpr const char* kDefaultDays = "{0:d\\D\\ hh\\h\\:mm\\m}";
  static constexpr const char* kDefaultHours = "{0:hh\\:mm\\:ss}";

  std::string Format_Minutes = kDefaultMinutes;
  std::string Format_Days = kDefaultDays;
  std::string Format_Hours = kDefaultHours;

  // Seconds left, kept in double precision: a float cannot count a week down by frames.
  double Duration() const { return _duration; }
  // Starts (or restarts) the count from `seconds` in the following frames.
  void SetDuration(double seconds);
  bool timerIsRunning() const { return timerIsRunning_; }
  // The text last shown; empty once the label has emptied itself.
  const std::string& displayDuration() const { return displayDuration_; }
  void SetTimerUpdateCallback(std::function<void(const std::string&)> callback) {
    timerUpdateCallback_ = std::move(callback);
  }

  void Update() override;

  template <class V>
  void VisitFields(V& v) {
    v("Format_Minutes", Format_Minutes);
    v("Format_Days", Format_Days);
    v("Format_Hours", Format_Hours);
  }

 private:
  // The text for a number of whole seconds, by the form its size chooses. A pattern that does
  // not parse falls back to the default of its form, with one warning per pattern.
  std::string FormatSeconds(int64_t wholeSeconds);

  double _duration = 0;
  bool timerIsRunning_ = false;
  std::string displayDuration_;
  std::function<void(const std::string&)> timerUpdateCallback_;
  std::string warnedPattern_;
};

// Starts the countdown label on an object from a flow graph; finishes on entering.
class SetCountdownLabelDuration : public engine::FsmStateAction {
 public:
  engine::FsmGameObject gameObject;
  engine::FsmFloat duration;  // seconds

  ENGINE_FIELDS(gameObject, duration);
  void Reset() override;
  void OnEnter() override;
};

}  // namespace Tovrin::Common::UI
