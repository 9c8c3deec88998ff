#pragma once

// Request messages and the packet that carries one, signed, to the server.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/base/date_time.h"
#include "online/model/wire.h"

namespace com::tvk::common::model::request {

using model::Model;
using model::Text;

// The base of every request; `_class` names the concrete message.
class RequestMessage : public Model {
 public:
  Text _class;
  Text requestID;
  bool requestSchedule = false;
  int64_t requestScheduledDelay = 0;
  engine::DateTime requestScheduledTime;

  explicit RequestMessage(engine::serial::Blank b) : Model(b) {}

  // A negative delay counts as none.
  void SetScheduledDelay(int64_t delayMilliseconds);

  virtual std::string ToString() const { return ToJsonText(*this); }
  virtual Text ToData() const { return ToWireString(*this); }
  // Null for the JSON literal null; throws engine::serial::ReadError for text that is no
  // message in wire string form.
  static std::shared_ptr<RequestMessage> FromData(std::string_view text);

  static void Describe(engine::serial::TypeBuilder<RequestMessage>& d) {
    d.Name("com.tvk.common.model.request.RequestMessage")
        .Base<Model>()
        .Attribute(Tovrin::JsonTypeInfo{"_class"})
        .Abstract()
        .Field("_class", &RequestMessage::_class)
        .Field("requestID", &RequestMessage::requestID)
        .Field("requestSchedule", &RequestMessage::requestSchedule)
        .Field("requestScheduledDelay", &RequestMessage::requestScheduledDelay)
        .Field("requestScheduledTime", &RequestMessage::requestScheduledTime);
  }

 protected:
  // A fresh GUID when no id is given.
  explicit RequestMessage(std::string fullName, int64_t delayMilliseconds = 0, Text id = {});
};

// A message in wire string form with its signature; the HTTP body is the packet's own wire
// string form.
class RequestPacket : public Model {
 public:
  Text requestID;
  Text requestMessageData;
  Text requestSignature;
  Text requestSessionID;
  Text requestAuthData;

  RequestPacket() = default;
  explicit RequestPacket(engine::serial::Blank b) : Model(b) {}
  // Status and login requests: signed with the request path.
  RequestPacket(const RequestMessage& message, std::string_view requestPath);
  // Messages: signed with the player id, carrying the cached login as authorisation.
  RequestPacket(const RequestMessage& message, std::string_view playerId, Text authData);
  // Requests of the socket transport: signed with the socket id (empty while unknown).
  RequestPacket(std::string_view socketId, const RequestMessage& message);

  // SHA-1 of seed + data + MD5(seed + data), lower-case hexadecimal; null without data.
  Text GenerateSignature(std::string_view seed) const;
  bool IsSignatureValid(std::string_view seed) const;

  Text ToData() const { return ToWireString(*this); }
  std::string ToString() const { return ToJsonText(*this); }
  static std::shared_ptr<RequestPacket> FromData(std::string_view text);
  std::shared_ptr<RequestMessage> GetMessage() const;

  static void Describe(engine::serial::TypeBuilder<RequestPacket>& d) {
    d.Name("com.tvk.common.model.request.RequestPacket")
        .Base<Model>()
        .Field("requestID", &RequestPacket::requestID)
        .Field("requestMessageData", &RequestPacket::requestMessageData)
        .Field("requestSignature", &RequestPacket::requestSignature)
        .Field("requestSessionID", &RequestPacket::requestSessionID)
        .Field("requestAuthData", &RequestPacket::requestAuthData);
  }

 private:
  void Pack(const RequestMessage& message, std::string_view seed);
};

}  // namespace com::tvk::common::model::request
