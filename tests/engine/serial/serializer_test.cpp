/*
 * Checks that described classes turn into JSON text and back, and that the JSON reader and writer
 * beneath them follow strict rules. The sample classes list their members in static Describe
 * functions and the enums take their names from EnumNames specializations; the Serializer tests
 * then write or read a Zoo or an Almanac and compare texts, values or errors. The JsonText tests
 * call the text functions directly, with no described class between. Each test builds its own
 * objects.
 */
#include <gtest/gtest.h>

#include "engine/serial/json_text.h"
#include "engine/serial/serializer.h"

namespace {
using namespace engine::serial;

enum class Mode { Off = 0, On = 1 };
enum class Bits { None = 0, A = 1, B = 2, C = 4 };

}  // namespace

// Specializations must stand before the first use that would instantiate the general template, so
// both come ahead of Zoo, whose fields use these enums.
template <>
struct engine::EnumNames<Mode> {
  static std::span<const EnumEntry> Get() {
    // Static because the span only points at the entries; a local array would be gone when Get
    // returns.
    static const EnumEntry e[] = {{0, "Off"}, {1, "On"}};
    return e;
  }
};
template <>
struct engine::EnumNames<Bits> {
  static std::span<const EnumEntry> Get() {
    static const EnumEntry e[] = {{0, "None"}, {1, "A"}, {2, "B"}, {4, "C"}};
    return e;
  }
};
// Marks Bits as a set of flags, so a value may be several names joined by commas: "A, C" is 1 | 4
// = 5. Mode has no such mark.
template <>
struct engine::serial::IsFlags<Bits> : std::true_type {};

