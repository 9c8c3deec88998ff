/*
 * Defines the messages that client and server exchange, as plain data holders that differ in their
 * fields and in the name they carry. A constructor for a new message hands its class name down to
 * RequestMessage or ResponseMessage, which stores it as the `_class` tag and adds a fresh id. A
 * request then travels as a wire string inside a RequestPacket, a reply inside a ResponsePacket.
 * On reading, the tag selects the class, the Blank constructor makes an object without that setup,
 * and the fields listed in Describe are filled in. The name in the tag and the name in Describe
 * must therefore stay equal.
 */
#pragma once

// The requests and replies of the game protocol.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/date_time.h"
#include "online/model/config.h"
#include "online/model/game_config.h"
#include "online/model/player_model.h"
#include "online/model/request_message.h"
#include "online/model/response_message.h"

namespace com::tvk::game::model::request {

using common::model::Text;
using common::model::request::RequestMessage;
using engine::serial::Blank;
using engine::serial::TypeBuilder;

// Carries nothing beyond the base fields, so the tag alone tells the receiver what is wanted.
class RequestServerStatus : public RequestMessage {
 public:
  // Serves twice, as the tag the constructor stores and as the type name given in Describe. It is
  // a literal, so moving or renaming the C++ class does not change what goes over the wire, while
  // editing the text does.
  static constexpr const char* kName = "com.tvk.game.model.request.RequestServerStatus";
  RequestServerStatus() : RequestMessage(kName) {}
  // Used when a message is read back. It goes straight to the Blank constructor of the base and so
  // skips the new GUID and the clock reading, which would only be overwritten by the values in the
  // text.
  explicit RequestServerStatus(Blank b) : RequestMessage(b) {}
  static void Describe(TypeBuilder<RequestServerStatus>& d) {
    d.Name(kName).Base<RequestMessage>();
  }
};

// RequestBindLogin derives from this class, so a dynamic_cast to RequestLogin also matches a bind
// request. Code that tells the two apart has to test for the derived class first.
class RequestLogin : public RequestMessage {
 public:
  static constexpr const char* kName = "com.tvk.game.model.request.RequestLogin";
  Text requestLoginPlatform;
  Text requestLoginUserID;
  Text requestLoginAccessToken;
  Text requestDevicePlatform;
  Text requestDeviceID;
  Text requestInstallerName;
  // Has to be encoded before this message is packed. The login data becomes a string here, this
  // message becomes a string in the packet, and the packet is encoded once more, so the data ends
  // up wrapped three times.
  Text requestLoginData;  // a RequestLoginData in wire string form

  // All seven arguments have the same type, so the compiler cannot notice two that are swapped;
  // keep to the order of the fields.
  RequestLogin(Text platform, Text userId, Text accessToken, Text devicePlatform, Text deviceId,
               Text installerName, Text loginData)
      : RequestLogin(kName, std::move(platform), std::move(userId), std::move(accessToken),
                     std::move(devicePlatform), std::move(deviceId), std::move(installerName),
                     std::move(loginData)) {}
  explicit RequestLogin(Blank b) : RequestMessage(b) {}
  static void Describe(TypeBuilder<RequestLogin>& d) {
    // The quoted keys are the names used in the text and the member pointers say where each value
    // lives. A member may be renamed freely as long as its key stays the same.
    d.Name(kName)
        .Base<RequestMessage>()
        .Field("requestLoginPlatform", &RequestLogin::requestLoginPlatform)
        .Field("requestLoginUserID", &RequestLogin::requestLoginUserID)
        .Field("requestLoginAccessToken", &RequestLogin::requestLoginAccessToken)
        .Field("requestDevicePlatform", &RequestLogin::requestDevicePlatform)
        .Field("requestDeviceID", &RequestLogin::requestDeviceID)
        .Field("requestInstallerName", &RequestLogin::requestInstallerName)
        .Field("requestLoginData", &RequestLogin::requestLoginData);
  }

