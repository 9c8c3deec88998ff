/*
 * Counts seconds down on a label and lets a flow graph start the count. SetDuration only stores
 * the time and sets the running flag; Update then subtracts the frame time, floors what is left,
 * formats it and touches the text only when it differs from the one shown. The frame after the
 * time reaches zero clears the label and stops the count until the next SetDuration.
 */
#include "screens/widgets/countdown_label.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "engine/base/date_time.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "foundation/engine_utils/game_object_extensions.h"

namespace Tovrin::Common::UI {
namespace {
constexpr int64_t kSecondsPerHour = 3600, kSecondsPerDay = 86400;
// The longest duration there is; more (an infinite time left included) shows as this.
constexpr int64_t kMaxSeconds = INT64_MAX / engine::TimeSpan::TicksPerSecond;
}  // namespace

ENGINE_REGISTER_COMPONENT(CountdownLabel, "Tovrin.Common.UI.CountdownLabel");
ENGINE_REGISTER_ACTION(SetCountdownLabelDuration, "Tovrin.Common.UI.SetCountdownLabelDuration");

void CountdownLabel::SetDuration(double seconds) {
  timerIsRunning_ = true;
  _duration = seconds;
}

std::string CountdownLabel::FormatSeconds(int64_t wholeSeconds) {
  const bool days = wholeSeconds >= kSecondsPerDay;
  const bool hours = !days && wholeSeconds >= kSecondsPerHour;
  // With the default patterns 3599 gives "59:59", 3600 gives "01:00:00" and 90000 gives "1D
  // 01h:00m".
  const std::string& pattern = days ? Format_Days : hours ? Format_Hours : Format_Minutes;
  const engine::TimeSpan span(0, 0, 0, std::min(wholeSeconds, kMaxSeconds));
  try {
    return engine::FormatDuration(pattern, span);
  } catch (const std::invalid_argument&) {
    // Update formats in each running frame, so without this check a broken pattern would log every
    // frame.
    if (warnedPattern_ != pattern) {
      warnedPattern_ = pattern;
      engine::Log::Warning(
          "CountdownLabel: the pattern \"" + pattern + "\" does not parse; the default is shown",
          this);
    }
    return engine::FormatDuration(days    ? kDefaultDays
                                  : hours ? kDefaultHours
                                          : kDefaultMinutes,
                                  span);
  }
}

void CountdownLabel::Update() {
  if (!timerIsRunning_) return;
  // Written as a negation so that NaN ends the count too, as zero and negative times do.
  if (!(_duration > 0)) {
    _duration = 0;
    timerIsRunning_ = false;
    // Forgetting the last text lets a new countdown show its first text even when it is the
    // same, as a short one that shows "00:00" again after this one ended there.
    displayDuration_.clear();
    GameObjectExtensions::SetText(gameObject(), "");
    return;
  }
  _duration -= engine::Time::deltaTime();
  const double whole = std::floor(_duration);
  // Both bounds are tested before the cast, since casting a double outside the int64_t range is
  // undefined. With 2.5 left and a frame of 0.75, 1.75 floors to 1 and shows "00:01".
  const int64_t seconds = whole <= 0                                  ? 0
                          : whole >= static_cast<double>(kMaxSeconds) ? kMaxSeconds
                                                                      : static_cast<int64_t>(whole);
  std::string text = FormatSeconds(seconds);
  if (text == displayDuration_) return;
  displayDuration_ = text;
  GameObjectExtensions::SetText(gameObject(), text);
  if (timerUpdateCallback_) timerUpdateCallback_(displayDuration_);
}

void SetCountdownLabelDuration::Reset() {
  FsmStateAction::Reset();
  gameObject = engine::FsmGameObject();
  duration = engine::FsmFloat();
}

void SetCountdownLabelDuration::OnEnter() {
  FsmStateAction::OnEnter();
  // Finishing first ends the action even when there is no target or no label on it.
  Finish();
  engine::GameObject* target = gameObject.Value().get();
  if (!target) return;
  if (auto* label = target->GetComponent<CountdownLabel>()) label->SetDuration(duration.Value());
}

}  // namespace Tovrin::Common::UI
