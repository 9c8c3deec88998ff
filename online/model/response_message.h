#pragma once

// Reply messages and the packet that carries one back from the server.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/date_time.h"
#include "online/model/request_message.h"

namespace com::tvk::common::model::response {

using model::Model;
using model::Text;

class ResponseMessage : public Model {
 public:
  Text _class;
  Text responseID;
  Text requestID;
  Text responseStatus;
  // Absent when the server sent no clock, so that no reading is made up.
  std::optional<engine::DateTime> responseServerTime;

  ResponseMessage() = default;
  explicit ResponseMessage(engine::serial::Blank b) : Model(b) {}

  // No status, or exactly "SUCCESS".
  bool IsResponseSuccess() const { return !responseStatus || *responseStatus == "SUCCESS"; }

  virtual std::string ToString() const { return ToJsonText(*this); }
  Text ToData() const { return ToWireString(*this); }
  std::optional<std::vector<uint8_t>> ToByteData() const;
  static std::shared_ptr<ResponseMessage> FromData(std::string_view text);
  static std::shared_ptr<ResponseMessage> FromByteData(std::span<const uint8_t> bytes);

  static void Describe(engine::serial::TypeBuilder<ResponseMessage>& d) {
    d.Name("com.tvk.common.model.response.ResponseMessage")
        .Base<Model>()
        .Attribute(Tovrin::JsonTypeInfo{"_class"})
        .Abstract()
        .Field("_class", &ResponseMessage::_class)
        .Field("responseID", &ResponseMessage::responseID)
        .Field("requestID", &ResponseMessage::requestID)
        .Field("responseStatus", &ResponseMessage::responseStatus)
        .Field("responseServerTime", &ResponseMessage::responseServerTime);
  }

 protected:
  // A new reply with a fresh responseID, answering `request` when one is given.
  ResponseMessage(std::string fullName, std::string status,
                  const request::RequestMessage* request = nullptr);
};

class ResponsePacket : public Model {
 public:
  Text responseMessageData;

  ResponsePacket() = default;
  explicit ResponsePacket(engine::serial::Blank b) : Model(b) {}
  explicit ResponsePacket(const ResponseMessage& message) : responseMessageData(message.ToData()) {}

  Text ToData() const { return ToWireString(*this); }
  static std::shared_ptr<ResponsePacket> FromData(std::string_view text);
  // The reply of the class its tag names; null when the packet carries none.
  std::shared_ptr<ResponseMessage> GetMessage() const;

  static void Describe(engine::serial::TypeBuilder<ResponsePacket>& d) {
    d.Name("com.tvk.common.model.response.ResponsePacket")
        .Base<Model>()
        .Field("responseMessageData", &ResponsePacket::responseMessageData);
  }
};

}  // namespace com::tvk::common::model::response
