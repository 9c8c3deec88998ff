#pragma once

// Flow-graph actions that compare two tick strings (unparsable text reads as tick 0): by their
// tick counts, or by their calendar dates. They answer once on entering, or every frame with
// `everyFrame` set.

#include "actions/every_frame_action.h"
#include "engine/flow/variables.h"

class DateTimeCompare : public EveryFrameAction {
 public:
  engine::FsmString datetime1;
  engine::FsmString datetime2;
  engine::FsmEvent* equal = nullptr;
  engine::FsmEvent* lessThan = nullptr;
  engine::FsmEvent* greaterThan = nullptr;

  ENGINE_FIELDS(datetime1, datetime2, equal, lessThan, greaterThan, everyFrame);
  void Reset() override;

 protected:
  void Work() override;
};

// A tick count outside the date range is an error line that sends nothing and finishes.
class DateTimeSameDayCompare : public EveryFrameAction {
 public:
  engine::FsmString datetime1;
  engine::FsmString datetime2;
  engine::FsmEvent* sameDate = nullptr;
  engine::FsmEvent* notSameDate = nullptr;

  ENGINE_FIELDS(datetime1, datetime2, sameDate, notSameDate, everyFrame);
  void Reset() override;

 protected:
  void Work() override;
};
