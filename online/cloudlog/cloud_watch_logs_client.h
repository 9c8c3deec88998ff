#pragma once

// A small client of the cloud log service's JSON protocol (PutLogEvents, CreateLogStream),
// each call signed with AWS Signature Version 4 and made blocking, with a time-out.
//
// The secret key and the signatures never reach the log; error texts that could carry the
// access key id have it redacted before they are handed out.

#include <cstdint>
#include <optional>
#include <string>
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
  // Both keys given, and a region that is a plain identifier (it becomes part of the address).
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
  std::string errorType;  // without its namespace: "InvalidSequenceTokenException", ...
  std::string message;    // the error text, access key id redacted
  std::optional<std::string> nextSequenceToken;
  std::optional<std::string> expectedSequenceToken;
  bool rejectedEvents = false;  // a completed call that refused some of its events
};

class CloudWatchLogsClient {
 public:
  static constexpr int kTimeoutSeconds = 10;

  explicit CloudWatchLogsClient(CloudLogCredentials credentials);

  // One event; no token when `sequenceToken` is none.
  CloudLogResult PutLogEvents(const std::string& logGroup, const std::string& logStream,
                              const std::optional<std::string>& sequenceToken,
                              const std::string& message, int64_t timestampMilliseconds);
  CloudLogResult CreateLogStream(const std::string& logGroup, const std::string& logStream);

  // The request headers of a signed call of `target` with `body` at `time` (UTC): content
  // type, target, date and the Authorization header, in that order.
  std::vector<std::pair<std::string, std::string>> SignedHeaders(
      const std::string& target, const std::string& body, const engine::DateTime& time) const;

  const std::string& endpoint() const { return endpoint_; }

 private:
  CloudLogResult Call(const std::string& target, const std::string& body);
  std::string Redact(std::string text) const;

  CloudLogCredentials credentials_;
  std::string endpoint_;
  std::string host_;  // as the Host header carries it
};

}  // namespace Tovrin::Common
