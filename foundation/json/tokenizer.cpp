/*
 * Turns UTF-8 JSON text into tokens on demand and escapes text for output. Load decodes the
 * character at pos_, Advance steps over it while keeping line and column right, and
 * PrepareNextSymbol picks a reader by that character. PeekNextSymbol keeps the token it makes, and
 * ExtractNextSymbol hands that one out before reading on. A tokenizer must be bound by Initialize
 * before either call. Its handle puts it back in a shared pool, so the capacity of its text buffer
 * serves the next parse.
 */
#include "foundation/json/tokenizer.h"

#include <array>
#include <cmath>
#include <limits>

#include "engine/base/utf.h"
#include "foundation/json/object_pool.h"

namespace TovrinJSON {
namespace {

// Indexed by the numeric value of ESymbolType, so the order here must follow the enum.
constexpr std::string_view kNames[] = {"EOF",
                                       "OPEN_SQUARE_BRACKET",
                                       "OPEN_CURLY_BRACKET",
                                       "CLOSE_SQUARE_BRACKET",
                                       "CLOSE_CURLY_BRACKET",
                                       "COLON",
                                       "COMMA",
                                       "LITERAL_TRUE",
                                       "LITERAL_FALSE",
                                       "LITERAL_NULL",
                                       "DOUBLE_QUOTE",
                                       "NUMBER",
                                       "STRING"};

bool IsWhite(char32_t c) {
  // Below 0x80 only the space and codes 9 to 13, tab to carriage return, count as white.
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }

// Accumulators saturate instead of wrapping, so huge digit runs stay defined.
int64_t Accumulate(int64_t value, int digit, int64_t limit) {
  // Tested before multiplying, so the product cannot overflow. With a limit of 1,000,000, the
  // value 99,999 and the digit 9 give 999,999; one more digit gives the limit, and further digits
  // leave it there.
  if (value > (limit - digit) / 10) return limit;
  return value * 10 + digit;
}

// Powers of ten as the double-precision power function gives them, for the usual exponents.
double PowerOfTen(int64_t exponent) {
  // Filled once, on the first call. Entry e + 400 holds ten to the power e, so the factor for e-2
  // sits at index 398.
  static const auto table = [] {
    std::array<double, 2 * 400 + 1> t{};
    for (int e = -400; e <= 400; ++e) t[e + 400] = std::pow(10.0, e);
    return t;
  }();
  if (exponent >= -400 && exponent <= 400) return table[exponent + 400];
  // Beyond the table a double can only give infinity or 0.
  return std::pow(10.0, static_cast<double>(exponent));
}

int32_t SaturatingTruncate(float value) {
  // A text such as 0e400 multiplies 0 by infinity, which is NaN; it becomes 0.
  if (std::isnan(value)) return 0;
  // The bound is 2 to the 31st, which a float holds exactly, unlike the largest int32_t. Casting a
  // value outside the range would be undefined, so 3e9 is clamped to 2147483647 here.
  if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Bytes that end a plain run inside a string: the quotation mark, the backslash, the line
// feed, code 0 and every byte of a multi-byte character.
struct StringStops {
  bool stop[256] = {};
  constexpr StringStops() {
    stop[0] = stop[static_cast<unsigned char>('"')] = stop[static_cast<unsigned char>('\\')] =
        stop[static_cast<unsigned char>('\n')] = true;
    // Stopping at these bytes lets the whole character be decoded, so that its column width is
    // counted in UTF-16 units and not in bytes.
    for (int b = 0x80; b < 256; ++b) stop[b] = true;
  }
};
constexpr StringStops kStringStops;

// Gives the letter to write after the backslash, or 0 for a character that goes out unchanged.
char EscapeOf(char c) {
  switch (c) {
    case '\b':
      return 'b';
    case '\t':
      return 't';
    case '\n':
      return 'n';
    case '\f':
      return 'f';
    case '\r':
      return 'r';
    case '"':
      return '"';
    case '\\':
      return '\\';
    default:
      return 0;
  }
}

}  // namespace

std::string_view NameOf(ESymbolType type) {
  auto i = static_cast<size_t>(type);
  // A value outside the table gives "?" instead of reading past its end.
  return i < std::size(kNames) ? kNames[i] : std::string_view("?");
}

SymbolToken::SymbolToken(char32_t reserved, int32_t line, int32_t col)
    : linePos(line), colPos(col) {
  switch (reserved) {
    case ',':
      symbolType = ESymbolType::COMMA;
      break;
    case ':':
      symbolType = ESymbolType::COLON;
      break;
    case '[':
      symbolType = ESymbolType::OPEN_SQUARE_BRACKET;
      break;
    case ']':
      symbolType = ESymbolType::CLOSE_SQUARE_BRACKET;
      break;
    case '{':
      symbolType = ESymbolType::OPEN_CURLY_BRACKET;
      break;
    case '}':
      symbolType = ESymbolType::CLOSE_CURLY_BRACKET;
      break;
    case 0:
      symbolType = ESymbolType::EOF_;
      break;
    default: {
      std::string text;
      engine::AppendUtf8(text, reserved);
      throw TokenizeException(text + " is not a reserved character");
    }
  }
}

SymbolToken::SymbolToken(bool value, int32_t line, int32_t col)
    : symbolType(value ? ESymbolType::LITERAL_TRUE : ESymbolType::LITERAL_FALSE),
      booleanValue(value),
      linePos(line),
      colPos(col) {}

// Pass a real std::string: a char pointer converts to bool more readily and would pick the
// overload above.
SymbolToken::SymbolToken(std::string value, int32_t line, int32_t col)
    : symbolType(ESymbolType::STRING), stringValue(std::move(value)), linePos(line), colPos(col) {}

SymbolToken::SymbolToken(std::nullptr_t, int32_t line, int32_t col)
    : symbolType(ESymbolType::LITERAL_NULL), linePos(line), colPos(col) {}

// A NUMBER fills either intValue or floatValue and leaves the other at 0; symbolType alone does
// not tell which.
SymbolToken::SymbolToken(int32_t value, int32_t line, int32_t col)
    : symbolType(ESymbolType::NUMBER), intValue(value), linePos(line), colPos(col) {}

SymbolToken::SymbolToken(float value, int32_t line, int32_t col)
    : symbolType(ESymbolType::NUMBER), floatValue(value), linePos(line), colPos(col) {}

// Drops the view of the caller's text before pooling, so an idle tokenizer refers to no memory it
// does not own, and sets the flag that makes CheckReady throw until the next Initialize.
void Tokenizer::Release::operator()(Tokenizer* tokenizer) const {
  tokenizer->destroyed_ = true;
  tokenizer->source_ = {};
  tokenizer->hasSymbolPrepared_ = false;
  Utilities::ObjectPool<Tokenizer>::Despawn(std::unique_ptr<Tokenizer>(tokenizer));
}

Tokenizer::Tokenizer() { sb_.reserve(1024); }

Tokenizer::Tokenizer(std::string_view source, int32_t colCount, int32_t lineCount) : Tokenizer() {
  Initialize(source, colCount, lineCount);
}

Tokenizer::Handle Tokenizer::Create(std::string_view source, int32_t colCount, int32_t lineCount) {
  // The pool's plain pointer is rewrapped in a Handle before Initialize runs, so an exception
  // there would still return the tokenizer to the pool.
  Handle handle(Utilities::ObjectPool<Tokenizer>::Spawn().release());
  handle->Initialize(source, colCount, lineCount);
  return handle;
}

// Resets everything a former parse left behind, including a look-ahead token. Load comes last
// because it reads source_ and pos_. Note the order of the arguments: column first, then line.
void Tokenizer::Initialize(std::string_view source, int32_t colCount, int32_t lineCount) {
  source_ = source;
  colCount_ = colCount;
  lineCount_ = lineCount;
  destroyed_ = false;
  hasSymbolPrepared_ = false;
  pos_ = 0;
  Load();
}

void Tokenizer::CheckReady() const {
  if (destroyed_)
    throw TokenizeException("Tokenizer has not been initialized or has been destroyed");
}

// The reference points at the stored token: the next extraction moves its contents out, and a
// later peek overwrites it. Reading ahead also moves lineCount() and colCount() past the token, so
// use the token's own position.
const SymbolToken& Tokenizer::PeekNextSymbol() {
  CheckReady();
  if (!hasSymbolPrepared_) {
    preparedSymbol_ = PrepareNextSymbol();
    // Set only after the token is complete; if reading throws, no half-made token is marked as
    // ready.
    hasSymbolPrepared_ = true;
  }
  return preparedSymbol_;
}

SymbolToken Tokenizer::ExtractNextSymbol() {
  CheckReady();
  if (hasSymbolPrepared_) {
    hasSymbolPrepared_ = false;
    return std::move(preparedSymbol_);
  }
  return PrepareNextSymbol();
}

// At the end of the text the character is 0 with length 0, so a further Advance leaves pos_ where
// it is. ASCII skips the decoder; otherwise the decoder moves next past the character, and the
// difference is its byte length.
void Tokenizer::Load() {
  if (pos_ >= source_.size()) {
    currentChar_ = 0;
    charLength_ = 0;
    return;
  }
  auto b = static_cast<unsigned char>(source_[pos_]);
  if (b < 0x80) {
    currentChar_ = b;
    charLength_ = 1;
    return;
  }
  size_t next = pos_;
  currentChar_ = engine::DecodeUtf8(source_, next);
  charLength_ = next - pos_;
}

void Tokenizer::Advance() {
  if (currentChar_ == '\n') {
    ++lineCount_;
    colCount_ = 1;
  } else {
    // A character from 0x10000 up takes two UTF-16 units, so it moves the column by two.
    colCount_ += currentChar_ >= 0x10000 ? 2 : 1;
  }
  pos_ += charLength_;
  Load();
}

char32_t Tokenizer::Peek() const { return GetCharAt(pos_ + (charLength_ ? charLength_ : 1)); }

// The index is in bytes and must be at the start of a character; past the end the result is 0.
char32_t Tokenizer::GetCharAt(size_t index) const {
  if (index >= source_.size()) return 0;
  return engine::DecodeUtf8(source_, index);
}

void Tokenizer::SkipWhitespaces() {
  while (true) {
    while (pos_ < source_.size()) {
      char b = source_[pos_];
      if (b == ' ' || b == '\t' || b == '\r' || b == '\v' || b == '\f') {
        ++colCount_;
      } else if (b == '\n') {
        ++lineCount_;
        colCount_ = 1;
      } else {
        break;
      }
      ++pos_;
    }
    Load();
    if (currentChar_ < 0x80 || !IsWhite(currentChar_)) return;
    Advance();
  }
}

// Reports the current position, not the start of the token: for "trve" at column 1 the message
// names column 3 and the letter v.
void Tokenizer::Fail() const {
  std::string message = "At (" + std::to_string(lineCount_) + "," + std::to_string(colCount_) +
                        "): Unknown character ";
  if (currentChar_ == 0)
    message += '\0';
  else
    engine::AppendUtf8(message, currentChar_);
  throw TokenizeException(message);
}

SymbolToken Tokenizer::PrepareNextSymbol() {
  while (currentChar_ != 0) {
    char32_t c = currentChar_;
    if (IsWhite(c)) {
      SkipWhitespaces();
      continue;
    }
    if (c == '-' || IsDigit(c)) return ReadNumber();
    if (c == '"') return ReadString();
    switch (c) {
      case ',':
      case ':':
      case '[':
      case ']':
      case '{':
      case '}': {
        // Made before Advance, so the token carries the position of the character itself.
        SymbolToken token(c, lineCount_, colCount_);
        Advance();
        return token;
      }
      case 't':
        return ReadWord("true", ESymbolType::LITERAL_TRUE);
      case 'f':
        return ReadWord("false", ESymbolType::LITERAL_FALSE);
      case 'n':
        return ReadWord("null", ESymbolType::LITERAL_NULL);
      default:
        Fail();
    }
  }
  // Nothing is consumed here, so asking again at the end gives EOF again. The U prefix matters: a
  // plain 0 would pick the int32_t overload and make a NUMBER.
  return SymbolToken(U'\0', lineCount_, colCount_);
}

SymbolToken Tokenizer::ReadWord(std::string_view word, ESymbolType type) {
  const int32_t line = lineCount_, col = colCount_;
  for (char letter : word) {
    if (currentChar_ != static_cast<char32_t>(letter)) Fail();
    Advance();
  }
  if (type == ESymbolType::LITERAL_NULL) return SymbolToken(nullptr, line, col);
  return SymbolToken(type == ESymbolType::LITERAL_TRUE, line, col);
}

SymbolToken Tokenizer::ReadNumber() {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  // Keeps the exponent small enough to negate and compare; powers this large are infinity or 0
  // anyway.
  constexpr int64_t kExponentLimit = 1'000'000;
  const int32_t line = lineCount_, col = colCount_;
  // Digits are single bytes on one line: run over them without the per-character step.
  auto digits = [&](auto&& take) {
    size_t start = pos_;
    while (pos_ < source_.size() && source_[pos_] >= '0' && source_[pos_] <= '9')
      take(source_[pos_++] - '0');
    colCount_ += static_cast<int32_t>(pos_ - start);
    // The loop moved pos_ directly, so the current character must be loaded again before the tests
    // for a point or an exponent.
    Load();
  };

  bool negative = false;
  if (currentChar_ == '-') {
    negative = true;
    Advance();
  }
  int64_t integer = 0;
  digits([&](int d) { integer = Accumulate(integer, d, kMax); });

  int64_t fraction = 0;
  int64_t fractionDigits = 0;
  // Grows tenfold with each fraction digit, so .25 is held as 25 over 100 and its leading zeros
  // count too: .05 is 5 over 100.
  float divisor = 1;
  if (currentChar_ == '.') {
    Advance();
    digits([&](int d) {
      fraction = Accumulate(fraction, d, kMax);
      ++fractionDigits;
      divisor *= 10;
    });
  }

  int64_t exponent = 0;
  if (currentChar_ == 'e' || currentChar_ == 'E') {
    Advance();
    bool negativeExponent = false;
    if (currentChar_ == '-') {
      negativeExponent = true;
      Advance();
    }
    digits([&](int d) { exponent = Accumulate(exponent, d, kExponentLimit); });
    if (negativeExponent) exponent = -exponent;
  }

  float scale = static_cast<float>(PowerOfTen(exponent));
  float value = (static_cast<float>(fraction) / divisor + static_cast<float>(integer)) * scale;
  if (negative) value = -value;
  // The number is whole if the exponent shifts every written fraction digit over the point. 1.5e1
  // has one such digit and exponent 1, so it gives the int 15; 42 gives an int as well, while 3.0
  // has one digit and exponent 0 and stays a float.
  if (exponent >= fractionDigits) return SymbolToken(SaturatingTruncate(value), line, col);
  return SymbolToken(value, line, col);
}

SymbolToken Tokenizer::ReadString() {
  Advance();  // the opening quotation mark
  // Taken after the quotation mark, so the token's column is that of its first inner character: 2
  // for a string opening at column 1.
  const int32_t line = lineCount_, col = colCount_;
  sb_.clear();
  bool escaped = false;
  // Start of the source bytes not yet copied. Without an escape the text is taken from the source
  // in one piece; with one, sb_ collects the pieces. For a\nb it gets "a", a line feed, then "b"
  // at the close.
  size_t run = pos_;
  while (true) {
    while (pos_ < source_.size() && !kStringStops.stop[static_cast<unsigned char>(source_[pos_])]) {
      ++pos_;
      // Bytes in a plain run are ASCII and no line feed, so each is exactly one column.
      ++colCount_;
    }
    Load();
    char32_t c = currentChar_;
    if (c == '"' || c == 0) {
      std::string text;
      if (escaped) {
        sb_.append(source_.substr(run, pos_ - run));
        // Copied and not moved, so sb_ keeps its capacity for later strings.
        text = sb_;
      } else {
        text.assign(source_.substr(run, pos_ - run));
      }
      Advance();
      return SymbolToken(std::move(text), line, col);
    }
    if (c != '\\') {
      Advance();  // a line feed or a multi-byte character: collected as it is
      continue;
    }
    // Saves the run up to, but not including, the backslash, before Advance moves pos_.
    sb_.append(source_.substr(run, pos_ - run));
    escaped = true;
    Advance();
    switch (currentChar_) {
      case '"':
        sb_ += '"';
        break;
      case '/':
        sb_ += '/';
        break;
      case '\\':
        sb_ += '\\';
        break;
      case 'b':
        sb_ += '\b';
        break;
      case 'f':
        sb_ += '\f';
        break;
      case 'n':
        sb_ += '\n';
        break;
      case 'r':
        sb_ += '\r';
        break;
      case 't':
        sb_ += '\t';
        break;
      default:
        // An escape not listed above throws, with the position of the character after the
        // backslash.
        Fail();
    }
    Advance();
    // The next run starts after the escape, so neither of its two characters is copied from the
    // source.
    run = pos_;
  }
}

// Appends to out without clearing it, copying unescaped stretches whole. For a"b it appends a,
// then the backslash and quotation mark, then b. Bytes of multi-byte characters pass through. The
// text must not view out's own buffer, which may move as it grows.
void Tokenizer::EscapeTo(std::string& out, std::string_view text) {
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char e = EscapeOf(text[i]);
    if (!e) continue;
    out.append(text.substr(run, i - run));
    out += '\\';
    out += e;
    run = i + 1;
  }
  out.append(text.substr(run));
}

std::string Tokenizer::Escape(std::string_view text) {
  Utilities::PooledBuilder sb;
  EscapeTo(*sb, text);
  // Returns a copy, as the builder itself goes back to its pool on leaving.
  return *sb;
}

}  // namespace TovrinJSON
