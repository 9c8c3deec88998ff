#pragma once

// The flow-graph action that ships a list of lines to the cloud log service, one event per
// line, into the graph's log group and a stream named after the logged-in player. It waits for
// each call on the main thread (at most three tries per line, each with a time-out), so the
// frame stalls while it ships.

#include <optional>
#include <string>

#include "engine/flow/action.h"
#include "engine/flow/variables.h"

namespace Tovrin::Common {
class CloudWatchLogsClient;
}

namespace Tovrin::Common::Actions {

class LogCloudWatch : public engine::FsmStateAction {
 public:
  // The token of the next call; absent or empty means "-", "null" means none is sent.
  static constexpr const char* kSequenceSetting = "CloudWatchSequence";
  static constexpr int kMaxTries = 3;

  engine::FsmString logGroup;
  engine::FsmArray messageList;

  template <class V>
  void VisitFields(V& v) {
    v("logGroup", logGroup);
    v("messageList", messageList);
  }
  void Reset() override;
  void OnEnter() override;

  // The text form of an array element; none for an empty object reference.
  static std::optional<std::string> TextOf(const engine::FsmArrayItem& item);

 private:
  // One try of one line; true once the line is done with (shipped, dropped or given up).
  bool Send(CloudWatchLogsClient& client, const std::string& stream, const std::string& line,
            int tryNumber);
};

}  // namespace Tovrin::Common::Actions
