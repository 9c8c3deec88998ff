/*
 * Checks how JsonUtil turns models into JSON and back: the class tag, dates wrapped in a "$date"
 * object, enumerations by name, and the compressed wire string. Writing puts the tag first in the
 * top object; reading uses it to pick a class within the family of the requested one and otherwise
 * keeps the declared class. Reading from a file goes without these conversions. The local time
 * zone and the limit on JSON values are shared state, which the tests reset after changing them.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/base/base64.h"
#include "engine/core/log.h"
#include "engine/serial/json_text.h"
#include "foundation/codec/codec_util.h"
#include "foundation/codec/json_util.h"
#include "tests/support/wire_models.h"

namespace {
using namespace porrel::testing;
using engine::DateTimeKind;
using engine::TimeSpan;
using engine::TimeZone;
using engine::serial::Json;
using engine::serial::ReadError;
using Tovrin::JsonUtil;

class JsonUtilTest : public ::testing::Test {
 protected:
  // A fixed offset makes the expected date texts independent of the machine's own zone.
  void Zone(int hours) { TimeZone::SetLocal(TimeZone::Fixed(TimeSpan(0, hours, 0, 0))); }
  // Runs after a failed test too, so a zone set by one test does not reach the next.
  void TearDown() override { TimeZone::SetLocal(nullptr); }
  static Json Tree(const std::string& text) { return Json::parse(text); }
};

TEST_F(JsonUtilTest, TypeTagComesFirstWhateverTheFieldHolds) {
  Login login;
  // The tag written is the class's registered name; neither this text nor an empty field may
  // change it.
  login._class = "something else";
  login.platform = "guest";
  Json tree = Tree(JsonUtil::ToJson(login));
  ASSERT_TRUE(tree.is_object());
  EXPECT_EQ(tree.begin().key(), "_class");
  EXPECT_EQ(tree["_class"], "test.model.Login");
  EXPECT_EQ(tree.size(), 8u);  // the tag once, then the other fields
  // An absent value is written as null and not left out, which the member count above relies on.
  EXPECT_EQ(tree["token"], nullptr);
  login._class.reset();
  EXPECT_EQ(Tree(JsonUtil::ToJson(login))["_class"], "test.model.Login");

  Config config;
  // This class keeps its tag in "_id" and not in "_class", and an empty field is filled in the
  // same way.
  config._id.reset();
  Json c = Tree(JsonUtil::ToJson(config));
  EXPECT_EQ(c.begin().key(), "_id");
  EXPECT_EQ(c["_id"], "test.model.Config");
  // Packets carry no tag.
  EXPECT_EQ(Tree(JsonUtil::ToJson(Packet())).begin().key(), "requestID");
  EXPECT_EQ(JsonUtil::ToJson(std::shared_ptr<Login>()), "null");
}

TEST_F(JsonUtilTest, NestedModelsArePlainObjects) {
  Reply reply;
  auto config = std::make_shared<Config>();
  // At the top level this text would be replaced by the class name. In a nested model it is
  // ordinary data and is written as it stands.
  config->_id = "hand-written";
  reply.config = config;
  auto data = std::make_shared<LoginData>();
  // Emptied to show that a nested tag field is written as null, where a top-level one would be
  // filled in.
  data->_class.reset();
  reply.request = data;
  Json tree = Tree(JsonUtil::ToJson(reply));
  EXPECT_EQ(tree["config"].begin().key(), "_id");
  EXPECT_EQ(tree["config"]["_id"], "hand-written");
  EXPECT_EQ(tree["request"]["_class"], nullptr);      // no tag inserted below the top
  EXPECT_TRUE(tree["request"].contains("language"));  // the object's own class
}

TEST_F(JsonUtilTest, ReadModelsAreBlank) {
  auto login = JsonUtil::FromJson<Login>(R"({"_class":"test.model.Login","platform":"fb"})");
  ASSERT_TRUE(login);
  EXPECT_EQ(login->platform, "fb");
  EXPECT_EQ(login->requestID, std::nullopt);  // the constructor's GUID is not there
  // Zero ticks show that a time missing from the JSON is left blank too.
  EXPECT_EQ(login->requestScheduledTime.ticks(), 0);
  auto reply = JsonUtil::FromJson<Reply>("{}");
  EXPECT_FALSE(reply->ok);
  EXPECT_EQ(reply->fruit, Fruit::Unknown);
  EXPECT_EQ(reply->_class, std::nullopt);
  // A value that is no model keeps its default constructor's values.
  auto info = JsonUtil::FromJson<ServerInfo>(R"({"port":8080,"extra":true})");
  EXPECT_EQ(info->host, "default-host");
  // The member "extra" has no field to go to and is ignored.
  EXPECT_EQ(info->port, 8080);
  // A nested model reads as its declared class; its tag property as plain text.
  auto withConfig = JsonUtil::FromJson<Reply>(R"({"config":{"_id":"anything","offset":3}})");
  EXPECT_EQ(withConfig->config->_id, "anything");
  EXPECT_EQ(withConfig->config->offset, 3);
}

TEST_F(JsonUtilTest, TheTagPicksTheClassWithinTheFamily) {
  // The tag is the last member here, so the class cannot be chosen until the whole object is
  // known.
  auto status = JsonUtil::FromJson<Reply>(
      R"({"status":"SUCCESS","maintenance":true,"_class":"test.model.StatusReply"})");
  auto* concrete = dynamic_cast<StatusReply*>(status.get());
  ASSERT_NE(concrete, nullptr);
  EXPECT_TRUE(concrete->maintenance);
  EXPECT_EQ(concrete->_class, "test.model.StatusReply");
  // Outside the family, or no class at all: the declared class.
  for (const char* tag : {"test.model.Login", "no.such.Class", "test.model.Model"}) {
    auto plain = JsonUtil::FromJson<Reply>(std::string(R"({"_class":")") + tag + "\"}");
    // Applied to the object and not to the pointer, typeid gives the class that was really
    // created.
    EXPECT_EQ(typeid(*plain), typeid(Reply)) << tag;
  }
  // A tag that is not a string is treated like an unknown one and does not fail the read.
  EXPECT_EQ(typeid(*JsonUtil::FromJson<Reply>(R"({"_class":5})")), typeid(Reply));
  // The abstract base: only a tag in its family can be read.
  auto request = JsonUtil::FromJson<Request>(R"({"platform":"apple","_class":"test.model.Login"})");
  EXPECT_EQ(dynamic_cast<Login&>(*request).platform, "apple");
  // The fallback to the declared class is not possible here because an abstract class cannot be
  // created, so a foreign or missing tag is an error.
  EXPECT_THROW(JsonUtil::FromJson<Request>(R"({"_class":"test.model.Reply"})"), ReadError);
  EXPECT_THROW(JsonUtil::FromJson<Request>("{}"), ReadError);
  // Null: an error for a tagged class, absent for an untagged one.
  EXPECT_THROW(JsonUtil::FromJson<Reply>("null"), ReadError);
  EXPECT_THROW(JsonUtil::FromJson<Reply>("[1]"), ReadError);
  EXPECT_EQ(JsonUtil::FromJson<Packet>("null"), nullptr);
  // A value of the wrong type and a text that breaks off both end in ReadError, so a caller has
  // one type to catch.
  EXPECT_THROW(JsonUtil::FromJson<Packet>("{\"requestID\": {}}"), ReadError);
  EXPECT_THROW(JsonUtil::FromJson<Packet>("{"), ReadError);
}

TEST_F(JsonUtilTest, DatesWriteTheClockDigitsWithTheirOffset) {
  struct Case {
    int zoneHours;
    DateTimeKind kind;
    const char* text;
  } cases[] = {
      {8, DateTimeKind::Local, "2024-03-05T12:00:00.250+0800"},
      {8, DateTimeKind::Unspecified, "2024-03-05T12:00:00.250+0800"},
      {8, DateTimeKind::Utc, "2024-03-05T12:00:00.250+0000"},
      {0, DateTimeKind::Local, "2024-03-05T12:00:00.250+0000"},
      {-5, DateTimeKind::Local, "2024-03-05T12:00:00.250-0500"},
  };
  for (const auto& c : cases) {
    // The zone is set before writing because the offset comes from it. The digits stay at 12:00 in
    // each case and only the suffix differs: an unspecified time counts as local, and a UTC time
    // gets +0000 even in zone 8.
    Zone(c.zoneHours);
    Reply reply;
    reply.serverTime = engine::DateTime(2024, 3, 5, 12, 0, 0, 250, c.kind);
    reply.endDate.reset();
    Json tree = Tree(JsonUtil::ToJson(reply));
    // Comparing with a whole object also shows that "$date" is its one member.
    EXPECT_EQ(tree["serverTime"], Json({{"$date", c.text}})) << c.text;
    // An absent date is a bare null, without the "$date" object around it.
    EXPECT_EQ(tree["endDate"], nullptr);
  }
}

TEST_F(JsonUtilTest, DatesReadBackAsTheSameInstant) {
  Zone(8);
  Reply reply;
  // Written as 12:00 with +0800 and read in the same zone, so both the digits and the kind come
  // back.
  reply.serverTime = engine::DateTime(2024, 3, 5, 12, 0, 0, 250, DateTimeKind::Local);
  reply.endDate = engine::DateTime(2024, 3, 5, 4, 0, 0, 0, DateTimeKind::Utc);
  auto back = JsonUtil::FromJson<Reply>(JsonUtil::ToJson(reply));
  EXPECT_EQ(back->serverTime, reply.serverTime);
  EXPECT_EQ(back->serverTime.kind(), DateTimeKind::Local);
  ASSERT_TRUE(back->endDate);
  EXPECT_EQ(back->endDate->ToUniversalTime(), *reply.endDate);  // UTC now reads as its instant

  struct Case {
    const char* json;
    // True where the object has a "$date" string that can be parsed. Other members do not matter,
    // even a nested object with a "$date" of its own; a bare string is not accepted.
    bool date;
  } cases[] = {
      {R"({"$date":null})", false},
      {R"({"other":"2024-01-01T00:00:00Z"})", false},
      {R"("2024-01-01T00:00:00Z")", false},
      {R"({"$date":"garbage"})", false},
      {R"({"$date":"2024-01-01T00:00:00Z","x":1})", true},
      {R"({"x":{"$date":1},"$date":"2024-01-01T00:00:00"})", true},
  };
  for (const auto& c : cases) {
    // The same value goes to an optional and to a plain field. A failed read leaves the first
    // empty and the second at zero ticks, and neither throws.
    std::string text = std::string(R"({"endDate":)") + c.json + R"(,"serverTime":)" + c.json + "}";
    auto r = JsonUtil::FromJson<Reply>(text);
    EXPECT_EQ(r->endDate.has_value(), c.date) << c.json;
    EXPECT_EQ(r->serverTime.ticks() != 0, c.date) << c.json;
  }
  EXPECT_EQ(
      JsonUtil::FromJson<Reply>(R"({"endDate":{"$date":"2024-01-01T08:00:00Z"}})")->endDate->kind(),
      DateTimeKind::Utc);
}

TEST_F(JsonUtilTest, EnumsByName) {
  Reply reply;
  reply.fruit = Fruit::Apple;
  reply.maybeFruit.reset();
  // No name belongs to 9, so the number itself is written and the value is not lost.
  reply.colour = static_cast<Colour>(9);
  // The value 3 combines two flags, which are written as names with a comma between them.
  reply.perms = static_cast<Perm>(3);
  Json tree = Tree(JsonUtil::ToJson(reply));
  EXPECT_EQ(tree["fruit"], "Apple");
  EXPECT_EQ(tree["maybeFruit"], nullptr);
  EXPECT_EQ(tree["colour"], 9);
  EXPECT_EQ(tree["perms"], "Read, Write");

  struct Case {
    const char* json;
    Fruit fruit;
    // The two fields differ on failure: the plain one becomes Unknown and the optional one is
    // empty. Names match in either case, and numbers are accepted, also as text: 1 is Apple and 2
    // is Pear.
    std::optional<Fruit> maybe;
  } cases[] = {
      {R"({"fruit":"Pear","maybeFruit":"pear"})", Fruit::Pear, Fruit::Pear},
      {R"({"fruit":"Banana","maybeFruit":"Banana"})", Fruit::Unknown, std::nullopt},
      {R"({"fruit":2,"maybeFruit":1})", Fruit::Pear, Fruit::Apple},
      {R"({"fruit":"1","maybeFruit":null})", Fruit::Apple, std::nullopt},
      {R"({"fruit":true,"maybeFruit":[1]})", Fruit::Unknown, std::nullopt},
      {R"({"fruit":null})", Fruit::Unknown, std::nullopt},
  };
  for (const auto& c : cases) {
    auto r = JsonUtil::FromJson<Reply>(c.json);
    EXPECT_EQ(r->fruit, c.fruit) << c.json;
    EXPECT_EQ(r->maybeFruit, c.maybe) << c.json;
  }
  // An enumeration without "Unknown" passes the failure on.
  EXPECT_THROW(JsonUtil::FromJson<Reply>(R"({"colour":"Blue"})"), ReadError);
  EXPECT_EQ(JsonUtil::FromJson<Reply>(R"({"colour":"red"})")->colour, Colour::Red);
  // Order does not matter when flags are read. Since "Read, Write" is 3 and "Exec, Read" is 5,
  // Read is the shared bit 1, which leaves 4 for Exec.
  EXPECT_EQ(JsonUtil::FromJson<Reply>(R"({"perms":"Exec, Read"})")->perms, static_cast<Perm>(5));
}

TEST_F(JsonUtilTest, WireStringFormRoundTrips) {
  Login login;
  login.platform = "guest";
  // Holds a character of three bytes, a quote and a backslash, so both the UTF-8 and the JSON
  // escapes must survive the trip.
  login.token = "tok\xE4\xB8\xAD\"\\";
  std::string wire = *JsonUtil::CompressJsonAsString(login);
  ASSERT_GE(wire.size(), 2u);
  EXPECT_EQ(wire.front(), '"');
  EXPECT_EQ(wire.back(), '"');
  // Inside the quotes is plain Base64, and the first two bytes it decodes to are the zlib header.
  auto bytes = engine::Base64Decode(wire.substr(1, wire.size() - 2));
  ASSERT_TRUE(bytes);
  EXPECT_EQ((*bytes)[0], 0x78);
  EXPECT_EQ((*bytes)[1], 0x9C);
  // Read as the abstract base, so the tag has to survive compression for the right class to be
  // made. The cast to a reference throws if it is another one.
  auto back = JsonUtil::DecompressJson<Request>(std::string_view(wire));
  auto& read = dynamic_cast<Login&>(*back);
  EXPECT_EQ(read.token, login.token);
  // The id is the one that was sent and not a new one from the constructor.
  EXPECT_EQ(read.requestID, login.requestID);
  EXPECT_EQ(JsonUtil::DecompressJson<Login>(*JsonUtil::CompressJson(login))->platform, "guest");
  EXPECT_EQ(JsonUtil::DecompressJson<Login>(std::string_view("null")), nullptr);
  EXPECT_THROW(JsonUtil::DecompressJson<Login>(std::string_view(wire.substr(1, wire.size() - 2))),
               ReadError);
  {
    engine::LogCapture log;
    // Valid Base64 for three zero bytes, but no zlib stream. This failure is logged and gives
    // null, where a malformed text form throws.
    EXPECT_EQ(JsonUtil::DecompressJson<Login>(std::string_view("\"AAAA\"")), nullptr);
    EXPECT_TRUE(log.Contains("Error decompressing bytes : "));
  }
  // The clone is a separate object with the same values, so its address differs while the token is
  // equal.
  auto copy = JsonUtil::CloneObject(login);
  EXPECT_NE(copy.get(), &login);
  EXPECT_EQ(copy->token, login.token);
}

// Memory is bounded by what the bytes become: a reply that inflates to millions of empty
// objects, and a large body that is not the string of bytes the wire form is, are refused
// (the second before any tree is built).
TEST_F(JsonUtilTest, RepliesThatWouldCostMemoryBeyondTheirBytesAreRefused) {
  std::string manyObjects = "[";
  for (size_t i = 0; i < engine::serial::maxJsonValues(); ++i) manyObjects += "{},";
  // One object more than the loop wrote, which puts the array just over the limit.
  manyObjects += "{}]";
  const std::string inflated = JsonUtil::ToJson(*Tovrin::CodecUtil::Compress(manyObjects));
  std::string notAString = "[";
  // Valid JSON of 100001 numbers, so it is refused for its shape and not for a syntax error.
  for (int i = 0; i < 100000; ++i) notAString += "1,";
  notAString += "1]";
  const struct {
    const char* name;
    std::string wire;
    const char* why;
  } cases[] = {
      {"millions of empty objects", inflated, "more values than the limit"},
      {"a body that is not a string", notAString, "must be a Base64 string or null"},
  };
  for (const auto& c : cases) {
    // The exception is caught by hand because the message matters: it shows which check refused
    // the body, not merely that one did.
    try {
      JsonUtil::DecompressJson<Login>(std::string_view(c.wire));
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const ReadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << c.name << ": " << e.what();
    }
  }
  // Containers count as values: the first text has an array, an object and a number, which makes
  // exactly 3 and is allowed. One more number makes 4 and is refused.
  engine::serial::SetMaxJsonValues(3);
  EXPECT_NO_THROW(engine::serial::ReadJson("[{}, 1]"));
  EXPECT_THROW(engine::serial::ReadJson("[{}, 1, 2]"), ReadError);
  // The limit is shared by all reads in the process, so it is set back to 1048576 for later tests.
  engine::serial::SetMaxJsonValues(size_t{1} << 20);
}

TEST_F(JsonUtilTest, FileReadsUseNoConverters) {
  std::filesystem::path file =
      std::filesystem::temp_directory_path() / "porrel_json_util_test.json";
  {
    // The inner block closes the stream, so the text is on disk before it is read.
    std::ofstream out(file);
    out << R"({"fruit":"Pear","serverTime":"2024-01-01T00:00:00","_class":"test.model.StatusReply"})";
  }
  auto reply = JsonUtil::FromJsonFile<Reply>(file);
  EXPECT_EQ(typeid(*reply), typeid(Reply));  // no model converter, so no tag lookup
  EXPECT_EQ(reply->fruit, Fruit::Pear);
  // A bare date string is read here, while FromJson accepts a date only inside a "$date" object.
  EXPECT_EQ(reply->serverTime, engine::DateTime(2024, 1, 1));
  std::filesystem::remove(file);
  // The file has just been removed, so this shows that a missing file throws and does not give
  // null.
  EXPECT_THROW(JsonUtil::FromJsonFile<Reply>(file), std::runtime_error);
}

}  // namespace
