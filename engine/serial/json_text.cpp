/*
 * Turns JSON text into a tree and a tree back into compact text. Reading is a recursive descent
 * over one buffer: a cursor moves forward only, each value is built in place in its parent or in a
 * local that is then moved, and the first error throws with the byte offset. Writing appends to a
 * single string while walking the tree. Both directions use PlainPrefix to copy runs of ordinary
 * characters in bulk and handle only the bytes between such runs one at a time. The value limit is
 * the only state shared between calls.
 */
#include "engine/serial/json_text.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <unordered_map>

#include "engine/base/utf.h"

namespace engine::serial {
namespace {

// Bounds the recursion of Value, Object and Array, and with it the stack. The outermost container
// has depth 1, so 512 nested arrays are read and the 513th is refused.
constexpr int kMaxDepth = 512;
// Relaxed access is enough for this atomic: it is a lone number, and no other data is published
// through it.
std::atomic<size_t> gMaxValues{size_t{1} << 20};

// Bytes that a plain run inside a string may hold: printable ASCII but the quote and the
// backslash.
struct PlainBytes {
  bool plain[256] = {};
  constexpr PlainBytes() {
    for (int b = 0x20; b < 0x80; ++b) plain[b] = b != '"' && b != '\\';
  }
};
constexpr PlainBytes kPlain;

}  // namespace

// The wide loops only skip whole blocks that are entirely plain. A block with a stopping byte is
// left untouched, and the narrower loops after it find the exact place, so every step must agree
// on which bytes are plain.
size_t PlainPrefix(std::string_view text) {
  constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  // Nonzero exactly when some byte of v is zero: 0x00 - 0x01 borrows to 0xFF, whose high bit
  // survives the mask. A borrow may also mark the byte above a real zero, which does no harm as
  // only the whole word is tested.
  auto hasZero = [&](uint64_t v) { return (v - ones) & ~v & highs; };
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time.
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(0x1F);
  for (; i + 16 <= text.size(); i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    // Signed compare: bytes from 0x80 up count as negative, so below 0x20 catches them too.
    __m128i stop =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                     _mm_cmplt_epi8(v, _mm_add_epi8(space, _mm_set1_epi8(1))));
    if (_mm_movemask_epi8(stop)) break;
  }
#endif
  // Eight bytes at a time: stop at a word with a byte that is a control character, the quote,
  // the backslash, or not ASCII.
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t w;
    // Copied rather than read through a cast pointer, since the text may start at any alignment.
    std::memcpy(&w, text.data() + i, 8);
    // The middle term finds control characters: 0x0A - 0x20 wraps to 0xEA and sets the high bit,
    // while 0x41 - 0x20 gives 0x21 and does not. The XORs turn a quote or backslash into a zero
    // byte for hasZero.
    uint64_t stop = (w & highs) | ((w - ones * 0x20) & ~w & highs) | hasZero(w ^ (ones * '"')) |
                    hasZero(w ^ (ones * '\\'));
    if (stop) break;
  }
  while (i < text.size() && kPlain.plain[static_cast<unsigned char>(text[i])]) ++i;
  return i;
}

namespace {

// Reads one document and is then done. Each method expects p_ at the first byte of its piece and
// leaves it just past the last. The text has no terminating zero to rely on, so p_ is compared
// with end_ before it is read. The limit is taken once at construction, so a change during a read
// does not affect it.
class Reader {
 public:
  explicit Reader(std::string_view text)
      : begin_(text.data()),
        p_(text.data()),
        end_(text.data() + text.size()),
        maxValues_(gMaxValues.load(std::memory_order_relaxed)) {}

  Json Document() {
    Json value;
    SkipSpace();
    Value(value, 0);
    SkipSpace();
    if (p_ != end_) Fail("unexpected text after the value");
    return value;
  }

 private:
  [[noreturn]] void Fail(const char* what) const {
    throw ReadError("JSON syntax error at byte " + std::to_string(p_ - begin_) + ": " + what);
  }

  void SkipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  void Expect(char c, const char* what) {
    if (p_ == end_ || *p_ != c) Fail(what);
    ++p_;
  }

  void Literal(std::string_view word) {
    // The length test comes first so that memcmp stays inside the text. Only the word itself is
    // matched: in "truex" the x is left for the caller, which refuses it.
    if (static_cast<size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()))
      Fail("invalid literal");
    p_ += word.size();
  }

