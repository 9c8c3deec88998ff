/*
 * Works through a queue of timed events using one label as the clock. UpdateCountdowns finds or
 * adds the label and fills the queue, CountdownToNextEvent takes the front event and sets the
 * label's duration, and Update watches that duration and runs the end callback once it is used up.
 * The callbacks may call back into this component, so state is settled before an end callback runs
 * and a restart counter shows whether one began a new chain.
 */
#include "actions/app/countdown_handler.h"

#include <utility>

#include "engine/core/log.h"
#include "online/client/game_client.h"

namespace Tovrin::Common {

ENGINE_REGISTER_COMPONENT(CountdownHandler, "Tovrin.Common.CountdownHandler");

engine::DateTime CountdownHandler::ServerTime() {
  const GameClient* client = GameClient::Current.get();
  return client ? client->GetServerTime() : engine::DateTime::Now();
}

void CountdownHandler::InitializeCountdowns(engine::GameObject* labelObject, const Events& events,
                                            TextCallback timerUpdateCallback,
                                            const std::string& format_days,
                                            const std::string& format_hours,
                                            const std::string& format_minutes) {
  if (isInitialized_) return;
  // Set before any callback can run, so a start callback that calls this method again returns at
  // once.
  isInitialized_ = true;
  UpdateCountdowns(labelObject, events, nullptr, format_days, format_hours, format_minutes);
  // Must follow UpdateCountdowns, which is what finds or creates the label.
  if (UI::CountdownLabel* label = countdownLabel_.get())
    label->SetTimerUpdateCallback(std::move(timerUpdateCallback));
}

void CountdownHandler::UpdateCountdowns(engine::GameObject* labelObject, const Events& events,
                                        std::function<void()> noTimerCallback,
                                        const std::string& format_days,
                                        const std::string& format_hours,
                                        const std::string& format_minutes) {
  // This empties countdownEvents_ before the events are read, so the caller must not pass the list
  // that countdownEvents() returns.
  Reset();
  // Counted even when the call fails below, so an end callback that called this method is still
  // seen as having started over.
  ++restarts_;
  if (!labelObject) {
    engine::Log::Error("CountdownHandler: no label object to count down on", this);
    return;
  }
  UI::CountdownLabel* label = labelObject->GetComponent<UI::CountdownLabel>();
  if (!label) {
    label = labelObject->AddComponent<UI::CountdownLabel>();
    label->Format_Days = format_days;
    label->Format_Hours = format_hours;
    label->Format_Minutes = format_minutes;
  }
  countdownLabel_ = label;
  const engine::DateTime now = ServerTime();
  // The order is kept, not sorted by time. At 9:40, events for 10:00 and 9:50 are both queued in
  // that order; when the first ends at 10:00 the second is already due and is dropped without its
  // callbacks.
  for (const auto& event : events)
    if (event && event->countdownTime > now) countdownEvents_.push_back(event);
  if (!countdownEvents_.empty())
    CountdownToNextEvent();
  else if (noTimerCallback)
    noTimerCallback();
}

// Leaves the label and the restart counter alone. An end callback that only calls this ends the
// chain, because the queue is then empty.
void CountdownHandler::Reset() {
  isCountingDown_ = false;
  countdownEvents_.clear();
  callback_ = nullptr;
}

void CountdownHandler::CountdownToNextEvent() {
  UI::CountdownLabel* label = countdownLabel_.IsAlive() ? countdownLabel_.get() : nullptr;
  if (!label) return;
  while (!countdownEvents_.empty()) {
    // A shared copy keeps the event alive once it is erased, also while its start callback runs
    // and may clear the queue.
    const std::shared_ptr<CountdownEvent> event = countdownEvents_.front();
    countdownEvents_.erase(countdownEvents_.begin());
    const engine::DateTime now = ServerTime();
    if (now >= event->countdownTime) continue;
    callback_ = event->timerEndedCallback;
    label->SetDuration((event->countdownTime - now).totalSeconds());
    if (event->timerStartCallback) event->timerStartCallback();
    isCountingDown_ = true;
    return;
  }
}

void CountdownHandler::Update() {
  if (!isCountingDown_) return;
  if (!countdownLabel_.IsAlive()) {
    engine::Log::Warning("CountdownHandler: the countdown label is gone; the countdown ends", this);
    Reset();
    return;
  }
  if (countdownLabel_->Duration() > 0) return;
  // The flag is cleared and the callback moved into a local before it runs. A callback that calls
  // UpdateCountdowns can then set both anew, and the Reset inside that call does not destroy the
  // function being executed.
  isCountingDown_ = false;
  const uint64_t before = restarts_;
  if (const auto ended = std::exchange(callback_, nullptr)) ended();
  // An end callback that started over has already begun its own first countdown.
  if (restarts_ == before) CountdownToNextEvent();
}

}  // namespace Tovrin::Common