 protected:
  // Takes the tag as an argument so that a derived request can pass its own. If RequestBindLogin
  // went through the public constructor, it would be tagged as a plain login and be read back as
  // one, without its two extra fields.
  RequestLogin(std::string fullName, Text platform, Text userId, Text accessToken,
               Text devicePlatform, Text deviceId, Text installerName, Text loginData)
      : RequestMessage(std::move(fullName)),
        requestLoginPlatform(std::move(platform)),
        requestLoginUserID(std::move(userId)),
        requestLoginAccessToken(std::move(accessToken)),
        requestDevicePlatform(std::move(devicePlatform)),
        requestDeviceID(std::move(deviceId)),
        requestInstallerName(std::move(installerName)),
        requestLoginData(std::move(loginData)) {}
};

// A complete login plus the platform and user id of an account that exists already. The inherited
// fields describe the login to be bound, the two declared here the existing one.
class RequestBindLogin : public RequestLogin {
 public:
  // Hides the kName inherited from RequestLogin, so the unqualified name below means this class.
  static constexpr const char* kName = "com.tvk.game.model.request.RequestBindLogin";
  Text requestExistingPlatform;
  Text requestExistingUserID;

  // The existing pair comes first and the login arguments follow in the order RequestLogin takes
  // them. Both pairs are Text, so passing them the wrong way round still compiles.
  RequestBindLogin(Text existingPlatform, Text existingUserId, Text platform, Text userId,
                   Text accessToken, Text devicePlatform, Text deviceId, Text installerName,
                   Text loginData)
      : RequestLogin(kName, std::move(platform), std::move(userId), std::move(accessToken),
                     std::move(devicePlatform), std::move(deviceId), std::move(installerName),
                     std::move(loginData)),
        requestExistingPlatform(std::move(existingPlatform)),
        requestExistingUserID(std::move(existingUserId)) {}
  explicit RequestBindLogin(Blank b) : RequestLogin(b) {}
  static void Describe(TypeBuilder<RequestBindLogin>& d) {
    // Names RequestLogin as the base, not RequestMessage, so the seven login fields come along and
    // only the two new ones are listed.
    d.Name(kName)
        .Base<RequestLogin>()
        .Field("requestExistingPlatform", &RequestBindLogin::requestExistingPlatform)
        .Field("requestExistingUserID", &RequestBindLogin::requestExistingUserID);
  }
};

// Shares three field names with RequestLogin but does not derive from it: no device or installer
// fields are sent, and a dynamic_cast to RequestLogin yields null.
class RequestUnbindLogin : public RequestMessage {
 public:
  static constexpr const char* kName = "com.tvk.game.model.request.RequestUnbindLogin";
  Text requestLoginPlatform;
  Text requestLoginUserID;
  Text requestLoginAccessToken;

  RequestUnbindLogin(Text platform, Text userId, Text accessToken)
      : RequestMessage(kName),
        requestLoginPlatform(std::move(platform)),
        requestLoginUserID(std::move(userId)),
        requestLoginAccessToken(std::move(accessToken)) {}
  explicit RequestUnbindLogin(Blank b) : RequestMessage(b) {}
  static void Describe(TypeBuilder<RequestUnbindLogin>& d) {
    d.Name(kName)
        .Base<RequestMessage>()
        .Field("requestLoginPlatform", &RequestUnbindLogin::requestLoginPlatform)
        .Field("requestLoginUserID", &RequestUnbindLogin::requestLoginUserID)
        .Field("requestLoginAccessToken", &RequestUnbindLogin::requestLoginAccessToken);
  }
};

}  // namespace com::tvk::game::model::request

namespace com::tvk::porrel::game::model::request {

using common::model::Text;
using common::model::request::RequestMessage;
using engine::serial::Blank;
using engine::serial::TypeBuilder;

class RequestClientAnalytics : public RequestMessage {
 public:
  static constexpr const char* kName = "com.tvk.porrel.game.model.request.RequestClientAnalytics";
  Text requestDataType;
  Text requestDataSource;
  // The initialiser also applies to the Blank constructor, so an object made for reading starts
  // from 0 and not from an undefined number.
  int64_t requestDataAmount = 0;

  RequestClientAnalytics(Text type, Text source, int64_t amount)
      : RequestMessage(kName),
        requestDataType(std::move(type)),
        requestDataSource(std::move(source)),
        requestDataAmount(amount) {}
  explicit RequestClientAnalytics(Blank b) : RequestMessage(b) {}
  static void Describe(TypeBuilder<RequestClientAnalytics>& d) {
    d.Name(kName)
        .Base<RequestMessage>()
        .Field("requestDataType", &RequestClientAnalytics::requestDataType)
        .Field("requestDataSource", &RequestClientAnalytics::requestDataSource)
        .Field("requestDataAmount", &RequestClientAnalytics::requestDataAmount);
  }
};

// Although it is sent nested in RequestLogin, this is a full message with its own tag and its own
// requestID. That id is generated separately and differs from the id of the login around it.
class RequestLoginData : public RequestMessage {
 public:
  static constexpr const char* kName = "com.tvk.porrel.game.model.request.RequestLoginData";
  engine::DateTime requestPlayerLocalTime;
  Text requestClientVersion;
  Text requestLanguage;
  // Not a constructor argument. It stays absent unless the caller assigns it after construction
  // and before the message is encoded.
  Text requestEmailAddress;