  void Value(Json& out, int depth) {
    if (p_ == end_) Fail("unexpected end of text");
    // Counted before the value is built, so the limit stops the growth of the tree early. Property
    // names do not count, as they are read by String directly: {"a":[1,2]} makes four values.
    if (++values_ > maxValues_) Fail("more values than the limit of one tree");
    switch (*p_) {
      case '{':
        return Object(out, depth + 1);
      case '[':
        return Array(out, depth + 1);
      case '"': {
        std::string s;
        String(s);
        out = std::move(s);
        return;
      }
      case 't':
        Literal("true");
        out = true;
        return;
      case 'f':
        Literal("false");
        out = false;
        return;
      case 'n':
        Literal("null");
        out = nullptr;
        return;
      default:
        if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) return Number(out);
        Fail("unexpected character");
    }
  }

  void Object(Json& out, int depth) {
    if (depth > kMaxDepth) Fail("nesting too deep");
    ++p_;
    out = Json::object();
    // Members gather in a vector of movable pairs: the object's own vector holds constant keys,
    // so growing it would copy every member, values and all.
    std::vector<std::pair<std::string, Json>> members;
    std::unordered_map<std::string, size_t> index;  // only for large objects
    auto finish = [&] {
      // Filling the underlying vector skips the search for an equal name that the ordered object
      // makes on insertion; the names in members are already unique.
      auto& object = static_cast<Json::object_t::Container&>(out.get_ref<Json::object_t&>());
      object.reserve(members.size());
      for (auto& [key, value] : members) object.emplace_back(std::move(key), std::move(value));
    };
    SkipSpace();
    // Only here may the brace follow directly. After a comma the loop demands a name, so {"a":1,}
    // is refused.
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      return;
    }
    while (true) {
      SkipSpace();
      if (p_ == end_ || *p_ != '"') Fail("expected a property name");
      std::string key;
      String(key);
      SkipSpace();
      Expect(':', "expected ':'");
      SkipSpace();
      Json value;
      Value(value, depth);
      Json* existing = nullptr;
      // The first 16 members are compared one by one. When the next name arrives, the index is
      // built from those already gathered and used from then on, which keeps large objects from
      // taking quadratic time.
      if (index.empty() && members.size() < 16) {
        for (auto& m : members)
          if (m.first == key) existing = &m.second;
      } else {
        if (index.empty())
          for (size_t i = 0; i < members.size(); ++i) index.emplace(members[i].first, i);
        auto it = index.find(key);
        // The index holds positions, not pointers, because members moves its elements as it grows.
        // It also has its own copy of the name, since key is moved away below.
        if (it != index.end())
          existing = &members[it->second].second;
        else
          index.emplace(key, members.size());
      }
      if (existing)
        *existing = std::move(value);
      else
        members.emplace_back(std::move(key), std::move(value));
      SkipSpace();
      if (p_ != end_ && *p_ == ',') {
        ++p_;
        continue;
      }
      Expect('}', "expected ',' or '}'");
      finish();
      return;
    }
  }

  void Array(Json& out, int depth) {
    if (depth > kMaxDepth) Fail("nesting too deep");
    ++p_;
    out = Json::array();
    auto& items = out.get_ref<Json::array_t&>();
    SkipSpace();
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      return;
    }
    while (true) {
      SkipSpace();
      // The element is added first and read in place. Nested values change only that element, not
      // this vector, so the reference to it holds during the call.
      items.emplace_back();
      Value(items.back(), depth);
      SkipSpace();
      if (p_ != end_ && *p_ == ',') {
        ++p_;
        continue;
      }
      Expect(']', "expected ',' or ']'");
      return;
    }
  }

  unsigned Hex4() {
    if (end_ - p_ < 4) Fail("truncated \\u escape");
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = *p_++;
      // Each digit shifts the earlier ones up by four bits: 00e9 goes through 0, 0, 0xE and ends
      // as 0xE9.
      v <<= 4;
      if (c >= '0' && c <= '9')
        v |= c - '0';
      else if (c >= 'a' && c <= 'f')
        v |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        v |= c - 'A' + 10;
      else
        Fail("invalid \\u escape");
    }
    return v;
  }

  void String(std::string& out) {
    ++p_;  // the opening quote
    while (true) {
      // Alternates between copying a plain run, possibly empty, and handling the one byte sequence
      // that ended it, until the closing quote.
      const char* run = p_;
      p_ += PlainPrefix(std::string_view(p_, static_cast<size_t>(end_ - p_)));
      out.append(run, p_);
      if (p_ == end_) Fail("unterminated string");
      unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return;
      }
      if (c == '\\') {
        ++p_;
        if (p_ == end_) Fail("unterminated string");
        switch (*p_++) {
          case '"':
            out += '"';
            break;
          case '\\':
            out += '\\';
            break;
          case '/':
            out += '/';
            break;
          case 'b':
            out += '\b';
            break;
          case 'f':
            out += '\f';
            break;
          case 'n':
            out += '\n';
            break;
          case 'r':
            out += '\r';
            break;
          case 't':
            out += '\t';
            break;
          case 'u': {
            char32_t cp = Hex4();
            if (cp >= 0xD800 && cp <= 0xDBFF) {
              if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') Fail("lone surrogate");
              p_ += 2;
              char32_t low = Hex4();
              if (low < 0xDC00 || low > 0xDFFF) Fail("lone surrogate");
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
              Fail("lone surrogate");
            }
            AppendUtf8(out, cp);
            break;
          }
          default:
            Fail("invalid escape");
        }
        continue;
      }
      if (c < 0x20) Fail("control character in string");
      // A multi-byte character: it must be valid UTF-8.
      size_t pos = static_cast<size_t>(p_ - begin_);
      std::string_view all(begin_, static_cast<size_t>(end_ - begin_));
      size_t start = pos;
      // The decoder reports bad input as U+FFFD, which the text may also hold legitimately. The
      // bytes it consumed tell the two apart.
      if (DecodeUtf8(all, pos) == kReplacementCharacter &&
          all.substr(start, pos - start) != "\xEF\xBF\xBD")
        Fail("invalid UTF-8");
      out.append(p_, begin_ + pos);
      p_ = begin_ + pos;
    }
  }

  void Number(Json& out) {
    const char* start = p_;
    bool integer = true;
    if (*p_ == '-') ++p_;
    if (p_ == end_) Fail("invalid number");
    // A leading zero ends the integer part, so in 01 the 1 is left over and the caller refuses it.
    if (*p_ == '0') {
      ++p_;
    } else if (*p_ >= '1' && *p_ <= '9') {
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    } else {
      Fail("invalid number");
    }
    if (p_ != end_ && *p_ == '.') {
      integer = false;
      ++p_;
      if (p_ == end_ || *p_ < '0' || *p_ > '9') Fail("invalid number");
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      integer = false;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || *p_ < '0' || *p_ > '9') Fail("invalid number");
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    if (integer) {
      int64_t i;
      // Signed is tried first, so an unsigned value in the tree is one above the int64_t range:
      // 9223372036854775807 stays signed, 9223372036854775808 becomes unsigned, and
      // 18446744073709551616 falls through to a double.
      if (std::from_chars(start, p_, i).ec == std::errc()) {
        out = i;
        return;
      }
      uint64_t u;
      if (*start != '-' && std::from_chars(start, p_, u).ec == std::errc()) {
        out = u;
        return;
      }
    }
    double d;
    auto [end, error] = std::from_chars(start, p_, d);
    if (error != std::errc() || end != p_) Fail("number out of range");
    out = d;
  }

  const char* begin_;
  const char* p_;
  const char* end_;
  const size_t maxValues_;
  size_t values_ = 0;
};

}  // namespace

