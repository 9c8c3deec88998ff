/*
 * Ships the action's list of lines to the log service on entry, one call after another on the
 * calling thread, and leaves in the list what it could not reach. OnEnter checks credentials and
 * player, then Ship walks the lines under one common deadline and calls Send until a line is done
 * with or the shipment must stop. The sequence token links the calls: it lives in the engine
 * settings, is read before each send and rewritten from the service's answers, so it carries over
 * to the next line and the next run.
 */
#include "online/cloudlog/log_cloud_watch.h"

#include <charconv>
#include <chrono>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/settings.h"
#include "online/client/game_client.h"
#include "online/cloudlog/cloud_watch_logs_client.h"
#include "online/player/player_controller.h"

namespace Tovrin::Common::Actions {
ENGINE_REGISTER_ACTION(LogCloudWatch, "Tovrin.Common.Actions.LogCloudWatch");

namespace {

// Stored as a word of its own because an empty setting already has another meaning: StoredToken
// turns it into "-", which is sent.
constexpr const char* kNoToken = "null";
constexpr std::chrono::seconds kDefaultShipmentLimit{5};

// Shared by all instances of the action. The static reset below puts the default back, so a limit
// set in one run does not reach the next.
std::chrono::seconds& ShipmentLimit() {
  static std::chrono::seconds limit = kDefaultShipmentLimit;
  return limit;
}
ENGINE_STATIC_RESET([] { ShipmentLimit() = kDefaultShipmentLimit; });

// Whole seconds left before the deadline, rounded up; 0 once it has passed.
int SecondsLeft(std::chrono::steady_clock::time_point deadline) {
  // Rounding up keeps 0 for "no time left": with 0.3 seconds to go the result is 1, not 0. A call
  // may therefore end up to a second past the deadline.
  const auto left = deadline - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::seconds>(left).count());
}

// Without a format or precision, to_chars writes the shortest text that reads back as the same
// float, with a point whatever the locale: 0.1f gives "0.1".
std::string Shortest(float value) {
  char text[32];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? std::string(text, end) : std::string("NaN");
}

std::string Tuple(std::initializer_list<float> values) {
  std::string out = "(";
  // Only the opening bracket is there before the first value, so a size above 1 means a separator
  // is due: 1 and 2.5 give "(1, 2.5)".
  for (float v : values) out += (out.size() > 1 ? ", " : "") + Shortest(v);
  return out + ")";
}

// For log texts only; a status without a name here appears as its number, so 418 gives "418".
std::string StatusName(long status) {
  switch (status) {
    case 400:
      return "BadRequest";
    case 403:
      return "Forbidden";
    case 404:
      return "NotFound";
    case 429:
      return "TooManyRequests";
    case 500:
      return "InternalServerError";
    case 502:
      return "BadGateway";
    case 503:
      return "ServiceUnavailable";
    case 504:
      return "GatewayTimeout";
    default:
      return std::to_string(status);
  }
}

std::optional<std::string> StoredToken() {
  const std::string stored = engine::Settings::GetString(LogCloudWatch::kSequenceSetting);
  if (stored.empty()) return "-";
  if (stored == kNoToken) return std::nullopt;
  return stored;
}

// Wall-clock time, because it becomes the event's timestamp. The deadline uses the steady clock
// instead, which a change of the system time does not move.
int64_t NowMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Empty when there is no client or no player; OnEnter then ships nothing and the list stays as it
// is.
std::string PlayerId() {
  GameClient* client = GameClient::Current.get();
  if (!client || !client->Player) return {};
  return client->Player->Id;
}

}  // namespace

void LogCloudWatch::Reset() {
  logGroup = engine::FsmString();
  messageList = engine::FsmArray::Of(engine::VariableType::String);
}

std::optional<std::string> LogCloudWatch::TextOf(const engine::FsmArrayItem& item) {
  return std::visit(
      [](const auto& v) -> std::optional<std::string> {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>) {
          return v;
        } else if constexpr (std::is_same_v<T, bool>) {
          return v ? "True" : "False";
        } else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>) {
          return std::to_string(v);
        } else if constexpr (std::is_same_v<T, float>) {
          return Shortest(v);
        } else if constexpr (std::is_same_v<T, engine::Vector2>) {
          return Tuple({v.x, v.y});
        } else if constexpr (std::is_same_v<T, engine::Vector3>) {
          return Tuple({v.x, v.y, v.z});
        } else if constexpr (std::is_same_v<T, engine::Quaternion>) {
          return Tuple({v.x, v.y, v.z, v.w});
        } else if constexpr (std::is_same_v<T, engine::Color>) {
          return "RGBA" + Tuple({v.r, v.g, v.b, v.a});
        } else if constexpr (std::is_same_v<T, engine::Rect>) {
          return Tuple({v.x, v.y, v.width, v.height});
        } else {
          // What remains are the object references. An empty one has no text, and Ship passes over
          // it without a call.
          if (!v) return std::nullopt;
          return v->name();
        }
      },
      item);
}

void LogCloudWatch::SetShipmentLimit(std::chrono::seconds limit) { ShipmentLimit() = limit; }
std::chrono::seconds LogCloudWatch::shipmentLimit() { return ShipmentLimit(); }

void LogCloudWatch::OnEnter() {
  const CloudLogCredentials credentials = CloudLogCredentials::FromSettings();
  const std::string stream = PlayerId();
  const size_t count = messageList.Length();
  // Nothing to ship is nothing to say.
  if (count > 0 && !credentials.complete())
    LogWarning("Cloud log credentials are not set or the region is malformed; " +
               std::to_string(count) + " lines not shipped");
  else if (count > 0 && stream.empty())
    LogWarning("No logged-in player; " + std::to_string(count) + " lines not shipped");
  else if (count > 0)
    Ship(credentials, stream);
  // Reached on every path, shipped or not, so the graph is not held up by missing credentials or a
  // missing player.
  Finish();
}