namespace {

struct Animal {
  std::string name;
  int32_t legs = 4;  // a read does not see this: Animal is built blank
  Animal() = default;
  explicit Animal(Blank) : legs(0) {}
  virtual ~Animal() = default;
  static void Describe(TypeBuilder<Animal>& d) {
    d.Name("test.Animal").Field("name", &Animal::name).Field("legs", &Animal::legs);
  }
};

struct Bird : Animal {
  bool flies = true;
  Bird() = default;
  // The tag must be handed on to Animal: without it the default base constructor would run and
  // leave legs at 4.
  explicit Bird(Blank b) : Animal(b), flies(false) {}
  static void Describe(TypeBuilder<Bird>& d) {
    d.Name("test.Bird").Base<Animal>().Field("flies", &Bird::flies);
  }
};

struct Zoo {
  std::string city = "nowhere";  // a plain class keeps its default constructor's values
  std::vector<std::shared_ptr<Animal>> animals;
  std::map<std::string, int64_t> counts;
  std::optional<std::string> motto;
  std::vector<uint8_t> logo;
  Mode mode = Mode::On;
  // Unlike `mode`, this one accepts null, which reads as an empty optional.
  std::optional<Mode> spare;
  Bits bits = Bits::None;
  uint16_t gates = 0;
  float area = 0;
  engine::DateTime opened;
  static void Describe(TypeBuilder<Zoo>& d) {
    d.Name("test.Zoo")
        .Field("city", &Zoo::city)
        .Field("animals", &Zoo::animals)
        .Field("counts", &Zoo::counts)
        .Field("motto", &Zoo::motto)
        .Field("logo", &Zoo::logo)
        .Field("mode", &Zoo::mode)
        .Field("spare", &Zoo::spare)
        .Field("bits", &Zoo::bits)
        .Field("gates", &Zoo::gates)
        .Field("area", &Zoo::area)
        .Field("opened", &Zoo::opened);
  }
};

// Makes Bird findable by its described name, "test.Bird", which RegistryAnswersFamilies relies on.
ENGINE_SERIAL_REGISTER(Bird);

TEST(Serializer, WritesFieldsInDeclarationOrderWithTheObjectsOwnClass) {
  Zoo zoo;
  auto bird = std::make_shared<Bird>();
  bird->name = "kea";
  bird->legs = 2;
  // The pointer type is Animal, yet the text must hold `flies`: the writer goes by the object's
  // runtime class. A null pointer keeps its place in the array as null.
  zoo.animals = {bird, nullptr};
  // The std::map sorts its keys, so "a" comes out first although "b" is given first.
  zoo.counts = {{"b", 2}, {"a", -1}};
  zoo.logo = {0xFB, 0xFF};
  // A float is written with the digits it needs as a float: 0.1, not the longer decimal that
  // widening it to double would show.
  zoo.area = 0.1f;
  zoo.opened = engine::DateTime(2020, 5, 6, 7, 8, 9);
  EXPECT_EQ(Serializer().ToText(zoo),
            R"({"city":"nowhere","animals":[{"name":"kea","legs":2,"flies":true},null],)"
            R"("counts":{"a":-1,"b":2},"motto":null,"logo":"+/8=","mode":1,"spare":null,)"
            R"("bits":0,"gates":0,"area":0.1,"opened":"2020-05-06T07:08:09.0000000"})");
}

// Zoo has no Blank constructor, so the absent "city" keeps "nowhere"; Animal has one, so the
// absent "legs" becomes 0 instead of 4. The text also holds an unknown member with nested content,
// which must be skipped without an error, and enum names, which are accepted here without a
// converter and in any letter case ("on").
TEST(Serializer, ReadsBlankDescribedClassesAndKeepsPlainDefaults) {
  auto zoo = Serializer().FromText<Zoo>(
      R"({"animals":[{"name":"emu"},null],"unknown":{"deep":[1,2]},"mode":"on","spare":"Off",)"
      R"("bits":"A, C","logo":"+/8=","gates":65535,"area":2.5,"opened":"2020-05-06T07:08:09Z"})");
  ASSERT_TRUE(zoo);
  EXPECT_EQ(zoo->city, "nowhere");
  ASSERT_EQ(zoo->animals.size(), 2u);
  EXPECT_EQ(zoo->animals[0]->name, "emu");
  EXPECT_EQ(zoo->animals[0]->legs, 0);
  EXPECT_EQ(zoo->animals[1], nullptr);
  EXPECT_EQ(zoo->mode, Mode::On);
  EXPECT_EQ(zoo->spare, Mode::Off);
  EXPECT_EQ(zoo->bits, static_cast<Bits>(5));
  EXPECT_EQ(zoo->logo, (std::vector<uint8_t>{0xFB, 0xFF}));
  EXPECT_EQ(zoo->gates, 65535);
  // The trailing Z in the text sets the kind to Utc.
  EXPECT_EQ(zoo->opened.kind(), engine::DateTimeKind::Utc);
  EXPECT_EQ(Serializer().FromText<Zoo>("null"), nullptr);
}

TEST(Serializer, RegistryAnswersFamilies) {
  const TypeInfo* bird = Registry::Find("test.Bird");
  ASSERT_NE(bird, nullptr);
  EXPECT_TRUE(bird->IsOrDerivesFrom(TypeOf<Animal>()));
  // A class counts as a member of its own family.
  EXPECT_TRUE(bird->IsOrDerivesFrom(*bird));
  EXPECT_FALSE(TypeOf<Animal>().IsOrDerivesFrom(*bird));
  EXPECT_FALSE(TypeOf<Zoo>().IsOrDerivesFrom(TypeOf<Animal>()));
  EXPECT_EQ(Registry::Find("test.Nothing"), nullptr);
  // Two fields come from Animal and one from Bird, so `flies` has index 2.
  ASSERT_EQ(bird->fields.size(), 3u);
  EXPECT_EQ(bird->fields[0].name, "name");  // base first
  EXPECT_EQ(bird->fields[2].name, "flies");
}

// Each text breaks one rule, such as a number outside uint16_t (65536, -1), a fraction for an
// integer, the wrong JSON kind, or an unknown enum name, even when it follows a known one ("A,
// Q"). Text cut short and a root that is not an object must give the same error type.
TEST(Serializer, ValuesThatDoNotConvertAreReadErrors) {
  const char* bad[] = {
      R"({"gates":65536})",        R"({"gates":-1})",        R"({"gates":1.5})", R"({"city":[]})",
      R"({"animals":{}})",         R"({"mode":"Sideways"})", R"({"mode":null})", R"({"logo":"%%"})",
      R"({"opened":"yesterday"})", R"({"counts":[1]})",      R"({"city":)",      R"([1])",
      R"({"bits":"A, Q"})",
  };
  for (const char* text : bad) EXPECT_THROW(Serializer().FromText<Zoo>(text), ReadError) << text;
}

TEST(Serializer, AReadErrorNamesThePlaceOfTheValueThatFailed) {
  try {
    // The first animal is good, so the index in the place must be 1: it counts array elements, not
    // failures.
    Serializer().FromText<Zoo>(R"({"animals":[{"name":"a"},{"legs":"four"}]})");
    ADD_FAILURE() << "accepted";
  } catch (const ReadError& e) {
    // The place follows the JSON, with array indexes, while what() follows the classes and has no
    // index.
    EXPECT_EQ(e.where(), ".animals[1].legs");
    EXPECT_EQ(e.reason(), "Cannot convert string to int32");
    EXPECT_EQ(std::string(e.what()), "test.Zoo.animals: test.Animal.legs: " + e.reason())
        << "the message names the classes and fields as before";
  }
}

TEST(Serializer, StringEnumConverterWritesNames) {
  Serializer named({std::make_shared<StringEnumConverter>()});
  Zoo zoo;
  // 3 is A | B, so it is written as both names.
  zoo.bits = static_cast<Bits>(3);
  // No Mode has the value 7, so the number itself is written.
  zoo.spare = static_cast<Mode>(7);
  std::string text = named.ToText(zoo);
  EXPECT_NE(text.find(R"("mode":"On")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("bits":"A, B")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("spare":7)"), std::string::npos) << text;
  // 9 is 8 | 1, and 8 has no name. The whole value falls back to a number rather than losing the
  // unnamed bit.
  zoo.bits = static_cast<Bits>(9);
  EXPECT_NE(named.ToText(zoo).find(R"("bits":9)"), std::string::npos);
  auto back = named.FromText<Zoo>(R"({"spare":null,"mode":"OFF"})");
  EXPECT_EQ(back->spare, std::nullopt);
  EXPECT_EQ(back->mode, Mode::Off);
}

// A map class whose constructor holds an entry: reads start from it.
struct Calendar : std::map<int32_t, std::optional<std::string>> {
  Calendar() { emplace(1, std::nullopt); }
};

struct Almanac {
  std::map<int32_t, int32_t> days;
  std::map<std::string, Calendar> calendars;
  engine::serial::Json extra;
  static void Describe(TypeBuilder<Almanac>& d) {
    d.Name("test.Almanac")
        .Field("days", &Almanac::days)
        .Field("calendars", &Almanac::calendars)
        .Field("extra", &Almanac::extra);
  }
};

TEST(Serializer, IntegerKeyedMapsAndAnyJsonValue) {
  Almanac a;
  // Text order would put "10" before "9"; the expected order -2, 9, 10 is that of the integers.
  a.days = {{10, 1}, {-2, 2}, {9, 3}};
  // Indexing creates the Calendar, whose constructor has already added key 1; that is why the
  // expected text has "1":null beside "3".
  a.calendars["c"][3] = "three";
  a.extra = Json::parse(R"({"z":[1,{"y":null}],"a":true})");
  EXPECT_EQ(Serializer().ToText(a),
            R"({"days":{"-2":2,"9":3,"10":1},"calendars":{"c":{"1":null,"3":"three"}},)"
            R"("extra":{"z":[1,{"y":null}],"a":true}})")
      << "keys in numeric order as decimal texts; the JSON value as it stands";

  // The keys are the two ends of the int32_t range, which must still be accepted.
  auto back = Serializer().FromText<Almanac>(
      R"({"days":{"2147483647":1,"-2147483648":2},"calendars":{"c":{"4":"four"}},"extra":"x"})");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->days, (std::map<int32_t, int32_t>{{INT32_MIN, 2}, {INT32_MAX, 1}}));
  const Calendar& c = back->calendars.at("c");
  EXPECT_EQ(c.size(), 2u) << "the constructor's entry stays";
  EXPECT_EQ(c.at(1), std::nullopt);
  EXPECT_EQ(c.at(4), "four");
  EXPECT_EQ(back->extra, "x");
  // For a Json member null is a value like any other and is stored, not refused.
  EXPECT_TRUE(Serializer().FromText<Almanac>(R"({"extra":null})")->extra.is_null());

