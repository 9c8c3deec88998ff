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

  template <class V>
  void VisitFields(V& v) {
    v("datetime1", datetime1);
    v("datetime2", datetime2);
    v("equal", equal);
    v("lessThan", lessThan);
    v("greaterThan", greaterThan);
    v("everyFrame", everyFrame);
  }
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

  template <class V>
  void VisitFields(V& v) {
    v("datetime1", datetime1);
    v("datetime2", datetime2);
    v("sameDate", sameDate);
    v("notSameDate", notSameDate);
    v("everyFrame", everyFrame);
  }
  void Reset() override;

 protected:
  void Work() override;
};
