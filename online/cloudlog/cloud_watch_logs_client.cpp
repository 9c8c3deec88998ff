/*
 * Sends log events to Amazon CloudWatch Logs as JSON posts signed with AWS Signature Version 4.
 * The constructor fixes the normalised address and host once, because the service recomputes the
 * signature from what it receives, so the signed and the sent text must agree. PutLogEvents and
 * CreateLogStream build a body and hand it to Call, which signs it for the current UTC time,
 * blocks until the answer is there and sorts it into failed, service error or completed. Sequence
 * tokens are not kept here: they come in as arguments and go out in the result.
 */
#include "online/cloudlog/cloud_watch_logs_client.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "engine/base/url.h"
#include "engine/base/utf.h"
#include "engine/core/settings.h"
#include "engine/net/curl_library.h"
#include "engine/net/web_request.h"
#include "engine/serial/json_text.h"
#include "foundation/codec/codec_util.h"

namespace Tovrin::Common {
namespace {

using Json = engine::serial::Json;

constexpr const char* kService = "logs";
constexpr const char* kContentType = "application/x-amz-json-1.1";
constexpr const char* kTargetPrefix = "Logs_20140328.";

// Returns the raw digest, 32 bytes for SHA-256, which may contain zero bytes. SignedHeaders feeds
// it back as the next key, so it must not be turned into hex on the way.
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

// "20261227T181500Z".
std::string AmzDate(const engine::DateTime& t) {
  char text[32];
  // Zero padding makes the text a fixed 16 characters, whose first eight SignedHeaders cuts out as
  // the day. The "Z" is appended without conversion, so the time passed in must already be UTC.
  std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", t.year(), t.month(), t.day(),
                t.hour(), t.minute(), t.second());
  return text;
}

// Touches ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Empty pieces are kept: "a//b" gives "a", "" and "b", and an empty text gives one empty piece.
// The views point into the text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (size_t start = 0;;) {
    const size_t end = text.find(separator, start);
    // Without a further separator the count is far too long, and substr clips it to the rest of
    // the text.
    pieces.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return pieces;
    start = end + 1;
  }
}

std::string Join(const std::vector<std::string>& pieces, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) out += separator;
    out += pieces[i];
  }
  return out;
}

// A path or query component escaped exactly as the signing rules want it: every byte but the
// unreserved ones percent-escaped, whatever escaping it came with.
std::string Canonical(std::string_view component) {
  // Unescaping first avoids escaping twice: "a b" and "a%20b" both end as "a%20b".
  return engine::EscapeUrlComponent(engine::UnescapeUrlComponent(component));
}

// RFC 3986's removal of dot segments, also dropping empty segments as the service does.
std::string ResolveSegments(std::string_view path) {
  // "/a/./b/../c/" keeps "a" and "c" and becomes "/a/c/".
  std::vector<std::string> kept;
  for (std::string_view segment : Split(path, '/')) {
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      // At the root there is nothing to remove, so the ".." is dropped and the path cannot climb
      // above "/".
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.emplace_back(segment);
  }
  std::string out = "/" + Join(kept, "/");
  // With no segment left the result is already "/", and another slash would make it "//".
  if (!kept.empty() && !path.empty() && path.back() == '/') out += '/';
  return out;
}