  // A key must be a plain decimal integer in range: no spaces, plus sign, fraction, exponent or
  // hex, and no digits outside ASCII. 2147483648 and -2147483649 are each one step past the range.
  for (const char* key :
       {"", "x", "1.5", " 1", "1 ", "+1", "0x1", "2147483648", "-2147483649", "1e3", "١"}) {
    std::string text = std::string(R"({"days":{")") + key + R"(":1}})";
    EXPECT_THROW(Serializer().FromText<Almanac>(text), ReadError) << key;
  }
}

}  // namespace

namespace {

TEST(JsonText, ReadsStrictJson) {
  Json j = ReadJson(
      " {\"s\":\"a\\\"\\\\\\/"
      "\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00\xE4\xB8\xAD\",\"i\":-9223372036854775808,"
      "\"u\":18446744073709551615,\"big\":18446744073709551616,\"d\":-1.5e-3,\"z\":-0,"
      "\"t\":true,\"f\":false,\"n\":null,\"a\":[],\"o\":{}} ");
  EXPECT_EQ(j["s"], "a\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80\xE4\xB8\xAD");
  EXPECT_TRUE(j["i"].is_number_integer());
  EXPECT_EQ(j["i"].get<int64_t>(), INT64_MIN);
  EXPECT_EQ(j["u"].get<uint64_t>(), UINT64_MAX);
  // 18446744073709551616 is one more than UINT64_MAX, so it fits no integer type and becomes a
  // double.
  EXPECT_TRUE(j["big"].is_number_float());
  EXPECT_EQ(j["d"].get<double>(), -1.5e-3);
  EXPECT_EQ(j["t"], true);
  EXPECT_TRUE(j["a"].is_array() && j["o"].is_object());
  // A repeated key keeps its first place and takes the last value.
  Json dup = ReadJson(R"({"a":1,"b":2,"a":3})");
  EXPECT_EQ(dup.dump(), R"({"a":3,"b":2})");
  // Forty members with twenty distinct keys: k3 comes with 3 and then with 23, so 23 must win and
  // the size must be 20. Repeats have to be found in larger objects as well as in the tiny one
  // above.
  std::string many = "{";
  for (int i = 0; i < 40; ++i)
    many += "\"k" + std::to_string(i % 20) + "\":" + std::to_string(i) + ",";
  // Replaces the last comma, which strict JSON would refuse.
  many.back() = '}';
  Json m = ReadJson(many);
  EXPECT_EQ(m.size(), 20u);
  EXPECT_EQ(m["k3"], 23);
  EXPECT_EQ(m.begin().key(), "k0");
}

TEST(JsonText, RejectsWhatIsNotJson) {
  // Besides broken syntax, the list has lone or wrongly paired surrogates, a raw newline in a
  // string, bytes that are not valid UTF-8 (\xC0\xAF is an overlong slash) and 1e400, which is too
  // large for a double.
  const char* bad[] = {
      "",         "{",         "[1,]",         "{\"a\":1,}",
      "01",       "1.",        ".5",           "-",
      "1e",       "+1",        "'a'",          "\"a",
      "\"\\x\"",  "\"\\u12\"", "\"\\ud800\"",  "\"\\udc00x\"",
      "\"a\nb\"", "\"\xFF\"",  "\"\xC0\xAF\"", "nul",
      "[1] 2",    "1e400",     "{1:2}",        "[\"\\ud800\\u0041\"]",
  };
  for (const char* text : bad) EXPECT_THROW(ReadJson(text), ReadError) << text;
  // Nesting of 512 is the deepest accepted and 513 is refused.
  std::string deep = std::string(512, '[') + std::string(512, ']');
  EXPECT_NO_THROW(ReadJson(deep));
  EXPECT_THROW(ReadJson(std::string(513, '[') + std::string(513, ']')), ReadError);
  // Very deep input must also end in a ReadError and not exhaust the stack.
  EXPECT_THROW(ReadJson(std::string(200000, '[')), ReadError);
}

TEST(JsonText, WritesCompactEscapedText) {
  Json j = Json::object();
  // Control characters are escaped, the slash and valid UTF-8 stay as they are, and the invalid
  // byte \xFF is replaced by U+FFFD, written as EF BF BD.
  j["s"] = std::string("q\"b\\c\x01\x1f\t\xE4\xB8\xAD/\xFF");
  j["n"] = Json::array({1, -2, 3.5, nullptr, true, 18446744073709551615ull});
  j["o"] = Json::object();
  EXPECT_EQ(WriteJson(j),
            "{\"s\":\"q\\\"b\\\\c\\u0001\\u001f\\t\xE4\xB8\xAD/\xEF\xBF\xBD\","
            "\"n\":[1,-2,3.5,null,true,18446744073709551615],\"o\":{}}");
  // Only "n" is compared, since the replaced byte keeps "s" from coming back equal.
  EXPECT_EQ(ReadJson(WriteJson(j))["n"], j["n"]);
  // The prefix ends before the first quote, control character or non-ASCII byte. In the second
  // text \x7F still counts as plain, so the eight letters, \x7F and z make 10.
  EXPECT_EQ(PlainPrefix("abcdefghijk\"lm"), 11u);
  EXPECT_EQ(PlainPrefix("abcdefgh\x7Fz\xC3"), 10u);
  EXPECT_EQ(PlainPrefix("0123456789\n"), 10u);
}

TEST(JsonText, BytesFromText) {
  // Space around the JSON string is allowed, and in the next case the escaped slash must be
  // decoded before the base64 is.
  EXPECT_EQ(*Serializer::BytesFromText(" \"+/8=\" "), (std::vector<uint8_t>{0xFB, 0xFF}));
  EXPECT_EQ(*Serializer::BytesFromText("\"+\\/8=\""), (std::vector<uint8_t>{0xFB, 0xFF}));
  EXPECT_EQ(Serializer::BytesFromText("null"), std::nullopt);
  // A space inside the base64 text is skipped.
  EXPECT_EQ(*Serializer::BytesFromText("\"Zm9v YmFy\""),
            (std::vector<uint8_t>{'f', 'o', 'o', 'b', 'a', 'r'}));
  // Refused are base64 without quotes, missing padding, text after the string, a raw newline
  // inside it, a number, and a stray quote.
  for (const char* bad : {"+/8=", "\"+/8\"", "\"+/8=\" x", "\"+/\n8=\"", "5", "\"\"\""})
    EXPECT_THROW(Serializer::BytesFromText(bad), ReadError) << bad;
  EXPECT_TRUE(Serializer::BytesFromText("\"\"")->empty());
}

}  // namespace
