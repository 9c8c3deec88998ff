#pragma once

// Cuts JSON text into tokens with a one-token look-ahead and the line and column of each.
// Text is UTF-8; columns count UTF-16 code units, so a character beyond U+FFFF counts two.
// A character with code 0 ends the text.

#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace TovrinJSON {

enum class ESymbolType {
  EOF_ = 0,  // "EOF"; the trailing underscore keeps clear of the C library's macro
  OPEN_SQUARE_BRACKET = 1,
  OPEN_CURLY_BRACKET = 2,
  CLOSE_SQUARE_BRACKET = 3,
  CLOSE_CURLY_BRACKET = 4,
  COLON = 5,
  COMMA = 6,
  LITERAL_TRUE = 7,
  LITERAL_FALSE = 8,
  LITERAL_NULL = 9,
  DOUBLE_QUOTE = 10,
  NUMBER = 11,
  STRING = 12,
};

// The kind's name as error messages write it.
std::string_view NameOf(ESymbolType type);

// The errors of the library: a message and an optional cause.
class JSONError : public std::runtime_error {
 public:
  JSONError() : std::runtime_error("") {}
  explicit JSONError(const std::string& message) : std::runtime_error(message) {}
  JSONError(const std::string& message, std::exception_ptr cause)
      : std::runtime_error(message), cause_(std::move(cause)) {}
  const std::exception_ptr& cause() const { return cause_; }

 private:
  std::exception_ptr cause_;
};

class TokenizeException : public JSONError {
 public:
  using JSONError::JSONError;
};

struct SymbolToken {
  ESymbolType symbolType = ESymbolType::EOF_;
  std::string stringValue;
  int32_t intValue = 0;
  float floatValue = 0;
  bool booleanValue = false;
  int32_t linePos = 0;
  int32_t colPos = 0;

  SymbolToken() = default;
  // "," ":" "[" "]" "{" "}" and the character with code 0 (EOF); anything else throws.
  SymbolToken(char32_t reserved, int32_t line, int32_t col);
  SymbolToken(bool value, int32_t line, int32_t col);
  SymbolToken(std::string value, int32_t line, int32_t col);
  // No text: a LITERAL_NULL.
  SymbolToken(std::nullptr_t, int32_t line, int32_t col);
  SymbolToken(int32_t value, int32_t line, int32_t col);
  SymbolToken(float value, int32_t line, int32_t col);
};

class Tokenizer {
 public:
  // Gives the tokenizer back to its pool when the handle goes, on every path out of a parse.
  struct Release {
    void operator()(Tokenizer* tokenizer) const;
  };
  using Handle = std::unique_ptr<Tokenizer, Release>;

  // As the pool makes it: not bound to any text.
  Tokenizer();
  Tokenizer(std::string_view source, int32_t colCount, int32_t lineCount);

  // Takes a tokenizer from its pool, bound to the text, which must outlive it.
  static Handle Create(std::string_view source, int32_t colCount, int32_t lineCount);
  void Initialize(std::string_view source, int32_t colCount, int32_t lineCount);
  // Unbinds the tokenizer and returns it to its pool.
  static void Destroy(Handle handle) { handle.reset(); }

  const SymbolToken& PeekNextSymbol();
  SymbolToken ExtractNextSymbol();

  void Advance();
  char32_t Peek() const;
  char32_t GetCharAt(size_t index) const;
  void SkipWhitespaces();

  // Backspace, tab, line feed, form feed, carriage return, the quotation mark and the
  // backslash escaped; every other character, "/" and other controls included, unchanged.
  static std::string Escape(std::string_view text);
  static void EscapeTo(std::string& builder, std::string_view text);

  int32_t lineCount() const { return lineCount_; }
  int32_t colCount() const { return colCount_; }
  bool destroyed() const { return destroyed_; }
  const std::string& builder() const { return sb_; }

 private:
  SymbolToken PrepareNextSymbol();
  SymbolToken ReadNumber();
  SymbolToken ReadString();
  SymbolToken ReadWord(std::string_view word, ESymbolType type);
  [[noreturn]] void Fail() const;
  void Load();  // currentChar_ and its byte length from pos_
  void CheckReady() const;

  std::string_view source_;
  int32_t colCount_ = 1;
  int32_t lineCount_ = 1;
  size_t pos_ = 0;
  char32_t currentChar_ = 0;
  size_t charLength_ = 0;  // bytes of the current character
  std::string sb_;
  bool destroyed_ = true;
  bool hasSymbolPrepared_ = false;
  SymbolToken preparedSymbol_;
};

}  // namespace TovrinJSON
