/*
 * Checks the JSON tree itself: how nodes are written as text, converted between kinds, and changed
 * through their containers. Containers are built as shared pointers and wrapped in a JSONNode when
 * they are to be written or passed as a node, while scalars convert straight from their own types.
 * Lookups that miss mostly give an empty node, but some removals throw, and objects and arrays
 * differ in which ones do. Enumeration fails if the container changes underneath it.
 */
#include <gtest/gtest.h>

#include "foundation/json/json.h"
#include "foundation/json/json_extension.h"

namespace {
using namespace TovrinJSON;

std::shared_ptr<JSONClass> Obj() { return std::make_shared<JSONClass>(); }
std::shared_ptr<JSONArray> Arr() { return std::make_shared<JSONArray>(); }

TEST(JSONNode, WriterForms) {
  auto root = Obj();
  root->Add("a", JSONNumber(1));
  auto b = Arr();
  b->Add(JSONBoolean(true));
  root->Add("b", b);
  JSONNode node(root);
  EXPECT_EQ(node.ToString(), "{\n    \"a\": 1,\n    \"b\": [\n        true\n    ]\n}");
  EXPECT_EQ(node.Serialize(), R"({"a":1,"b":[true]})");
  EXPECT_EQ(JSONNode(Obj()).ToString(), "{}");
  EXPECT_EQ(JSONNode(Arr()).Serialize(), "[]");
  // Null writes nothing at the top and "null" inside; an absent child writes null.
  EXPECT_EQ(JSONNode(JSONNull()).Serialize(), "");
  EXPECT_EQ(JSONNode(JSONNull()).ToString(), "");
  auto holes = Arr();
  // JSONNull is a real value and JSONNode() is no node at all. Inside a container the text no
  // longer tells them apart.
  holes->Add(JSONNull());
  holes->Add(JSONNode());
  EXPECT_EQ(JSONNode(holes).Serialize(), "[null,null]");
}

TEST(JSONNode, DepthLimitOfToString) {
  auto root = Obj();
  auto level = root;
  // Six rounds make a chain in which the object at depth i holds n = i + 1 and the next object as
  // c. The deepest n is therefore 6, at depth 5, and that is the one the writer drops.
  for (int i = 0; i < 6; ++i) {
    level->Add("n", JSONNumber(i + 1));
    auto child = Obj();
    level->Add("c", child);
    level = child;
  }
  std::string text = JSONNode(root).ToString();
  EXPECT_NE(text.find("\"c\": JSONClass"), std::string::npos) << text;
  // The scalar at depth 5 is dropped, its key and colon kept.
  EXPECT_NE(text.find("\"n\": ,"), std::string::npos) << text;
  EXPECT_EQ(text.find("\"n\": 6"), std::string::npos);
  auto wrapped = Arr();
  wrapped->Add(root);
  std::string sb;
  // With zero for both numeric arguments even the outermost array is over the limit, and its type
  // name stands in for its contents.
  EXPECT_EQ(JSONNode(wrapped).Serialize(sb, 0, 0, true), "JSONArray");
}

TEST(JSONNode, NumbersTextAndConversions) {
  JSONNode parsed = JSON::Parse("3");
  const JSONNumber* n = parsed.As<JSONNumber>();
  ASSERT_NE(n, nullptr);
  // A parsed number is kept in aFloat and leaves aInt at 0, even for whole numbers. Code should
  // read through AsInt or AsFloat rather than the fields.
  EXPECT_EQ(n->aInt, 0);
  EXPECT_EQ(n->aFloat, 3.0f);
  EXPECT_EQ(parsed.Value(), "3");
  EXPECT_EQ(parsed.AsInt(), 3);
  EXPECT_EQ(JSONNode(JSONNumber(0)).Serialize(), "0");
  EXPECT_EQ(JSONNode(JSONNumber(0.0f)).Serialize(), "0");
  EXPECT_EQ(JSONNode(JSONNumber(-7)).Value(), "-7");
  // Floats are written with seven significant digits, so 16777216 becomes 1.677722E+07 and the
  // text does not give the exact value back.
  EXPECT_EQ(JSONNode(JSONNumber(16777216.0f)).Value(), "1.677722E+07");
  // Conversion cuts towards zero; rounding down would give -3.
  EXPECT_EQ(JSONNode(JSONNumber(-2.75f)).AsInt(), -2);
  // Beyond the 32-bit range the truncation saturates instead of being undefined.
  EXPECT_EQ(JSONNode(JSONNumber(1e20f)).AsInt(), INT32_MAX);
  EXPECT_EQ(JSONNode(JSONNumber(-1e20f)).AsInt(), INT32_MIN);
  EXPECT_EQ(JSONNode(JSONNumber(5)).AsFloat(), 5.0f);
  EXPECT_TRUE(JSONNode(JSONNumber(0.5f)).AsBool());
  EXPECT_FALSE(JSONNode(JSONNumber(0)).AsBool());
}

TEST(JSONNode, StringConversions) {
  // AsBool is false only for the empty text and for "false" in any case here, so "0" and plain
  // spaces are true. AsInt allows spaces around the digits but gives 0 for separators, exponents,
  // trailing letters and values past 2147483647. AsFloat is looser: "1,234.5" reads as 1234.5 and
  // "1e3" as 1000.
  struct Case {
    const char* text;
    bool asBool;
    int32_t asInt;
    float asFloat;
  } cases[] = {
      {"0", true, 0, 0},
      {"false", false, 0, 0},
      {"", false, 0, 0},
      {" TRUE ", true, 0, 0},
      {"fAlSe", false, 0, 0},
      {"12ab", true, 0, 0},
      {" -12 ", true, -12, -12},
      {"1,234.5", true, 0, 1234.5f},
      {"2147483648", true, 0, 2147483648.0f},
      {"1e3", true, 0, 1000},
      {"   ", true, 0, 0},
  };
  for (const auto& c : cases) {
    JSONNode s(JSONString(c.text));
    EXPECT_EQ(s.AsBool(), c.asBool) << c.text;
    EXPECT_EQ(s.AsInt(), c.asInt) << c.text;
    EXPECT_EQ(s.AsFloat(), c.asFloat) << c.text;
  }
  EXPECT_EQ(JSONNode(JSONBoolean(true)).Value(), "true");
  EXPECT_EQ(JSONNode(JSONNull()).Value(), "null");
  EXPECT_EQ(JSONNode(JSONBoolean(true)).AsInt(), 1);
}

TEST(JSONNode, ObjectOrderRemovalAndErrors) {
  auto o = Obj();
  o->Add("a", JSONNumber(1));
  o->Add("b", JSONNumber(2));
  o->Add("c", JSONNumber(3));
  o->Set("a", JSONNumber(9));  // in place
  EXPECT_EQ(o->GetKeys(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(o->Remove("b").AsInt(), 2);
  o->Add("d", JSONNumber(4));  // takes the removed place
  EXPECT_EQ(o->GetKeys(), (std::vector<std::string>{"a", "d", "c"}));
  EXPECT_EQ((*o)[1].AsInt(), 4);
  EXPECT_TRUE((*o)[3].IsNone());
  EXPECT_TRUE((*o)[-1].IsNone());
  EXPECT_TRUE((*o)["zz"].IsNone());
  o->Set(7, JSONNumber(0));  // ignored
  EXPECT_EQ(o->Count(), 3);
  // Removing an unknown key throws, while an index out of range, such as 9 below, gives back an
  // empty node.
  EXPECT_THROW(o->Remove("zz"), std::out_of_range);
  try {
    // The duplicate key surfaces as a runtime_error with the original invalid_argument nested
    // inside. The first value survives, since removing index 0 later still yields 9.
    o->Add("a", JSONNull());
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Exception while trying to add a to JSONClass. ");
    EXPECT_THROW(std::rethrow_if_nested(e), std::invalid_argument);
  }
  EXPECT_TRUE(o->Remove(9).IsNone());
  EXPECT_EQ(o->Remove(0).AsInt(), 9);
  EXPECT_EQ(o->GetKeys(), (std::vector<std::string>{"d", "c"}));
  // Without a key, under a GUID, in the place freed last.
  o->Add(JSONString("x"));
  // A GUID written with its hyphens is 36 characters long. It appears at the front because
  // removing "a" freed that place last.
  EXPECT_EQ(o->GetKeys()[0].size(), 36u);
}

TEST(JSONNode, LargeObjectsStayOrderedAndIndexed) {
  auto o = Obj();
  for (int i = 0; i < 200; ++i) o->Add("k" + std::to_string(i), JSONNumber(i));
  // Removes k0, k3 and so on up to k198. The lookups after it check that surviving keys still lead
  // to their own values and that removed ones are really gone.
  for (int i = 0; i < 200; i += 3) o->Remove("k" + std::to_string(i));
  for (int i = 1; i < 200; i += 3) EXPECT_EQ((*o)["k" + std::to_string(i)].AsInt(), i);
  for (int i = 0; i < 200; i += 3) EXPECT_TRUE((*o)["k" + std::to_string(i)].IsNone());
  o->Add("new", JSONNumber(-1));  // the place of k198, the last removed
  auto keys = o->GetKeys();
  auto at = std::find(keys.begin(), keys.end(), "new") - keys.begin();
  // Neither 197 nor 199 is a multiple of 3, so both neighbours survived the removals and the
  // indexes on either side are valid.
  EXPECT_EQ(keys[at - 1], "k197");
  EXPECT_EQ(keys[at + 1], "k199");
}

TEST(JSONNode, ArrayRemovalRules) {
  auto a = Arr();
  a->Add(JSONString("x"));
  a->Add("ignored key", JSONString("y"));
  // An array has no keys, so a text argument removes nothing and the answer is a Null node, not
  // the empty one an object gives.
  JSONNode removed = a->Remove("x");
  EXPECT_EQ(removed.kind(), JSONNodeKind::Null);
  EXPECT_EQ(a->Count(), 2);
  // Arrays throw for an index past the end, where objects return an empty node.
  EXPECT_THROW(a->Remove(2), std::out_of_range);
  EXPECT_EQ(a->Remove(JSONNode(JSONString("y"))).Value(), "y");  // equal text removes it
  EXPECT_EQ(a->Count(), 1);
  EXPECT_EQ(a->Remove(JSONNode(JSONString("nope"))).Value(), "nope");  // given back anyway
  EXPECT_EQ(a->Count(), 1);
  // An object removes by identity: an equal scalar copy removes nothing.
  auto o = Obj();
  o->Add("s", JSONString("y"));
  auto inner = Arr();
  o->Add("i", inner);
  EXPECT_TRUE(o->Remove(JSONNode(JSONString("y"))).IsNone());
  EXPECT_TRUE(o->Remove(JSONNode(Arr())).IsNone());
  EXPECT_EQ(o->Remove(JSONNode(inner)).AsArray(), inner);
  EXPECT_EQ(o->Count(), 1);
  // Scalars ignore container operations.
  JSONNode s(JSONString("v"));
  // Add on a scalar is silently ignored: no exception, and the count stays 0.
  s.Add("k", JSONNumber(1));
  EXPECT_EQ(s.Count(), 0);
  EXPECT_TRUE(s["k"].IsNone());
  EXPECT_TRUE(s.Remove(0).IsNone());
  EXPECT_EQ(s.AsArray(), nullptr);
}

TEST(JSONNode, EnumerationRejectsChanges) {
  auto a = Arr();
  for (int i = 0; i < 3; ++i) a->Add(JSONNumber(i));
  int sum = 0;
  for (JSONNode& n : *a) sum += n.AsInt();
  EXPECT_EQ(sum, 3);
  auto addWhileEnumerating = [&] {
    for (JSONNode& n : *a) a->Add(n);
  };
  EXPECT_THROW(addWhileEnumerating(), EnumerationError);
  auto o = Obj();
  o->Add("a", JSONNumber(1));
  o->Add("b", JSONNumber(2));
  // The entry removed is the last one while the loop stands on the first. A plain iterator could
  // simply end one step early here, so the change has to be detected explicitly.
  auto removeWhileEnumerating = [&] {
    for (JSONNode& n : *o) {
      (void)n;
      o->Remove("b");
    }
  };
  EXPECT_THROW(removeWhileEnumerating(), EnumerationError);
}

TEST(JSONNode, EscapeAndTypedReads) {
  // The slash and the control character with code 1 pass through unescaped; the other special
  // characters here get a backslash form.
  EXPECT_EQ(Tokenizer::Escape("a\"b\\c\b\f\n\r\t/\x01"), "a\\\"b\\\\c\\b\\f\\n\\r\\t/\x01");
  JSONNode root = JSON::Parse(R"({"i": 5, "f": 2.5, "b": "yes", "s": 7, "o": {"x": 1}, "a": [4]})");
  EXPECT_EQ(JSONExtension::GetEntry<int32_t>(root, "i", -1), 5);
  EXPECT_EQ(JSONExtension::GetEntry<float>(root, "f", -1), 2.5f);
  // The text "yes" reads as true because it is neither empty nor "false".
  EXPECT_TRUE(JSONExtension::GetEntry<bool>(root, "b", false));
  EXPECT_EQ(JSONExtension::GetEntry<std::string>(root, "s", ""), "7");
  EXPECT_EQ(JSONExtension::GetEntry<int32_t>(root, "missing", -1), -1);
  // The entry exists, but double is not a type this read supports, so the default comes back as if
  // the key were missing.
  EXPECT_EQ(JSONExtension::GetEntry<double>(root, "i", -1.0), -1.0);
  EXPECT_EQ(JSONExtension::GetEntry<int32_t>(JSONNode(), "i", -1), -1);
  EXPECT_EQ(JSONExtension::GetIndex<int32_t>(root["a"], 0, -1), 4);
  EXPECT_EQ(JSONExtension::GetJson<JSONClass>(root, "o", nullptr)->Count(), 1);
  EXPECT_EQ(JSONExtension::GetJson<JSONClass>(root, "none", nullptr), nullptr);
  // A missing key gives the default, but a value of the wrong container kind throws, so the
  // default does not cover both.
  EXPECT_THROW(JSONExtension::GetJson<JSONArray>(root, "o", nullptr), std::bad_cast);
}

}  // namespace
