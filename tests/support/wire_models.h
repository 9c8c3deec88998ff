/*
 * These models exercise serialization across inheritance, type tags, enums, optionals, containers
 * and shared pointers. Each model has two ways into being: the ordinary constructor fills in the
 * tag and starting values, while the Blank one leaves them out so that a reader can tell what the
 * input really held. Describe lists the wire name, base and fields of a type, and the
 * registrations at the end cover the concrete models. The enum name tables must come before the
 * models that use those enums.
 */
#pragma once

// Small wire models for the tests, the benchmarks and the fuzzers: a tagged request family, a
// tagged reply family with every kind of field, an untagged packet and a tagged config.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/date_time.h"
#include "engine/base/guid.h"
#include "engine/serial/type_info.h"
#include "foundation/codec/model.h"

namespace porrel::testing {

using com::tvk::common::model::Model;
using engine::DateTime;
using engine::serial::Blank;
using engine::serial::TypeBuilder;
using Text = std::optional<std::string>;

enum class Fruit { Unknown, Apple, Pear };
// There is no enumerator for 0, so a value-initialized Colour has no name in its table, unlike
// Fruit, where 0 is Unknown.
enum class Colour { Red = 1, Green = 2 };
enum class Perm : uint8_t { None = 0, Read = 1, Write = 2, Exec = 4 };

}  // namespace porrel::testing

// A specialization has to be declared in a namespace enclosing the primary template, which is why
// the testing namespace is closed here and reopened below.
template <>
struct engine::EnumNames<porrel::testing::Fruit> {
  static std::span<const EnumEntry> Get() {
    // The array is static because the returned span only points at it and would dangle otherwise.
    static const EnumEntry e[] = {{0, "Unknown"}, {1, "Apple"}, {2, "Pear"}};
    return e;
  }
};
template <>
struct engine::EnumNames<porrel::testing::Colour> {
  static std::span<const EnumEntry> Get() {
    static const EnumEntry e[] = {{1, "Red"}, {2, "Green"}};
    return e;
  }
};
template <>
struct engine::EnumNames<porrel::testing::Perm> {
  static std::span<const EnumEntry> Get() {
    static const EnumEntry e[] = {{0, "None"}, {1, "Read"}, {2, "Write"}, {4, "Exec"}};
    return e;
  }
};
// Marks Perm as a set of bits: Read with Write is 3, a valid value although the table above has no
// entry for 3.
template <>
struct engine::serial::IsFlags<porrel::testing::Perm> : std::true_type {};

namespace porrel::testing {

// A tagged abstract base whose constructor sets values that a read must not get.
class Request : public Model {
 public:
  // The tag is also an ordinary field, so it can be read and compared like any other text.
  Text _class;
  Text requestID;
  int64_t requestScheduledDelay = 0;
  DateTime requestScheduledTime;

  // Here the texts stay unset, no new Guid is drawn and the clock is not read; only the delay's
  // initializer of 0 applies.
  explicit Request(Blank b) : Model(b) {}
  static void Describe(TypeBuilder<Request>& d) {
    d.Name("test.model.Request")
        .Base<Model>()
        .Attribute(Tovrin::JsonTypeInfo{"_class"})
        .Abstract()
        .Field("_class", &Request::_class)
        .Field("requestID", &Request::requestID)
        .Field("requestScheduledDelay", &Request::requestScheduledDelay)
        .Field("requestScheduledTime", &Request::requestScheduledTime);
  }

 protected:
  // Derived classes pass their own wire name, which must match the one given to Name in their
  // Describe. Each object built this way gets its own requestID and the current time.
  explicit Request(std::string fullName)
      : _class(std::move(fullName)),
        requestID(engine::Guid::NewGuid().ToString()),
        requestScheduledTime(DateTime::Now()) {}
};

class Login : public Request {
 public:
  Text platform;
  Text userID;
  Text token;
  // Held as text rather than as a LoginData object, so its content is a separate document inside
  // this one.
  Text loginData;  // a wire string

  Login() : Request("test.model.Login") {}
  explicit Login(Blank b) : Request(b) {}
  static void Describe(TypeBuilder<Login>& d) {
    d.Name("test.model.Login")
        .Base<Request>()
        .Field("platform", &Login::platform)
        .Field("userID", &Login::userID)
        .Field("token", &Login::token)
        .Field("loginData", &Login::loginData);
  }
};

class LoginData : public Request {
 public:
  // Optional, so a missing time stays distinct from a default DateTime; the ordinary constructor
  // leaves it unset too.
  std::optional<DateTime> localTime;
  Text clientVersion;
  Text language;
  Text email;

  LoginData() : Request("test.model.LoginData") {}
  explicit LoginData(Blank b) : Request(b) {}
  static void Describe(TypeBuilder<LoginData>& d) {
    d.Name("test.model.LoginData")
        .Base<Request>()
        .Field("localTime", &LoginData::localTime)
        .Field("clientVersion", &LoginData::clientVersion)
        .Field("language", &LoginData::language)
        .Field("email", &LoginData::email);
  }
};

class Config : public Model {
 public:
  // The tag of this family is carried in "_id" instead of "_class", so code that reads tags cannot
  // assume one fixed field name.
  Text _id;
  int32_t offset = 0;
  std::map<std::string, std::string> versions;

