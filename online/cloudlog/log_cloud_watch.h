#pragma once

// The flow-graph action that ships a list of lines to the cloud log service, one event per
// line, into the graph's log group and a stream named after the logged-in player. It waits for
// each call on the main thread (at most three tries per line), so the frame stalls while it
// ships; the whole shipment stops after shipmentLimit(), and the lines it did not reach stay in
// the list, in order, for the next run.

#include <chrono>
#include <optional>
#include <string>

#include "engine/flow/action.h"
#include "engine/flow/variables.h"

namespace Tovrin::Common {
class CloudWatchLogsClient;
struct CloudLogCredentials;
}  // namespace Tovrin::Common

namespace Tovrin::Common::Actions {

class LogCloudWatch : public engine::FsmStateAction {
 public:
  // The token of the next call; absent or empty means "-", "null" means none is sent.
  static constexpr const char* kSequenceSetting = "CloudWatchSequence";
  static constexpr int kMaxTries = 3;
  // How long one shipment may hold the frame; 5 seconds (Engine::Reset puts it back).
  static void SetShipmentLimit(std::chrono::seconds limit);
  static std::chrono::seconds shipmentLimit();

  engine::FsmString logGroup;
  engine::FsmArray messageList;

  ENGINE_FIELDS(logGroup, messageList);
  void Reset() override;
  void OnEnter() override;

  // The text form of an array element; none for an empty object reference.
  static std::optional<std::string> TextOf(const engine::FsmArrayItem& item);

 private:
  enum class Outcome { Done, Again, Stop };
  using Deadline = std::chrono::steady_clock::time_point;

  // The lines from the first in order, until the time runs out or the service cannot be
  // reached; the lines not done with stay in messageList.
  void Ship(const CloudLogCredentials& credentials, const std::string& stream);
  // One try of one line: Done once the line is done with (shipped, dropped or given up), Again
  // for another try, Stop when the shipment ends before the line is sent (the time ran out,
  // or the service gave no answer), with the reason in `why`.
  Outcome Send(CloudWatchLogsClient& client, const std::string& stream, const std::string& line,
               int tryNumber, Deadline deadline, std::string& why);
  void StoreToken(const std::optional<std::string>& token, size_t refusedLength);
};

}  // namespace Tovrin::Common::Actions
