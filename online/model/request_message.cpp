/*
 * Builds requests, schedules them and wraps them in signed packets. A packet copies the id of the
 * message, stores its encoded form and signs that string with a seed chosen by the kind of
 * transport. The receiver checks the signature with the same seed and then decodes the message
 * from the stored string.
 */
#include "online/model/request_message.h"

#include "engine/base/guid.h"
#include "foundation/codec/codec_util.h"
#include "foundation/codec/json_util.h"

namespace com::tvk::common::model::request {

// An id that is present but empty is kept; only an absent one is replaced.
RequestMessage::RequestMessage(std::string fullName, int64_t delayMilliseconds, Text id)
    : _class(std::move(fullName)),
      requestID(id ? std::move(id) : Text(engine::Guid::NewGuid().ToString())) {
  SetScheduledDelay(delayMilliseconds);
}

void RequestMessage::SetScheduledDelay(int64_t delayMilliseconds) {
  requestSchedule = delayMilliseconds > 0;
  requestScheduledDelay = delayMilliseconds > 0 ? delayMilliseconds : 0;
  // Counted from this call, not from when the message is sent. A delay of 1500 sets the flag and a
  // time 1.5 seconds ahead; -5 clears the flag, stores 0 and gives the current time.
  requestScheduledTime =
      engine::DateTime::Now().AddMilliseconds(static_cast<double>(requestScheduledDelay));
}

std::shared_ptr<RequestMessage> RequestMessage::FromData(std::string_view text) {
  return Tovrin::JsonUtil::DecompressJson<RequestMessage>(text);
}

RequestPacket::RequestPacket(const RequestMessage& message, std::string_view requestPath) {
  Pack(message, requestPath);
}

RequestPacket::RequestPacket(const RequestMessage& message, std::string_view playerId,
                             Text authData)
    : requestAuthData(std::move(authData)) {
  Pack(message, playerId);
}

RequestPacket::RequestPacket(std::string_view socketId, const RequestMessage& message) {
  Pack(message, socketId);
}

void RequestPacket::Pack(const RequestMessage& message, std::string_view seed) {
  requestID = message.requestID;
  requestMessageData = message.ToData();
  // Must come last, because the signature is computed from requestMessageData.
  requestSignature = GenerateSignature(seed);
}

Text RequestPacket::GenerateSignature(std::string_view seed) const {
  if (!requestMessageData) return std::nullopt;
  const std::string s = std::string(seed) + *requestMessageData;
  return Tovrin::CodecUtil::Sha1(s + Tovrin::CodecUtil::Md5(s));
}

bool RequestPacket::IsSignatureValid(std::string_view seed) const {
  // The first test matters for a packet without data and signature: both sides of the comparison
  // would then be absent and would count as equal.
  return requestSignature && requestSignature == GenerateSignature(seed);
}

std::shared_ptr<RequestPacket> RequestPacket::FromData(std::string_view text) {
  return Tovrin::JsonUtil::DecompressJson<RequestPacket>(text);
}

std::shared_ptr<RequestMessage> RequestPacket::GetMessage() const {
  return requestMessageData ? RequestMessage::FromData(*requestMessageData) : nullptr;
}

}  // namespace com::tvk::common::model::request