  Config() : _id("test.model.Config") {}
  explicit Config(Blank b) : Model(b) {}
  static void Describe(TypeBuilder<Config>& d) {
    d.Name("test.model.Config")
        .Base<Model>()
        .Attribute(Tovrin::JsonTypeInfo{"_id"})
        .Field("_id", &Config::_id)
        .Field("offset", &Config::offset)
        .Field("versions", &Config::versions);
  }
};

class Reply : public Model {
 public:
  Text _class;
  Text status;
  DateTime serverTime;
  std::optional<DateTime> endDate;
  // Braces give the zero value: Unknown here, and for colour below a 0 that names no enumerator.
  // The ordinary constructor replaces them with Pear and Green.
  Fruit fruit{};
  // Can tell an absent fruit from an explicit Unknown, which the plain field above cannot.
  std::optional<Fruit> maybeFruit;
  Colour colour{};
  Perm perms{};
  bool ok = false;
  double ratio = 0;
  float weight = 0;
  uint32_t count = 0;
  std::vector<int32_t> items;
  std::vector<uint8_t> blob;
  std::shared_ptr<Config> config;
  // Declared as the abstract base, so the object held is of a derived type such as Login, and its
  // own tag says which.
  std::shared_ptr<Request> request;

  // Starting values that are not blank belong in the ordinary constructor: member
  // initializers would run for the blank one too.
  Reply() : _class("test.model.Reply"), fruit(Fruit::Pear), colour(Colour::Green), ok(true) {}
  explicit Reply(Blank b) : Model(b) {}
  static void Describe(TypeBuilder<Reply>& d) {
    d.Name("test.model.Reply")
        .Base<Model>()
        .Attribute(Tovrin::JsonTypeInfo{"_class"})
        .Field("_class", &Reply::_class)
        .Field("status", &Reply::status)
        .Field("serverTime", &Reply::serverTime)
        .Field("endDate", &Reply::endDate)
        .Field("fruit", &Reply::fruit)
        .Field("maybeFruit", &Reply::maybeFruit)
        .Field("colour", &Reply::colour)
        .Field("perms", &Reply::perms)
        .Field("ok", &Reply::ok)
        .Field("ratio", &Reply::ratio)
        .Field("weight", &Reply::weight)
        .Field("count", &Reply::count)
        .Field("items", &Reply::items)
        .Field("blob", &Reply::blob)
        .Field("config", &Reply::config)
        .Field("request", &Reply::request);
  }
};

class StatusReply : public Reply {
 public:
  bool maintenance = false;

  // Reply's constructor runs first and sets its own tag, which is overwritten here; Pear, Green
  // and ok stay as Reply set them. Without this line the object would carry the tag of its base.
  StatusReply() { _class = "test.model.StatusReply"; }
  // Passing the Blank on matters: without it the base's ordinary constructor would run and put
  // starting values into a blank object.
  explicit StatusReply(Blank b) : Reply(b) {}
  static void Describe(TypeBuilder<StatusReply>& d) {
    d.Name("test.model.StatusReply").Base<Reply>().Field("maintenance", &StatusReply::maintenance);
  }
};

// An untagged model, as packets are.
class Packet : public Model {
 public:
  Text requestID;
  Text requestMessageData;  // a wire string
  Text requestSignature;
  Text requestSessionID;
  Text requestAuthData;

  // With no tag there is nothing to fill in, so both constructors leave all five texts unset.
  Packet() = default;
  explicit Packet(Blank b) : Model(b) {}
  static void Describe(TypeBuilder<Packet>& d) {
    d.Name("test.model.Packet")
        .Base<Model>()
        .Field("requestID", &Packet::requestID)
        .Field("requestMessageData", &Packet::requestMessageData)
        .Field("requestSignature", &Packet::requestSignature)
        .Field("requestSessionID", &Packet::requestSessionID)
        .Field("requestAuthData", &Packet::requestAuthData);
  }
};

// A plain value that is no model, read with its default constructor's values kept.
struct ServerInfo {
  // Having no Blank constructor, this type starts from these values: input that gives only a port
  // of 8080 leaves host at "default-host".
  std::string host = "default-host";
  int32_t port = 80;
  std::vector<std::string> tags;
  static void Describe(TypeBuilder<ServerInfo>& d) {
    d.Name("test.ServerInfo")
        .Field("host", &ServerInfo::host)
        .Field("port", &ServerInfo::port)
        .Field("tags", &ServerInfo::tags);
  }
};

// Request is abstract and ServerInfo is no model; neither is registered here. A new concrete model
// that is to be found by its tag needs a line of its own.
ENGINE_SERIAL_REGISTER(Login);
ENGINE_SERIAL_REGISTER(LoginData);
ENGINE_SERIAL_REGISTER(Config);
ENGINE_SERIAL_REGISTER(Reply);
ENGINE_SERIAL_REGISTER(StatusReply);
ENGINE_SERIAL_REGISTER(Packet);

}  // namespace porrel::testing