void LogCloudWatch::Ship(const CloudLogCredentials& credentials, const std::string& stream) {
  CloudWatchLogsClient client(credentials);
  // One deadline for the whole list, not one per line: time spent on retries of an early line is
  // missing for the later ones.
  const Deadline deadline = std::chrono::steady_clock::now() + ShipmentLimit();
  const engine::FsmArrayData lines = messageList.Value();
  size_t next = 0;
  std::string why;
  for (; next < lines.values.size(); ++next) {
    const std::optional<std::string> line = TextOf(lines.values[next]);
    if (!line) continue;
    Outcome outcome = Outcome::Again;
    // The count starts anew for each line. Send itself ends the loop by returning Done once the
    // tries are used up.
    for (int tryNumber = 0; outcome == Outcome::Again; ++tryNumber)
      outcome = Send(client, stream, *line, tryNumber, deadline, why);
    if (outcome == Outcome::Stop) break;
  }
  if (next < lines.values.size())
    LogWarning(why + "; " + std::to_string(lines.values.size() - next) +
               " lines wait for the next run");
  // After a stop, `next` is the line that was not sent, so it stays as the first one. Of 5 lines
  // stopped at index 2, the last 3 remain; after a full pass the list is empty.
  messageList.SetValue(engine::FsmArrayData{
      lines.elementType,
      std::vector<engine::FsmArrayItem>(lines.values.begin() + next, lines.values.end())});
}

void LogCloudWatch::StoreToken(const std::optional<std::string>& token, size_t refusedLength) {
  if (refusedLength > 0)
    LogWarning("The cloud log service sent a sequence token of " + std::to_string(refusedLength) +
               " characters, longer than any it sends; it is not kept");
  // No token is stored as empty text, which the next call sends as "-", unlike kNoToken, which
  // sends none.
  engine::Settings::SetString(kSequenceSetting, token.value_or(""));
}

LogCloudWatch::Outcome LogCloudWatch::Send(CloudWatchLogsClient& client, const std::string& stream,
                                           const std::string& line, int tryNumber,
                                           Deadline deadline, std::string& why) {
  // Tries 0, 1 and 2 reach the service; at 3 the line is given up and Ship goes on to the next.
  if (tryNumber >= kMaxTries) return Outcome::Done;
  auto outOfTime = [&] {
    why = "The cloud log shipment used its " + std::to_string(ShipmentLimit().count()) + " seconds";
    return Outcome::Stop;
  };
  const int allowed = SecondsLeft(deadline);
  if (allowed == 0) return outOfTime();
  const std::string group = logGroup.Value();
  const CloudLogResult result =
      client.PutLogEvents(group, stream, StoredToken(), line, NowMilliseconds(), allowed);
  switch (result.kind) {
    case CloudLogResult::Kind::Completed:
      if (result.status != 200)
        LogWarning("Unable to send log to cloudWatch: status " + StatusName(result.status));
      else if (result.rejectedEvents)
        LogWarning("cloudWatch rejected the log event");
      // Runs for a refused line too: the answer is complete, so the line is not tried again.
      StoreToken(result.nextSequenceToken, result.refusedTokenLength);
      return Outcome::Done;
    // A time-out ends the shipment as out of time only if the call had less than the client's own
    // 10 seconds. With the default limit of 5 that is always so; with 20 seconds left, the checks
    // below decide.
    case CloudLogResult::Kind::Failed:
      // A call cut short by what was left of the shipment's time.
      if (result.timedOut && allowed < CloudWatchLogsClient::kTimeoutSeconds) return outOfTime();
      if (result.unreachable) {
        why = "The cloud log service cannot be reached: " + result.message;
        return Outcome::Stop;
      }
      LogWarning(result.message);
      return Outcome::Done;
    case CloudLogResult::Kind::ServiceError:
      break;
  }
  if (result.errorType == "ResourceNotFoundException") {
    LogInfo("Log Stream for user has been created");
    // At least one second is granted even if the deadline has just passed; the next try then finds
    // no time left and stops, keeping the line.
    const CloudLogResult created =
        client.CreateLogStream(group, stream, std::max(SecondsLeft(deadline), 1));
    if (created.kind != CloudLogResult::Kind::Completed || created.status != 200)
      LogError("Unable to create the log stream: " +
               (created.message.empty() ? StatusName(created.status) : created.message));
    // The next try goes out without a token, as the old one belonged to no existing stream. If the
    // creation failed, the try limit still ends the loop.
    engine::Settings::SetString(kSequenceSetting, kNoToken);
    return Outcome::Again;
  }
  if (result.errorType == "InvalidSequenceTokenException") {
    LogInfo("Invalid token");
    if (result.refusedTokenLength > 0) StoreToken(std::nullopt, result.refusedTokenLength);
    // Must come after StoreToken, which writes an empty token. The retry uses the token the
    // service expects, or none if the answer named none.
    engine::Settings::SetString(kSequenceSetting, result.expectedSequenceToken.value_or(kNoToken));
    return Outcome::Again;
  }
  // The service already has this event, so another try would gain nothing.
  if (result.errorType == "DataAlreadyAcceptedException") {
    LogInfo("Data already accepted");
    return Outcome::Done;
  }
  LogWarning(result.errorType == "InvalidParameterException" ? line : result.message);
  return Outcome::Done;
}

}  // namespace Tovrin::Common::Actions
