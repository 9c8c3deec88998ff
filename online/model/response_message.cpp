/*
 * Creates replies and decodes them, either from text or from compressed bytes. A reply sent as
 * text is held as a string in a ResponsePacket, and GetMessage decodes it anew on each call.
 */
#include "online/model/response_message.h"

#include "engine/base/guid.h"
#include "foundation/codec/json_util.h"

namespace com::tvk::common::model::response {

ResponseMessage::ResponseMessage(std::string fullName, std::string status,
                                 const request::RequestMessage* request)
    : _class(std::move(fullName)),
      responseID(engine::Guid::NewGuid().ToString()),
      responseStatus(std::move(status)) {
  // Copies the id so that the asker can match the reply to its request.
  if (request) requestID = request->requestID;
}

std::optional<std::vector<uint8_t>> ResponseMessage::ToByteData() const {
  // The type and the address must both belong to the most derived object. The cast to void pointer
  // yields the start of that object, so fields added by subclasses are written too.
  return Tovrin::JsonUtil::CompressJson(DynamicTypeOf(*this), dynamic_cast<const void*>(this));
}

std::shared_ptr<ResponseMessage> ResponseMessage::FromData(std::string_view text) {
  return Tovrin::JsonUtil::DecompressJson<ResponseMessage>(text);
}

std::shared_ptr<ResponseMessage> ResponseMessage::FromByteData(std::span<const uint8_t> bytes) {
  return Tovrin::JsonUtil::DecompressJson<ResponseMessage>(bytes);
}

std::shared_ptr<ResponsePacket> ResponsePacket::FromData(std::string_view text) {
  return Tovrin::JsonUtil::DecompressJson<ResponsePacket>(text);
}

std::shared_ptr<ResponseMessage> ResponsePacket::GetMessage() const {
  return responseMessageData ? ResponseMessage::FromData(*responseMessageData) : nullptr;
}

}  // namespace com::tvk::common::model::response