Json ReadJson(std::string_view text) { return Reader(text).Document(); }

void SetMaxJsonValues(size_t count) {
  // Raised to 1 because even a lone literal counts as a value; a limit of 0 would refuse every
  // text.
  gMaxValues.store(std::max<size_t>(count, 1), std::memory_order_relaxed);
}
size_t maxJsonValues() { return gMaxValues.load(std::memory_order_relaxed); }

namespace {

void WriteString(std::string& out, const std::string& s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  size_t i = 0;
  while (i < s.size()) {
    size_t run = i;
    i += PlainPrefix(std::string_view(s).substr(i));
    out.append(s, run, i - run);
    if (i == s.size()) break;
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      size_t start = i;
      char32_t cp = DecodeUtf8(s, i);
      // An invalid sequence and a genuine U+FFFD are written alike, so they need not be told apart
      // here as they are in reading. DecodeUtf8 has already moved i past the sequence.
      if (cp == kReplacementCharacter)
        AppendUtf8(out, cp);
      else
        out.append(s, start, i - start);
      continue;
    }
    ++i;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out += '"';
}

void Write(std::string& out, const Json& j) {
  // Room enough for any 64-bit integer, which takes at most 20 characters with its sign.
  char buf[32];
  switch (j.type()) {
    case Json::value_t::null:
      out += "null";
      break;
    case Json::value_t::boolean:
      out += j.get<bool>() ? "true" : "false";
      break;
    case Json::value_t::number_integer: {
      auto end = std::to_chars(buf, buf + sizeof buf, j.get<int64_t>()).ptr;
      out.append(buf, end);
      break;
    }
    case Json::value_t::number_unsigned: {
      auto end = std::to_chars(buf, buf + sizeof buf, j.get<uint64_t>()).ptr;
      out.append(buf, end);
      break;
    }
    case Json::value_t::number_float:
      // A value that is not finite comes out of dump as null.
      out += j.dump();
      break;  // the library's float text
    case Json::value_t::string:
      WriteString(out, j.get_ref<const std::string&>());
      break;
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& item : j) {
        if (!first) out += ',';
        first = false;
        Write(out, item);
      }
      out += ']';
      break;
    }
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, item] : j.items()) {
        if (!first) out += ',';
        first = false;
        WriteString(out, key);
        out += ':';
        Write(out, item);
      }
      out += '}';
      break;
    }
    case Json::value_t::binary:
    case Json::value_t::discarded:
      out += "null";
      break;
  }
}

}  // namespace

std::string WriteJson(const Json& tree) {
  std::string out;
  Write(out, tree);
  return out;
}

}  // namespace engine::serial
