#pragma once

// Runs a chain of timed events on one countdown label: it keeps the events that lie ahead of
// the server time, counts down to the first, calls its end callback when the label reaches zero
// and goes on with the next in the same frame. The server time is the game client's when there
// is one, the device's local time otherwise.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/date_time.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "screens/widgets/countdown_label.h"

namespace Tovrin::Common {

struct CountdownEvent {
  engine::DateTime countdownTime;  // when it is due, against the server time
  std::function<void()> timerStartCallback;
  std::function<void()> timerEndedCallback;

  CountdownEvent(engine::DateTime time, std::function<void()> onStart, std::function<void()> onEnd)
      : countdownTime(time),
        timerStartCallback(std::move(onStart)),
        timerEndedCallback(std::move(onEnd)) {}
};

class CountdownHandler : public engine::Component {
 public:
  using Events = std::vector<std::shared_ptr<CountdownEvent>>;
  using TextCallback = std::function<void(const std::string&)>;

  bool isCountingDown() const { return isCountingDown_; }
  bool isInitialized() const { return isInitialized_; }
  const Events& countdownEvents() const { return countdownEvents_; }
  UI::CountdownLabel* countdownLabel() const { return countdownLabel_.get(); }

  // Once per component: UpdateCountdowns without a no-timer callback, then the label's text
  // callback. Later calls do nothing.
  void InitializeCountdowns(engine::GameObject* labelObject, const Events& events,
                            TextCallback timerUpdateCallback, const std::string& format_days,
                            const std::string& format_hours, const std::string& format_minutes);
  // Drops what was pending (an interrupted countdown's end callback never runs), takes the
  // events still ahead, in the given order, and starts the first; with none, noTimerCallback.
  // A label object without a label gets one with the given formats.
  void UpdateCountdowns(engine::GameObject* labelObject, const Events& events,
                        std::function<void()> noTimerCallback, const std::string& format_days,
                        const std::string& format_hours, const std::string& format_minutes);
  void UpdateCountdowns(engine::GameObject* labelObject, const Events& events,
                        const std::string& format_days, const std::string& format_hours,
                        const std::string& format_minutes) {
    UpdateCountdowns(labelObject, events, nullptr, format_days, format_hours, format_minutes);
  }
  void Reset();
  // Starts the countdown to the next pending event; those already due go without callbacks.
  void CountdownToNextEvent();

  void Update() override;

 private:
  static engine::DateTime ServerTime();

  Events countdownEvents_;
  engine::Ref<UI::CountdownLabel> countdownLabel_;
  std::function<void()> callback_;
  bool isCountingDown_ = false;
  bool isInitialized_ = false;
  // Counts the restarts, so that the frame step sees when a callback started over.
  uint64_t restarts_ = 0;
};

}  // namespace Tovrin::Common