  RequestLoginData(engine::DateTime playerLocalTime, Text clientVersion, Text language)
      : RequestMessage(kName),
        requestPlayerLocalTime(playerLocalTime),
        requestClientVersion(std::move(clientVersion)),
        requestLanguage(std::move(language)) {}
  explicit RequestLoginData(Blank b) : RequestMessage(b) {}
  static void Describe(TypeBuilder<RequestLoginData>& d) {
    d.Name(kName)
        .Base<RequestMessage>()
        .Field("requestPlayerLocalTime", &RequestLoginData::requestPlayerLocalTime)
        .Field("requestClientVersion", &RequestLoginData::requestClientVersion)
        .Field("requestLanguage", &RequestLoginData::requestLanguage)
        .Field("requestEmailAddress", &RequestLoginData::requestEmailAddress);
  }
};

class RequestSetFCMToken : public RequestMessage {
 public:
  static constexpr const char* kName = "com.tvk.porrel.game.model.request.RequestSetFCMToken";
  Text requestPlayerFCMToken;

  // Leaves the token absent, which is not the same as sending an empty one through the constructor
  // below.
  RequestSetFCMToken() : RequestMessage(kName) {}
  explicit RequestSetFCMToken(Text token)
      : RequestMessage(kName), requestPlayerFCMToken(std::move(token)) {}
  explicit RequestSetFCMToken(Blank b) : RequestMessage(b) {}
  static void Describe(TypeBuilder<RequestSetFCMToken>& d) {
    d.Name(kName).Base<RequestMessage>().Field("requestPlayerFCMToken",
                                               &RequestSetFCMToken::requestPlayerFCMToken);
  }
};

class RequestGameConfig : public RequestMessage {
 public:
  static constexpr const char* kName = "com.tvk.porrel.game.model.request.RequestGameConfig";
  RequestGameConfig() : RequestMessage(kName) {}
  explicit RequestGameConfig(Blank b) : RequestMessage(b) {}
  static void Describe(TypeBuilder<RequestGameConfig>& d) { d.Name(kName).Base<RequestMessage>(); }
};

}  // namespace com::tvk::porrel::game::model::request

namespace com::tvk::game::model::response {

using common::model::Text;
using common::model::request::RequestMessage;
using common::model::response::ResponseMessage;
using engine::serial::Blank;
using engine::serial::TypeBuilder;

// A new reply starts with maintenance off and no config; the sender fills in both members after
// construction.
class ResponseServerStatus : public ResponseMessage {
 public:
  static constexpr const char* kName = "com.tvk.game.model.response.ResponseServerStatus";
  bool responseServerMaintenance = false;
  // Sent as a nested object within the reply, not as a separately encoded string. Null until
  // assigned, so check it before use.
  std::shared_ptr<config::ConfigServerStatus> responseConfigServerStatus;

  // The status is free text, but IsResponseSuccess accepts only the exact spelling "SUCCESS":
  // "success" or "OK" counts as a failure. The request is read during construction to copy its
  // requestID and is not kept, so it need not outlive the call.
  explicit ResponseServerStatus(std::string status, const RequestMessage* request = nullptr)
      : ResponseMessage(kName, std::move(status), request) {}
  explicit ResponseServerStatus(Blank b) : ResponseMessage(b) {}
  static void Describe(TypeBuilder<ResponseServerStatus>& d) {
    d.Name(kName)
        .Base<ResponseMessage>()
        .Field("responseServerMaintenance", &ResponseServerStatus::responseServerMaintenance)
        .Field("responseConfigServerStatus", &ResponseServerStatus::responseConfigServerStatus);
  }
};

// The four payloads are Text, each decoded on its own and only when needed. Reading the reply
// therefore does not yet read the player or the config inside it, and a malformed payload shows up
// at that later step.
class ResponseLogin : public ResponseMessage {
 public:
  static constexpr const char* kName = "com.tvk.game.model.response.ResponseLogin";
  Text responsePlayerData;  // a Player in wire string form
  Text responseGameConfigData;
  Text responseReconnectTableData;
  Text responseReconnectMatchData;

