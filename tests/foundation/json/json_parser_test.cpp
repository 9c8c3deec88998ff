/*
 * Pins down which texts the parser accepts, which messages and positions it reports, and how its
 * tokenizer is limited and reused. Text passes through a tokenizer that yields symbols with line
 * and column, and the parser builds nodes from those, with both stages raising their own errors.
 * The untyped Parse strips comments first, while the typed form takes the text as it stands.
 * Tokenizers are drawn from a shared pool and the depth limit is a shared setting, so tests that
 * touch either one must leave it as they found it.
 */
#include <gtest/gtest.h>

#include "foundation/json/json.h"
#include "foundation/json/object_pool.h"

namespace {
using namespace TovrinJSON;
using Pool = Utilities::ObjectPool<Tokenizer>;

// Returns the message as a string, so it ends at the first zero character in what(). Without strip
// the typed parse is used, and reported positions then refer to the text exactly as passed in.
std::string ErrorOf(std::string_view text, bool strip = false) {
  try {
    if (strip)
      JSON::Parse(text);
    else
      JSON::Parse<JSONNode>(text);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

TEST(JSONParser, LooseFormsThatParse) {
  auto o = JSON::Parse<JSONClass>(R"({"a": 1, "b": [1, 2,], })");
  ASSERT_TRUE(o);
  EXPECT_EQ(o->Count(), 2);
  EXPECT_EQ((*o)["b"].Count(), 2);
  // Text after the first value is never read.
  EXPECT_EQ(JSON::Parse<JSONArray>("[1] garbage ]]")->Count(), 1);
  // Exponents take no plus sign. The number ends at "1e", giving 1, and the rest goes unread at
  // the top level; inside an array the same "+" is an error.
  EXPECT_EQ(JSON::Parse<JSONNode>("1e+5").AsInt(), 1);
  // An unterminated string at the very end gives what was read.
  EXPECT_EQ(JSON::Parse<JSONNode>("\"abc").Value(), "abc");
  // The unterminated string itself is accepted here too. What fails is the array, which meets the
  // end of the text instead of a comma or bracket.
  EXPECT_EQ(ErrorOf("[\"x"), "At (1, 5): Unexpected symbol type EOF");
  EXPECT_TRUE(JSON::Parse<JSONNode>("").IsNone());
  EXPECT_TRUE(JSON::Parse(" \n\t\u3000 ").IsNone());
  // Blank text gives an empty node when read as JSONNode but a null pointer when a container type
  // is asked for, so callers must check before using it.
  EXPECT_EQ(JSON::Parse<JSONClass>("  "), nullptr);
  EXPECT_EQ(JSON::Parse<JSONNode>("[\"a\\/b\\\"\\t\\n\"]")[0].Value(), "a/b\"\t\n");
  EXPECT_EQ(JSON::Parse<JSONNode>("\"line\nbreak\x01\"").Value(), "line\nbreak\x01");
  EXPECT_EQ(JSON::Parse<JSONNode>("[true, false, null]").Serialize(), "[true,false,null]");
  EXPECT_THROW(JSON::Parse<JSONArray>("{}"), std::bad_cast);
}

TEST(JSONParser, NumberReading) {
  struct Case {
    const char* text;
    float value;
  } cases[] = {
      {"-", 0},          {"1.", 1},
      {"1.5", 1.5f},     {"1.5e1", 15},
      {"1.25e1", 12.5f}, {"1e-2", 0.01f},
      {"-0.5", -0.5f},   {"16777217", 16777216.0f},
      {"2E3", 2000},     {"123.456", 123.456f},
  };
  for (const auto& c : cases) {
    // A lone "-" and "1." count as numbers, and 16777217 lands on the nearest float, 16777216. The
    // value comparison below is exact, so a change in how digits are accumulated can break it.
    JSONNode n = JSON::Parse<JSONNode>(c.text);
    ASSERT_NE(n.As<JSONNumber>(), nullptr) << c.text;
    EXPECT_EQ(n.As<JSONNumber>()->aInt, 0) << c.text;
    EXPECT_EQ(n.As<JSONNumber>()->aFloat, c.value) << c.text;
  }
  // Digit runs far past any range saturate instead of wrapping.
  EXPECT_EQ(JSON::Parse<JSONNode>(std::string(400, '9')).AsInt(), INT32_MAX);
  EXPECT_EQ(JSON::Parse<JSONNode>("-" + std::string(40, '9')).AsInt(), INT32_MIN);
  EXPECT_EQ(JSON::Parse<JSONNode>("0." + std::string(60, '9')).AsFloat(), 0.0f);
  // The exponent alone is too large for 32 bits, so it too must be limited while it is being read.
  EXPECT_EQ(JSON::Parse<JSONNode>("1e99999999999").AsInt(), INT32_MAX);
  EXPECT_EQ(JSON::Parse<JSONNode>("1e-99999999999").AsFloat(), 0.0f);
  // 4294967296 is 2 to the 32nd, which would become 0 if the value wrapped.
  EXPECT_EQ(JSON::Parse<JSONNode>("4294967296").AsInt(), INT32_MAX);
}

TEST(JSONParser, ErrorMessagesAndPositions) {
  // The spacing tells who complained: the tokenizer writes "(1,4)" and the parser "(1, 4)".
  // Columns count UTF-16 units, not bytes: in the case with the two non-ASCII characters, the
  // first takes column 3 and the second columns 4 and 5, which puts the question mark at 8.
  const std::pair<const char*, std::string> cases[] = {
      {"[1,,2]", "At (1, 4): Unexpected symbol type COMMA"},
      {R"({"a" 1})", "At (1, 6): Expecting symbol type COLON. Instead get NUMBER"},
      {"[\"\\u0041\"]", "At (1,4): Unknown character u"},
      {"[1e+5]", "At (1,4): Unknown character +"},
      {"{1:2}", "At (1, 2): Unexpected symbol type NUMBER"},
      {"[1 2]", "At (1, 4): Unexpected symbol type NUMBER"},
      {"{\n  \"a\": 1\n  \"b\": 2}", "At (3, 4): Unexpected symbol type STRING"},
      {"[\n\t\"x\" x]", "At (2,6): Unknown character x"},
      {"[tru]", "At (1,5): Unknown character ]"},
      {"[1]]", "no error"},
      {"[}", "At (1, 2): Unexpected symbol type CLOSE_CURLY_BRACKET"},
      {"{\"a\":1,\"a\":2}", "Exception while trying to add a to JSONClass. "},
      {"[\"\xE4\xB8\xAD\xF0\x9F\x98\x80\" ?]", "At (1,8): Unknown character ?"},
      {"trux", "At (1,4): Unknown character x"},
      {"truex", "no error"},
      {"[truex]", "At (1,6): Unknown character x"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(ErrorOf(text), message) << text;
  // The character with code 0 stands for the end of the text; what() ends at it.
  EXPECT_EQ(ErrorOf("nul"), "At (1,4): Unknown character ");
  EXPECT_EQ(ErrorOf("\"\\"), "At (1,3): Unknown character ");
  // Symbols in the wrong place raise JSONException, and characters that form no symbol raise
  // TokenizeException.
  EXPECT_THROW(JSON::Parse<JSONNode>("[1,,2]"), JSONException);
  EXPECT_THROW(JSON::Parse<JSONNode>("[\"\\q\"]"), TokenizeException);
}

TEST(JSONParser, TokenPositions) {
  auto tokenizer = Tokenizer::Create("[\n  \"ab\", 12]", 1, 1);
  std::vector<std::tuple<ESymbolType, int, int>> seen;
  while (true) {
    SymbolToken t = tokenizer->ExtractNextSymbol();
    seen.emplace_back(t.symbolType, t.linePos, t.colPos);
    if (t.symbolType == ESymbolType::EOF_) break;
  }
  // A string token's column is one more than its opening quotation mark's.
  EXPECT_EQ(seen, (std::vector<std::tuple<ESymbolType, int, int>>{
                      {ESymbolType::OPEN_SQUARE_BRACKET, 1, 1},
                      {ESymbolType::STRING, 2, 4},
                      {ESymbolType::COMMA, 2, 7},
                      {ESymbolType::NUMBER, 2, 9},
                      {ESymbolType::CLOSE_SQUARE_BRACKET, 2, 11},
                      {ESymbolType::EOF_, 2, 12},
                  }));
  // Reaching the end is a lasting state: asking again gives the end symbol once more.
  EXPECT_EQ(tokenizer->PeekNextSymbol().symbolType, ESymbolType::EOF_);
  EXPECT_THROW(SymbolToken(U'x', 1, 1), TokenizeException);
  Tokenizer idle;
  // A tokenizer built directly has been given no text, so reading from it throws; Create is what
  // supplies the text and the starting position.
  EXPECT_THROW(idle.PeekNextSymbol(), TokenizeException);
}

TEST(JSONParser, CommentsRemovedOnlyByTheUntypedParse) {
  const char* text =
      "{ // first\n  \"url\": \"http://x//y\", /* block\n comment */ \"b\": 'it''s // no', \"c\": "
      "@\"a\"\"//b\" }";
  // A line comment takes its line break with it, so the spaces on both sides meet: one before and
  // two after give three. Comment marks inside double, single and @ quotes stay, and a doubled
  // quote does not end such a string.
  EXPECT_EQ(JSON::StripComments(text),
            "{   \"url\": \"http://x//y\",  \"b\": 'it''s // no', \"c\": @\"a\"\"//b\" }");
  JSONNode parsed = JSON::Parse("{\"k\": \"v//w\", // note\r\n \"n\": 1}");
  EXPECT_EQ(parsed["k"].Value(), "v//w");
  EXPECT_EQ(parsed["n"].AsInt(), 1);
  // The typed parse strips nothing, so the first slash is an unknown character.
  EXPECT_THROW(JSON::Parse<JSONNode>("{// note\n\"n\": 1}"), TokenizeException);
  // A line comment without a line break after it stays, and its "/" then fails.
  EXPECT_EQ(JSON::StripComments("[1] // end"), "[1] // end");
  EXPECT_EQ(JSON::StripComments("/* open"), "/* open");
  // Quoted strings end at the line; a backslash may stand for itself before the quote.
  EXPECT_EQ(JSON::StripComments("\"a\\\"\n//x\n"), "\"a\\\"\n");
  EXPECT_EQ(JSON::StripComments("\"a\\\" //x\n\""), "\"a\\\" \"");
  // Many openers: without their end they all stay; with it, the first one's comment takes it.
  std::string slashes(1000, '/'), blocks;
  for (int i = 0; i < 300; ++i) blocks += "/* ";
  EXPECT_EQ(JSON::StripComments(slashes), slashes);
  EXPECT_EQ(JSON::StripComments(slashes + "\n1"), "1");
  EXPECT_EQ(JSON::StripComments(blocks), blocks);
  // The first opener pairs with the first end mark and swallows the 299 openers between them. What
  // remains is "1 ", a second comment, and "2".
  EXPECT_EQ(JSON::StripComments(blocks + "*/1 /* x */2"), "1 2");
  EXPECT_EQ(JSON::StripComments("// a\n/* b */" + slashes + "\n3"), "3");
}

TEST(JSONParser, DepthLimit) {
  // Exactly 256 levels are still allowed. One more fails at the 257th bracket, which is also
  // column 257.
  std::string deep = std::string(256, '[') + std::string(256, ']');
  EXPECT_NO_THROW(JSON::Parse<JSONNode>(deep));
  std::string deeper = std::string(257, '[') + std::string(257, ']');
  EXPECT_EQ(ErrorOf(deeper), "At (1, 257): Nesting deeper than 256 levels");
  EXPECT_THROW(JSON::Parse(std::string(100000, '{')), JSONException);
  // The limit applies to later parses everywhere, so it is set back at the end. The text below
  // opens five containers, one more than the four allowed.
  JSON::SetMaxDepth(4);
  EXPECT_THROW(JSON::Parse<JSONNode>(R"({"a":{"b":[{"c":[]}]}})"), JSONException);
  JSON::SetMaxDepth(256);
}

TEST(JSONParser, TokenizersGoBackToThePool) {
  // Parsing once first makes sure the pool holds a tokenizer before the idle count is taken as the
  // baseline.
  JSON::Parse<JSONNode>("[1]");
  size_t idle = Pool::IdleCount();
  ASSERT_GE(idle, 1u);
  // The pointer outlives its handle and is used only to compare addresses, never to reach the
  // tokenizer.
  Tokenizer* reused;
  {
    auto t = Tokenizer::Create("", 1, 1);
    reused = t.get();
  }
  JSON::Parse<JSONNode>("[2]");
  {
    auto t = Tokenizer::Create("", 1, 1);
    EXPECT_EQ(t.get(), reused);  // the same tokenizer and its builder
    EXPECT_GE(t->builder().capacity(), 1024u);
  }
  // One parse fails on a misplaced symbol and the other while adding a duplicate key. Both must
  // hand the tokenizer back as the exception unwinds, or the idle count would drop.
  EXPECT_THROW(JSON::Parse<JSONNode>("[1,,2]"), JSONException);
  EXPECT_THROW(JSON::Parse("{\"a\":1,\"a\":2}"), std::runtime_error);
  EXPECT_EQ(Pool::IdleCount(), idle);  // failed parses returned theirs too
}

}  // namespace
