#include "foundation/json/json.h"

#include <atomic>
#include <cstring>

namespace TovrinJSON {
namespace {

std::atomic<int> gMaxDepth{256};

[[noreturn]] void Unexpected(const SymbolToken& token) {
  throw JSONException(token, "Unexpected symbol type " + std::string(NameOf(token.symbolType)));
}

void CheckDepth(const SymbolToken& token, int depth) {
  int limit = gMaxDepth.load(std::memory_order_relaxed);
  if (depth > limit)
    throw JSONException(token, "Nesting deeper than " + std::to_string(limit) + " levels");
}

// Comment removal, as one left-to-right scan that tries, at each position, a block comment,
// a line comment, a double-quoted string on one line, a single-quoted string on one line and
// a verbatim string, in that order; a match is skipped whole, a comment dropped.

// The end (past the closing quote) of a one-line quoted string opened at `open`, or npos. An
// item is a backslash with the character after it (not a line feed) or any character but the
// quote and the line feed. The first item form is tried before the second and the string is
// extended as far as it goes before it is closed, so when the greedy reading runs into the
// line's end, the closing quote is the first one found by backing out of the latest choices.
size_t QuotedEnd(std::string_view s, size_t open, char quote) {
  size_t i = open + 1;
  while (i < s.size() && s[i] != '\n') {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] != '\n')
      i += 2;
    else if (s[i] == quote)
      return i + 1;
    else
      ++i;
  }
  // Stuck at a line feed or the end: find the first success in the order of backtracking.
  // reach[k]: the closing quote found from position k, or npos.
  size_t lineEnd = i;
  std::vector<size_t> reach(lineEnd - open + 1, std::string_view::npos);
  for (size_t k = lineEnd; k-- > open + 1;) {
    size_t found = std::string_view::npos;
    if (s[k] == '\\' && k + 1 < lineEnd) found = reach[k + 2 - open];
    if (found == std::string_view::npos && s[k] != quote) found = reach[k + 1 - open];
    if (found == std::string_view::npos && s[k] == quote) found = k + 1;
    reach[k - open] = found;
  }
  return reach[1];
}

// The first place of a pattern at or after a position, remembered for the positions up to it:
// the scan asks from ever later positions, so text full of comment openers without their end
// is searched once, not once per opener.
class NextPlace {
 public:
  NextPlace(std::string_view s, std::string_view pattern) : s_(s), pattern_(pattern) {}
  size_t From(size_t at) {
    if (!known_ || at < from_ || (found_ != std::string_view::npos && found_ < at)) {
      from_ = at;
      found_ = s_.find(pattern_, at);
      known_ = true;
    }
    return found_;
  }

 private:
  std::string_view s_, pattern_;
  bool known_ = false;
  size_t from_ = 0, found_ = 0;
};

size_t VerbatimEnd(std::string_view s, size_t at) {
  size_t end = std::string_view::npos;
  size_t i = at + 1;
  while (i < s.size() && s[i] == '"') {
    size_t close = s.find('"', i + 1);
    if (close == std::string_view::npos) break;
    end = i = close + 1;
  }
  return end;
}

}  // namespace

JSONException::JSONException(const SymbolToken& token, const std::string& message)
    : JSONError("At (" + std::to_string(token.linePos) + ", " + std::to_string(token.colPos) +
                "): " + message) {}

int JSON::maxDepth() { return gMaxDepth.load(); }
void JSON::SetMaxDepth(int depth) { gMaxDepth.store(depth); }

JSONNode JSON::Parse(std::string_view text) {
  std::string stripped = StripComments(text);
  auto tokenizer = Tokenizer::Create(stripped, 1, 1);
  return StartParse(*tokenizer);
}

JSONNode JSON::StartParse(Tokenizer& tokenizer) {
  if (tokenizer.PeekNextSymbol().symbolType == ESymbolType::EOF_) return JSONNode();
  return Parse(tokenizer);
}

JSONNode JSON::Parse(Tokenizer& tokenizer) { return ParseValue(tokenizer, 0); }
std::shared_ptr<JSONClass> JSON::ParseJsonClass(Tokenizer& t) { return ParseClass(t, 1); }
std::shared_ptr<JSONArray> JSON::ParseJsonArray(Tokenizer& t) { return ParseArray(t, 1); }

