#pragma once

// This session's own log lines, as the console writes them, for the cloud log. A log sink that
// any thread may write to keeps them until the main thread takes them; it holds at most
// kMaxLines lines of at most kMaxLineBytes each, and beyond that the oldest go, the next take
// beginning with a line that says how many.

#include <cstddef>
#include <string>
#include <vector>

#include "engine/flow/action.h"
#include "engine/flow/variables.h"

namespace Porrel {

class SessionLog {
 public:
  static constexpr size_t kMaxLines = 4096;
  static constexpr size_t kMaxLineBytes = 8 * 1024;

  // Starts keeping the lines; a second call does nothing.
  static void Start();
  static void Stop();
  // The lines kept since the last take, oldest first.
  static std::vector<std::string> Take();
};

// Appends the session's lines since the last take to `lines`, an array of texts (the list that
// the cloud-log action ships); of a list that grows beyond SessionLog::kMaxLines, the oldest
// lines go.
class TakeSessionLog : public engine::FsmStateAction {
 public:
  engine::FsmArray lines;

  ENGINE_FIELDS(lines);
  void Reset() override;
  void OnEnter() override;
};

}  // namespace Porrel
