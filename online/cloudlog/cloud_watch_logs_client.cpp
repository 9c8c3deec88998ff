/*
 * Signs and sends JSON calls to the log service and sorts each answer into a CloudLogResult.
 * PutLogEvents and CreateLogStream build a body and pass it to Call, which takes the signature
 * from SignedHeaders, sends the request and blocks until it ends. The address and host are worked
 * out once in the constructor, and the same host goes into both the signature and the Host header.
 * Error texts pass through Redact before they leave.
 */
#include "online/cloudlog/cloud_watch_logs_client.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

#include "engine/core/settings.h"
#include "engine/net/web_request.h"
#include "foundation/codec/codec_util.h"

namespace Tovrin::Common {
namespace {

constexpr const char* kService = "logs";
constexpr const char* kContentType = "application/x-amz-json-1.1";
constexpr const char* kTargetPrefix = "Logs_20140328.";

// Returns the raw digest bytes, 32 for SHA-256, because SignedHeaders uses each result as the key
// of the next step; only the last one is turned into hex.
std::string Hmac(std::string_view key, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(), out, &length);
  return std::string(reinterpret_cast<const char*>(out), length);
}

std::string Hex(std::string_view bytes) {
  return CodecUtil::ToHashString(
      std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// "20261227T181500Z" and "20261227".
std::string AmzDate(const engine::DateTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", t.year(), t.month(), t.day(),
                t.hour(), t.minute(), t.second());
  return text;
}

// Drops the scheme and everything from the first slash, question mark or hash, but keeps a port:
// "host:8443/path" gives "host:8443".
std::string HostOf(const std::string& endpoint) {
  const size_t start = endpoint.find("://");
  const std::string rest = start == std::string::npos ? endpoint : endpoint.substr(start + 3);
  return rest.substr(0, rest.find_first_of("/?#"));
}

std::string ErrorType(const nlohmann::json& body) {
  std::string type = body.value("__type", "");
  // Keeps what follows the last hash, so "ns#InvalidSequenceTokenException" becomes the bare name
  // that callers compare with.
  if (const size_t hash = type.rfind('#'); hash != std::string::npos) type = type.substr(hash + 1);
  return type;
}

std::optional<std::string> OptionalText(const nlohmann::json& body, const char* key) {
  if (!body.contains(key) || !body[key].is_string()) return std::nullopt;
  return body[key].get<std::string>();
}

}  // namespace

CloudLogCredentials CloudLogCredentials::FromSettings() {
  CloudLogCredentials c;
  c.accessKeyId = engine::Settings::GetString(kAccessKeyIdSetting);
  c.secretAccessKey = engine::Settings::GetString(kSecretAccessKeySetting);
  c.region = engine::Settings::GetString(kRegionSetting, c.region);
  c.endpoint = engine::Settings::GetString(kEndpointSetting);
  return c;
}

// Lower-case letters, digits and hyphens are the only characters accepted in the region, which
// keeps dots and slashes out of the host name and out of the slash-separated signing scope.
bool CloudLogCredentials::complete() const {
  if (accessKeyId.empty() || secretAccessKey.empty() || region.empty()) return false;
  return std::all_of(region.begin(), region.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

CloudWatchLogsClient::CloudWatchLogsClient(CloudLogCredentials credentials)
    : credentials_(std::move(credentials)) {
  endpoint_ = credentials_.endpoint.empty()
                  ? "https://logs." + credentials_.region + ".amazonaws.com/"
                  : credentials_.endpoint;
  host_ = HostOf(endpoint_);
}

std::vector<std::pair<std::string, std::string>> CloudWatchLogsClient::SignedHeaders(
    const std::string& target, const std::string& body, const engine::DateTime& time) const {
  const std::string amzDate = AmzDate(time);
  const std::string day = amzDate.substr(0, 8);
  const std::string fullTarget = kTargetPrefix + target;
  const std::string signedHeaders = "content-type;host;x-amz-date;x-amz-target";
  // The fields stand in the fixed order of Signature Version 4: method, path, empty query, headers
  // sorted by lower-case name, a blank line, the list of signed headers and the body hash. The
  // service rebuilds this text from the request, so a changed byte or order makes the signature
  // fail.
  const std::string canonicalRequest = std::string("POST\n/\n\n") + "content-type:" + kContentType +
                                       "\nhost:" + host_ + "\nx-amz-date:" + amzDate +
                                       "\nx-amz-target:" + fullTarget + "\n\n" + signedHeaders +
                                       "\n" + CodecUtil::Sha256(body);
  const std::string scope = day + "/" + credentials_.region + "/" + kService + "/aws4_request";
  const std::string stringToSign =
      "AWS4-HMAC-SHA256\n" + amzDate + "\n" + scope + "\n" + CodecUtil::Sha256(canonicalRequest);
  // The signing key is chained from the secret through day, region, service and a closing
  // constant, in the same order as the scope; a key is thus good for one day, region and service.
  std::string key = Hmac("AWS4" + credentials_.secretAccessKey, day);
  key = Hmac(key, credentials_.region);
  key = Hmac(key, kService);
  key = Hmac(key, "aws4_request");
  const std::string signature = Hex(Hmac(key, stringToSign));
  // Host is signed but not returned, so the sender has to set it itself, as Call does.
  return {
      {"Content-Type", kContentType},
      {"X-Amz-Target", fullTarget},
      {"X-Amz-Date", amzDate},
      {"Authorization", "AWS4-HMAC-SHA256 Credential=" + credentials_.accessKeyId + "/" + scope +
                            ", SignedHeaders=" + signedHeaders + ", Signature=" + signature}};
}

CloudLogResult CloudWatchLogsClient::PutLogEvents(const std::string& logGroup,
                                                  const std::string& logStream,
                                                  const std::optional<std::string>& sequenceToken,
                                                  const std::string& message,
                                                  int64_t timestampMilliseconds) {
  nlohmann::json body = {
      {"logGroupName", logGroup},
      {"logStreamName", logStream},
      {"logEvents", {{{"timestamp", timestampMilliseconds}, {"message", message}}}}};
  // Without a token the field is left out, not sent as null.
  if (sequenceToken) body["sequenceToken"] = *sequenceToken;
  return Call("PutLogEvents", body.dump());
}

CloudLogResult CloudWatchLogsClient::CreateLogStream(const std::string& logGroup,
                                                     const std::string& logStream) {
  return Call("CreateLogStream",
              nlohmann::json{{"logGroupName", logGroup}, {"logStreamName", logStream}}.dump());
}

CloudLogResult CloudWatchLogsClient::Call(const std::string& target, const std::string& body) {
  engine::WebRequest request = engine::WebRequest::Post(endpoint_, body, kContentType);
  request.SetTimeout(kTimeoutSeconds);
  request.SetRequestHeader("Host", host_);
  // Content-Type was already given to Post, so it is skipped here; its value must stay
  // kContentType, since the signature covers it.
  for (const auto& [name, value] : SignedHeaders(target, body, engine::DateTime::UtcNow()))
    if (name != "Content-Type") request.SetRequestHeader(name, value);

  CloudLogResult result;
  request.SendBlocking();
  result.status = request.responseCode();
  // ProtocolError goes on to the parser, because an answer with an error status can still carry a
  // JSON body that names the error.
  if (request.result() != engine::WebRequestResult::Success &&
      request.result() != engine::WebRequestResult::ProtocolError) {
    result.kind = CloudLogResult::Kind::Failed;
    result.message = Redact(request.error());
    return result;
  }
  // With exceptions off, a body that is not JSON gives a discarded value, which is no object; the
  // type stays empty and the call counts as Completed without tokens.
  const nlohmann::json answer = nlohmann::json::parse(request.text(), nullptr, false);
  const std::string type = answer.is_object() ? ErrorType(answer) : "";
  if (!type.empty()) {
    result.kind = CloudLogResult::Kind::ServiceError;
    result.errorType = type;
    std::string text = answer.value("message", answer.value("Message", ""));
    result.message = Redact(type + (text.empty() ? "" : ": " + text));
    result.expectedSequenceToken = OptionalText(answer, "expectedSequenceToken");
    return result;
  }
  result.kind = CloudLogResult::Kind::Completed;
  if (answer.is_object()) {
    result.nextSequenceToken = OptionalText(answer, "nextSequenceToken");
    result.rejectedEvents =
        answer.contains("rejectedLogEventsInfo") && !answer["rejectedLogEventsInfo"].is_null();
  }
  if (request.result() == engine::WebRequestResult::ProtocolError)
    result.message = Redact(request.error());
  return result;
}

std::string CloudWatchLogsClient::Redact(std::string text) const {
  const std::string& id = credentials_.accessKeyId;
  // An empty id would match at every position and the loop below would never end.
  if (id.empty()) return text;
  for (size_t at = text.find(id); at != std::string::npos; at = text.find(id, at))
    text.replace(at, id.size(), "[access key id]");
  return text;
}

}  // namespace Tovrin::Common