  explicit ResponseLogin(std::string status, const RequestMessage* request = nullptr)
      : ResponseMessage(kName, std::move(status), request) {}
  explicit ResponseLogin(Blank b) : ResponseMessage(b) {}
  static void Describe(TypeBuilder<ResponseLogin>& d) {
    d.Name(kName)
        .Base<ResponseMessage>()
        .Field("responsePlayerData", &ResponseLogin::responsePlayerData)
        .Field("responseGameConfigData", &ResponseLogin::responseGameConfigData)
        .Field("responseReconnectTableData", &ResponseLogin::responseReconnectTableData)
        .Field("responseReconnectMatchData", &ResponseLogin::responseReconnectMatchData);
  }
};

// Replies without fields of their own.
template <const char* Name>
class EmptyResponse : public ResponseMessage {
 public:
  // Takes the tag from the template argument, so two replies with different names are unrelated
  // types that a dynamic_cast can tell apart even though their content is alike.
  explicit EmptyResponse(std::string status, const RequestMessage* request = nullptr)
      : ResponseMessage(Name, std::move(status), request) {}
  explicit EmptyResponse(Blank b) : ResponseMessage(b) {}
  static void Describe(TypeBuilder<EmptyResponse>& d) {
    // The builder type depends on the template parameter, so the word `template` is needed for the
    // compiler to read the following `<` as the start of an argument list.
    d.Name(Name).template Base<ResponseMessage>();
  }
};

// A string literal cannot be a template argument, hence the named arrays. They are inline so that
// every translation unit sees one object; with plain constexpr each unit would have its own array
// and so its own, different EmptyResponse type.
inline constexpr char kResponseUnauthorized[] = "com.tvk.game.model.response.ResponseUnauthorized";
inline constexpr char kResponseUnbindLogin[] = "com.tvk.game.model.response.ResponseUnbindLogin";
using ResponseUnauthorized = EmptyResponse<kResponseUnauthorized>;
using ResponseUnbindLogin = EmptyResponse<kResponseUnbindLogin>;

}  // namespace com::tvk::game::model::response

namespace com::tvk::porrel::game::model::response {

using common::model::response::ResponseMessage;
using engine::serial::Blank;
using engine::serial::TypeBuilder;

// The array belongs to this namespace while the template comes from the other response namespace;
// the text of the tag decides what the reply is called on the wire.
inline constexpr char kResponseClientAnalytics[] =
    "com.tvk.porrel.game.model.response.ResponseClientAnalytics";
using ResponseClientAnalytics =
    com::tvk::game::model::response::EmptyResponse<kResponseClientAnalytics>;

class ResponseSetFCMToken : public ResponseMessage {
 public:
  static constexpr const char* kName = "com.tvk.porrel.game.model.response.ResponseSetFCMToken";
  // A nested object, whereas ResponseLogin carries its player as an encoded string.
  // Player::FromData is not needed here, but the pointer is null when no player was set.
  std::shared_ptr<model::Player> responsePlayer;

  // Leaves the tag, the ids and the status absent. Since an absent status counts as success, such
  // an object reports success until a status is assigned.
  ResponseSetFCMToken() = default;
  explicit ResponseSetFCMToken(std::string status,
                               const common::model::request::RequestMessage* request = nullptr)
      : ResponseMessage(kName, std::move(status), request) {}
  explicit ResponseSetFCMToken(Blank b) : ResponseMessage(b) {}
  static void Describe(TypeBuilder<ResponseSetFCMToken>& d) {
    d.Name(kName).Base<ResponseMessage>().Field("responsePlayer",
                                                &ResponseSetFCMToken::responsePlayer);
  }
};

class ResponseGameConfig : public ResponseMessage {
 public:
  static constexpr const char* kName = "com.tvk.porrel.game.model.response.ResponseGameConfig";
  // The config arrives as an object here, already decoded along with the reply, and is null if
  // none was set.
  std::shared_ptr<config::GameConfig> responseGameConfig;

  // Without a request the reply's requestID stays absent, so the receiver cannot match it to a
  // question by id.
  explicit ResponseGameConfig(std::string status,
                              const common::model::request::RequestMessage* request = nullptr)
      : ResponseMessage(kName, std::move(status), request) {}
  explicit ResponseGameConfig(Blank b) : ResponseMessage(b) {}
  static void Describe(TypeBuilder<ResponseGameConfig>& d) {
    d.Name(kName).Base<ResponseMessage>().Field("responseGameConfig",
                                                &ResponseGameConfig::responseGameConfig);
  }
};

}  // namespace com::tvk::porrel::game::model::response
