#pragma once

// A small client of the cloud log service's JSON protocol (PutLogEvents, CreateLogStream),
// each call signed with AWS Signature Version 4 and made blocking, with a time-out.
//
// The secret key and the signatures never reach the log; error texts that could carry the
// access key id have it redacted before they are handed out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/date_time.h"

namespace Tovrin::Common {

struct CloudLogCredentials {
  std::string accessKeyId;
  std::string secretAccessKey;
  std::string region = "ap-southeast-1";
  // The service address; empty for the region's public one.
  std::string endpoint;

  // Setting keys of the deployment; nothing is built in.
  static constexpr const char* kAccessKeyIdSetting = "porrel.cloudlog.accessKeyId";
  static constexpr const char* kSecretAccessKeySetting = "porrel.cloudlog.secretAccessKey";
  static constexpr const char* kRegionSetting = "porrel.cloudlog.region";
  static constexpr const char* kEndpointSetting = "porrel.cloudlog.endpoint";
  static CloudLogCredentials FromSettings();
  // Both keys given, a region that is a plain identifier (it becomes part of the address), and
  // an endpoint, when one is given, that is an http or https address without a user name.
  bool complete() const;
};

// The outcome of one call.
struct CloudLogResult {
  enum class Kind {
    Completed,     // an HTTP answer that is no service error (its status may still not be 200)
    ServiceError,  // the service named an error (errorType)
    Failed,        // no usable answer: refused, timed out, unreadable
  };
  Kind kind = Kind::Failed;
  long status = 0;
  bool unreachable = false;  // a Failed call that got no answer at all
  bool timedOut = false;     // ... because it ran out of its time
  std::string errorType;     // without its namespace: "InvalidSequenceTokenException", ...
  std::string message;       // the error text, access key id redacted
  std::optional<std::string> nextSequenceToken;
  std::optional<std::string> expectedSequenceToken;
  bool rejectedEvents = false;    // a completed call that refused some of its events
  size_t refusedTokenLength = 0;  // a token longer than any the service sends, not kept
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

class CloudWatchLogsClient {
 public:
  static constexpr int kTimeoutSeconds = 10;
  // The longest answer taken in: the service's answers are a few hundred bytes.
  static constexpr size_t kMaxAnswerBytes = 64 * 1024;
  // The longest sequence token kept; the service's are a few dozen digits.
  static constexpr size_t kMaxTokenLength = 256;

  explicit CloudWatchLogsClient(CloudLogCredentials credentials);

  // One event; no token when `sequenceToken` is none. Bytes of `message` that are no UTF-8
  // are sent as U+FFFD. `timeoutSeconds` bounds the call (at most kTimeoutSeconds).
  CloudLogResult PutLogEvents(const std::string& logGroup, const std::string& logStream,
                              const std::optional<std::string>& sequenceToken,
                              const std::string& message, int64_t timestampMilliseconds,
                              int timeoutSeconds = kTimeoutSeconds);
  CloudLogResult CreateLogStream(const std::string& logGroup, const std::string& logStream,
                                 int timeoutSeconds = kTimeoutSeconds);

  // The request headers of a signed call of `target` with `body` at `time` (UTC): content
  // type, target, date and the Authorization header, in that order.
  HttpHeaders SignedHeaders(const std::string& target, const std::string& body,
                            const engine::DateTime& time) const;

  // Where the calls go: the endpoint with its dot segments resolved and its path and query
  // escaped as the signing rules escape them, so that what is signed is what is sent. None for
  // an endpoint that is no http or https address, or names a user.
  static std::optional<std::string> RequestUrl(std::string_view endpoint);
  // The canonical request of the signing rules for a request as it is sent: its path with
  // dot segments and empty segments resolved and escaped once more, its query pairs sorted,
  // its headers by lower-case name with their values trimmed and inner runs of blanks made one.
  static std::string CanonicalRequest(std::string_view method, std::string_view url,
                                      const HttpHeaders& headers, std::string_view body);

  const std::string& endpoint() const { return url_; }

 private:
  CloudLogResult Call(const std::string& target, const std::string& body, int timeoutSeconds);
  std::string Redact(std::string text) const;

  CloudLogCredentials credentials_;
  std::string url_;   // the request URL, as sent and signed
  std::string host_;  // as the Host header carries it
};

}  // namespace Tovrin::Common