JSONNode JSON::ParseValue(Tokenizer& tokenizer, int depth) {
  switch (tokenizer.PeekNextSymbol().symbolType) {
    case ESymbolType::EOF_:
      return JSONNull();
    case ESymbolType::OPEN_SQUARE_BRACKET:
      return ParseArray(tokenizer, depth + 1);
    case ESymbolType::OPEN_CURLY_BRACKET:
      return ParseClass(tokenizer, depth + 1);
    default:
      return ParseJsonData(tokenizer);
  }
}

SymbolToken JSON::ExpectSymbol(Tokenizer& tokenizer, ESymbolType type) {
  SymbolToken token = tokenizer.ExtractNextSymbol();
  if (token.symbolType != type)
    throw JSONException(token, "Expecting symbol type " + std::string(NameOf(type)) +
                                   ". Instead get " + std::string(NameOf(token.symbolType)));
  return token;
}

std::shared_ptr<JSONClass> JSON::ParseClass(Tokenizer& tokenizer, int depth) {
  CheckDepth(ExpectSymbol(tokenizer, ESymbolType::OPEN_CURLY_BRACKET), depth);
  auto node = std::make_shared<JSONClass>();
  while (true) {
    SymbolToken key = tokenizer.ExtractNextSymbol();
    if (key.symbolType == ESymbolType::CLOSE_CURLY_BRACKET) return node;
    if (key.symbolType != ESymbolType::STRING) Unexpected(key);
    ExpectSymbol(tokenizer, ESymbolType::COLON);
    node->Add(std::move(key.stringValue), ParseValue(tokenizer, depth));
    SymbolToken next = tokenizer.ExtractNextSymbol();
    if (next.symbolType == ESymbolType::CLOSE_CURLY_BRACKET) return node;
    if (next.symbolType != ESymbolType::COMMA) Unexpected(next);
  }
}

std::shared_ptr<JSONArray> JSON::ParseArray(Tokenizer& tokenizer, int depth) {
  CheckDepth(ExpectSymbol(tokenizer, ESymbolType::OPEN_SQUARE_BRACKET), depth);
  auto node = std::make_shared<JSONArray>();
  while (true) {
    if (tokenizer.PeekNextSymbol().symbolType == ESymbolType::CLOSE_SQUARE_BRACKET) {
      tokenizer.ExtractNextSymbol();
      return node;
    }
    node->Add(ParseValue(tokenizer, depth));
    SymbolToken next = tokenizer.ExtractNextSymbol();
    if (next.symbolType == ESymbolType::CLOSE_SQUARE_BRACKET) return node;
    if (next.symbolType != ESymbolType::COMMA) Unexpected(next);
  }
}

JSONNode JSON::ParseJsonData(Tokenizer& tokenizer) {
  SymbolToken token = tokenizer.ExtractNextSymbol();
  switch (token.symbolType) {
    case ESymbolType::LITERAL_TRUE:
    case ESymbolType::LITERAL_FALSE:
      return JSONBoolean(token.booleanValue);
    case ESymbolType::LITERAL_NULL:
      return JSONNull();
    case ESymbolType::NUMBER:
      return JSONNumber(token.floatValue != 0 ? token.floatValue
                                              : static_cast<float>(token.intValue));
    case ESymbolType::STRING:
      return JSONString(std::move(token.stringValue));
    default:
      Unexpected(token);
  }
}

std::string JSON::StripComments(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t copied = 0;  // s[copied, i) is still to be copied
  size_t i = 0;
  NextPlace blockEnd(s, "*/"), lineEnd(s, "\n");
  while (i < s.size()) {
    // Jump to the next character that can start a match.
    size_t next = s.find_first_of("/\"'@", i);
    if (next == std::string_view::npos) break;
    i = next;
    size_t end = std::string_view::npos;
    bool comment = false;
    char c = s[i];
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      size_t close = blockEnd.From(i + 2);
      if (close != std::string_view::npos) end = close + 2, comment = true;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      size_t lf = lineEnd.From(i + 2);
      if (lf != std::string_view::npos) end = lf + 1, comment = true;
    } else if (c == '"' || c == '\'') {
      end = QuotedEnd(s, i, c);
    } else if (c == '@') {
      end = VerbatimEnd(s, i);
    }
    if (end == std::string_view::npos) {
      ++i;
      continue;
    }
    if (comment) {
      out.append(s.substr(copied, i - copied));
      copied = end;
    }
    i = end;
  }
  out.append(s.substr(copied));
  return out;
}

}  // namespace TovrinJSON