// "a  b " -> "a b": blanks trimmed at both ends, inner runs made one.
std::string TrimAll(std::string_view value) {
  std::string out;
  bool blank = false;
  for (char c : value) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
      // A blank is only noted here and written once another character follows, which drops
      // trailing blanks; leading ones are not even noted, as out is still empty.
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

struct UrlParts {
  std::string scheme, host, port, path, query;
};

std::optional<UrlParts> ParseUrl(std::string_view url) {
  std::string why;
  const engine::CurlUrl parsed = engine::ParseCurlUrl(std::string(url), 0, why);
  if (!parsed) return std::nullopt;
  auto part = [&](CURLUPart which) { return engine::CurlUrlPart(parsed.get(), which); };
  UrlParts parts{Lower(part(CURLUPART_SCHEME)), Lower(part(CURLUPART_HOST)), part(CURLUPART_PORT),
                 part(CURLUPART_PATH), part(CURLUPART_QUERY)};
  // Relies on the lower-casing above, so "HTTPS" passes too. An address with a user name or
  // password is refused.
  if ((parts.scheme != "http" && parts.scheme != "https") || parts.host.empty() ||
      !part(CURLUPART_USER).empty() || !part(CURLUPART_PASSWORD).empty())
    return std::nullopt;
  return parts;
}

// The Host header: the host, and the port unless it is the scheme's own.
std::string HostHeader(const UrlParts& url) {
  // https with port 443 gives the bare host, https with port 8443 gives the host followed by
  // ":8443". The same text is signed and sent.
  const bool defaultPort = url.port.empty() || (url.scheme == "http" && url.port == "80") ||
                           (url.scheme == "https" && url.port == "443");
  return defaultPort ? url.host : url.host + ":" + url.port;
}

// A text field of the answer: none when absent or null; false when it is of another kind.
bool TextField(const Json& answer, const char* key, std::optional<std::string>& out) {
  // Cleared first, so that an absent key or a wrong kind leaves no earlier value behind.
  out.reset();
  const auto it = answer.find(key);
  if (it == answer.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

}  // namespace

CloudLogCredentials CloudLogCredentials::FromSettings() {
  CloudLogCredentials c;
  c.accessKeyId = engine::Settings::GetString(kAccessKeyIdSetting);
  c.secretAccessKey = engine::Settings::GetString(kSecretAccessKeySetting);
  // The region the new object starts with serves as the fallback.
  c.region = engine::Settings::GetString(kRegionSetting, c.region);
  c.endpoint = engine::Settings::GetString(kEndpointSetting);
  return c;
}

bool CloudLogCredentials::complete() const {
  if (accessKeyId.empty() || secretAccessKey.empty() || region.empty()) return false;
  // The region becomes part of the host name and of the signing scope, where a "/" or "." would
  // change the meaning of either.
  const bool plainRegion = std::all_of(region.begin(), region.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
  // An empty endpoint is fine, since the constructor then builds the address from the region.
  return plainRegion && (endpoint.empty() || CloudWatchLogsClient::RequestUrl(endpoint));
}

std::optional<std::string> CloudWatchLogsClient::RequestUrl(std::string_view endpoint) {
  const std::optional<UrlParts> url = ParseUrl(endpoint);
  if (!url) return std::nullopt;
  // Each segment as the signing rules escape it, dots resolved here (an escaped dot is a dot),
  // so that nothing on the way changes the path that is signed.
  std::vector<std::string> segments;
  // Splitting before unescaping keeps an escaped slash inside its segment: "/a%2Fb/%2E%2E/c" has
  // the segments "a%2Fb", ".." and "c", and resolves to "/c".
  for (std::string_view segment : Split(url->path, '/')) segments.push_back(Canonical(segment));
  const std::string path = ResolveSegments(Join(segments, "/"));
  std::vector<std::string> pairs;
  for (std::string_view pair : Split(url->query, '&')) {
    if (pair.empty()) continue;
    const size_t equals = pair.find('=');
    // Without "=" the position is npos and substr takes the whole pair, so "a" stays "a" and gains
    // no equals sign.
    std::string canonical = Canonical(pair.substr(0, equals));
    if (equals != std::string_view::npos) canonical += "=" + Canonical(pair.substr(equals + 1));
    pairs.push_back(std::move(canonical));
  }
  // Put together again from the parsed parts, so a fragment in the endpoint is left out.
  std::string out = url->scheme + "://" + url->host;
  if (!url->port.empty()) out += ":" + url->port;
  out += path;
  if (!pairs.empty()) out += "?" + Join(pairs, "&");
  return out;
}

std::string CloudWatchLogsClient::CanonicalRequest(std::string_view method, std::string_view url,
                                                   const HttpHeaders& headers,
                                                   std::string_view body) {
  // An address that cannot be parsed gives empty parts, not an error; its path is then signed as
  // "/".
  const UrlParts parts = ParseUrl(url).value_or(UrlParts{});
  std::vector<std::pair<std::string, std::string>> query;
  if (!parts.query.empty())
    for (std::string_view pair : Split(parts.query, '&')) {
      const size_t equals = pair.find('=');
      query.emplace_back(
          std::string(pair.substr(0, equals)),
          equals == std::string_view::npos ? "" : std::string(pair.substr(equals + 1)));
    }
  // The signature needs sorted pairs, while the address sent keeps its own order: "b=2&a=1" is
  // signed as "a=1&b=2".
  std::sort(query.begin(), query.end());
  std::vector<std::string> queryPieces;
  // A key without a value is signed with its equals sign, so "a" becomes "a=".
  for (const auto& [key, value] : query) queryPieces.push_back(key + "=" + value);

  std::map<std::string, std::vector<std::string>> byName;
  // The map supplies the sorted order of names that signing needs. Headers that differ only in
  // case share one line, with their values joined by commas.
  for (const auto& [name, value] : headers) byName[Lower(name)].push_back(TrimAll(value));
  std::string canonicalHeaders;
  std::vector<std::string> names;
  for (const auto& [name, values] : byName) {
    canonicalHeaders += name + ":" + Join(values, ",") + "\n";
    names.push_back(name);
  }
  // The path is escaped once more on top of the escaping in the address, as AWS signing asks of
  // services other than S3: "%20" is signed as "%2520". Each header line ends in its own newline,
  // so the one added after them makes the blank line the format requires.
  return std::string(method) + "\n" + engine::EscapeUrlComponent(ResolveSegments(parts.path), "/") +
         "\n" + Join(queryPieces, "&") + "\n" + canonicalHeaders + "\n" + Join(names, ";") + "\n" +
         CodecUtil::Sha256(body);
}

CloudWatchLogsClient::CloudWatchLogsClient(CloudLogCredentials credentials)
    : credentials_(std::move(credentials)) {
  const std::string endpoint = credentials_.endpoint.empty()
                                   ? "https://logs." + credentials_.region + ".amazonaws.com/"
                                   : credentials_.endpoint;
  // A refused endpoint is kept as given, but host_ then stays empty, and Call fails on that before
  // it sends.
  url_ = RequestUrl(endpoint).value_or(endpoint);
  if (const std::optional<UrlParts> parts = ParseUrl(url_)) host_ = HostHeader(*parts);
}

HttpHeaders CloudWatchLogsClient::SignedHeaders(const std::string& target, const std::string& body,
                                                const engine::DateTime& time) const {
  // This one timestamp feeds the date header, the scope and the string to sign, so they cannot
  // disagree around midnight.
  const std::string amzDate = AmzDate(time);
  const std::string day = amzDate.substr(0, 8);
  const std::string fullTarget = kTargetPrefix + target;
  // These must match the SignedHeaders list in the Authorization text below. A header added here
  // needs its lower-case name there, in sorted place, and has to be sent as well.
  const HttpHeaders signedOnes = {{"Content-Type", kContentType},
                                  {"Host", host_},
                                  {"X-Amz-Date", amzDate},
                                  {"X-Amz-Target", fullTarget}};
  const std::string canonicalRequest = CanonicalRequest("POST", url_, signedOnes, body);
  const std::string scope = day + "/" + credentials_.region + "/" + kService + "/aws4_request";
  const std::string stringToSign =
      "AWS4-HMAC-SHA256\n" + amzDate + "\n" + scope + "\n" + CodecUtil::Sha256(canonicalRequest);
  // The signing key comes from a chain of HMACs over day, region, service and a fixed ending, each
  // keyed with the raw result of the one before. The order is part of the scheme and mirrors the
  // scope, so a key fits only that day, region and service.
  std::string key = Hmac("AWS4" + credentials_.secretAccessKey, day);
  key = Hmac(key, credentials_.region);
  key = Hmac(key, kService);
  key = Hmac(key, "aws4_request");
  const std::string signature = Hex(Hmac(key, stringToSign));
  // Host is signed but not returned; Call sets it from the same host_.
  return {
      {"Content-Type", kContentType},
      {"X-Amz-Target", fullTarget},
      {"X-Amz-Date", amzDate},
      {"Authorization", "AWS4-HMAC-SHA256 Credential=" + credentials_.accessKeyId + "/" + scope +
                            ", SignedHeaders=content-type;host;x-amz-date;x-amz-target" +
                            ", Signature=" + signature}};
}

CloudLogResult CloudWatchLogsClient::PutLogEvents(const std::string& logGroup,
                                                  const std::string& logStream,
                                                  const std::optional<std::string>& sequenceToken,
                                                  const std::string& message,
                                                  int64_t timestampMilliseconds,
                                                  int timeoutSeconds) {
  // The inner braces make logEvents a list holding a single event. Texts are turned into valid
  // UTF-8 before they go into the JSON.
  Json body = {
      {"logGroupName", engine::ToValidUtf8(logGroup)},
      {"logStreamName", engine::ToValidUtf8(logStream)},
      {"logEvents",
       {{{"timestamp", timestampMilliseconds}, {"message", engine::ToValidUtf8(message)}}}}};
  // Without a token the field is left out entirely instead of being sent as null.
  if (sequenceToken) body["sequenceToken"] = engine::ToValidUtf8(*sequenceToken);
  return Call("PutLogEvents", engine::serial::WriteJson(body), timeoutSeconds);
}

CloudLogResult CloudWatchLogsClient::CreateLogStream(const std::string& logGroup,
                                                     const std::string& logStream,
                                                     int timeoutSeconds) {
  const Json body = {{"logGroupName", engine::ToValidUtf8(logGroup)},
                     {"logStreamName", engine::ToValidUtf8(logStream)}};
  return Call("CreateLogStream", engine::serial::WriteJson(body), timeoutSeconds);
}

CloudLogResult CloudWatchLogsClient::Call(const std::string& target, const std::string& body,
                                          int timeoutSeconds) {
  CloudLogResult result;
  // Adds the failure to what result already holds, so a status or flag set earlier still reaches
  // the caller.
  auto failed = [&](std::string message) {
    result.kind = CloudLogResult::Kind::Failed;
    result.message = Redact(std::move(message));
    return result;
  };
  if (host_.empty()) return failed("the cloud log endpoint is no http or https address");
  engine::WebRequest request = engine::WebRequest::Post(url_, body, kContentType);
  // Zero or a negative timeout becomes one second, and one above kTimeoutSeconds is cut to that
  // limit.
  request.SetTimeout(std::clamp(timeoutSeconds, 1, kTimeoutSeconds));
  request.SetRequestHeader("Host", host_);
  // The time is taken just before sending, as the service refuses signatures that are too old.
  // Content-Type is skipped because Post was given the same value.
  for (const auto& [name, value] : SignedHeaders(target, body, engine::DateTime::UtcNow()))
    if (name != "Content-Type") request.SetRequestHeader(name, value);

  request.SendBlocking();
  result.status = request.responseCode();
  // A protocol error is let through, since an answer with an error status may carry JSON that
  // names the error.
  if (request.result() != engine::WebRequestResult::Success &&
      request.result() != engine::WebRequestResult::ProtocolError) {
    result.unreachable = request.result() == engine::WebRequestResult::ConnectionError;
    // Timeouts are recognised by this exact error text, so the two must be changed together.
    result.timedOut = request.error() == "Request timeout";
    return failed(request.error());
  }
  const std::string& text = request.text();
  // Checked before parsing, so an overlong answer is not handed to ReadJson.
  if (text.size() > kMaxAnswerBytes)
    return failed("the cloud log service's answer of " + std::to_string(text.size()) +
                  " bytes is longer than any it sends");
  Json answer;
  try {
    answer = engine::serial::ReadJson(text);
  } catch (const engine::serial::ReadError&) {
    answer = Json();  // no JSON: an answer without an error named, judged by its status
  }
  if (answer.is_object()) {
    std::optional<std::string> type, message, upperMessage, expected, next;
    if (!TextField(answer, "__type", type) || !TextField(answer, "message", message) ||
        !TextField(answer, "Message", upperMessage) ||
        !TextField(answer, "expectedSequenceToken", expected) ||
        !TextField(answer, "nextSequenceToken", next))
      return failed("the cloud log service's answer is malformed");
    // An overlong token is dropped and only its length is noted; the rest of the answer still
    // counts.
    for (std::optional<std::string>* token : {&expected, &next})
      if (*token && (*token)->size() > kMaxTokenLength) {
        result.refusedTokenLength = (*token)->size();
        token->reset();
      }
    if (type && !type->empty()) {
      // A type such as "prefix#SomeException" is cut to "SomeException"; without a "#" it stays
      // whole.
      std::string shortType = *type;
      if (const size_t hash = shortType.rfind('#'); hash != std::string::npos)
        shortType = shortType.substr(hash + 1);
      const std::string said = message.value_or(upperMessage.value_or(""));
      result.kind = CloudLogResult::Kind::ServiceError;
      result.errorType = shortType;
      result.message = Redact(shortType + (said.empty() ? "" : ": " + said));
      // The expected token accompanies a service error, so the caller can pass it to another
      // PutLogEvents; the next token is set only for an answer that names no error.
      result.expectedSequenceToken = std::move(expected);
      return result;
    }
    result.nextSequenceToken = std::move(next);
    const auto rejected = answer.find("rejectedLogEventsInfo");
    result.rejectedEvents = rejected != answer.end() && !rejected->is_null();
  }
  // Completed means that an answer came and named no error, not that the service accepted the
  // call: a status of 500 with a body that is no JSON ends here too. Callers must look at the
  // status.
  result.kind = CloudLogResult::Kind::Completed;
  if (request.result() == engine::WebRequestResult::ProtocolError)
    result.message = Redact(request.error());
  return result;
}

std::string CloudWatchLogsClient::Redact(std::string text) const {
  const std::string& id = credentials_.accessKeyId;
  // An empty id would be found at every position, so the text is returned before the search.
  if (id.empty()) return text;
  for (size_t at = text.find(id); at != std::string::npos; at = text.find(id, at))
    text.replace(at, id.size(), "[access key id]");
  return text;
}

}  // namespace Tovrin::Common
