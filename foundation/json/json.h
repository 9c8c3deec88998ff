#pragma once

// The parser of the own JSON library: recursive descent over the tokenizer's tokens. Looser
// than strict JSON in places (trailing commas, an unterminated string at the end, text after
// the first value is never read) and narrower in others (no "\u" escapes, no "+" in exponents,
// numbers held as 32-bit floats).

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>

#include "foundation/json/json_node.h"
#include "foundation/json/tokenizer.h"

namespace TovrinJSON {

class JSONException : public JSONError {
 public:
  using JSONError::JSONError;
  // "At (line, col): " and the message.
  JSONException(const SymbolToken& token, const std::string& message);
};

// The node of kind T that a node holds: a shared container for JSONClass and JSONArray, an
// optional scalar for the scalars, the node itself for JSONNode. Nothing for the absent node;
// a node of another kind throws std::bad_cast.
template <class T>
struct NodeCast {
  using Result = std::optional<T>;
  static Result From(const JSONNode& node) {
    if (node.IsNone()) return std::nullopt;
    if (const T* v = node.As<T>()) return *v;
    throw std::bad_cast();
  }
};
template <>
struct NodeCast<JSONNode> {
  using Result = JSONNode;
  static Result From(const JSONNode& node) { return node; }
};
template <>
struct NodeCast<JSONClass> {
  using Result = std::shared_ptr<JSONClass>;
  static Result From(const JSONNode& node) {
    if (node.IsNone()) return nullptr;
    if (auto c = node.AsObject()) return c;
    throw std::bad_cast();
  }
};
template <>
struct NodeCast<JSONArray> {
  using Result = std::shared_ptr<JSONArray>;
  static Result From(const JSONNode& node) {
    if (node.IsNone()) return nullptr;
    if (auto a = node.AsArray()) return a;
    throw std::bad_cast();
  }
};

class JSON {
 public:
  // Removes comments, then parses. Empty or white-space-only text gives the absent node.
  static JSONNode Parse(std::string_view text);
  // Parses without removing comments and gives the node as kind T.
  template <class T>
  static typename NodeCast<T>::Result Parse(std::string_view text) {
    auto tokenizer = Tokenizer::Create(text, 1, 1);
    return NodeCast<T>::From(StartParse(*tokenizer));
  }

  static JSONNode StartParse(Tokenizer& tokenizer);
  static JSONNode Parse(Tokenizer& tokenizer);
  static std::shared_ptr<JSONClass> ParseJsonClass(Tokenizer& tokenizer);
  static std::shared_ptr<JSONArray> ParseJsonArray(Tokenizer& tokenizer);
  static JSONNode ParseJsonData(Tokenizer& tokenizer);
  static SymbolToken ExpectSymbol(Tokenizer& tokenizer, ESymbolType type);
  // Block comments and line comments (with their line break) removed; strings on one line,
  // single-quoted strings and verbatim strings kept with whatever they hold.
  static std::string StripComments(std::string_view text);

  // Containers nested deeper than this fail to parse, which keeps recursion on outside input
  // bounded. 256 unless set.
  static int maxDepth();
  static void SetMaxDepth(int depth);

 private:
  static JSONNode ParseValue(Tokenizer& tokenizer, int depth);
  static std::shared_ptr<JSONClass> ParseClass(Tokenizer& tokenizer, int depth);
  static std::shared_ptr<JSONArray> ParseArray(Tokenizer& tokenizer, int depth);
};

}  // namespace TovrinJSON
