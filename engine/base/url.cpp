/*
 * Escapes and unescapes URL components byte by byte, and decides whether an address may be opened.
 * That decision rests on UrlScheme, whose lower-cased result allows plain comparisons.
 */
#include "engine/base/url.h"

#include "engine/base/text.h"

namespace engine {

std::string EscapeUrlComponent(std::string_view text, std::string_view alsoKeep) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~';
    // Bytes from 0x80 up are escaped even if alsoKeep holds them, so a UTF-8 sequence is never
    // left half escaped.
    if (unreserved || (c < 0x80 && alsoKeep.find(static_cast<char>(c)) != std::string_view::npos)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string UnescapeUrlComponent(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+' && plusIsSpace) {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
               HexDigitValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
      // Skips both digits, so decoded text is not decoded again: "%2541" gives "%41".
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::string UrlScheme(std::string_view url) {
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  std::string scheme;
  for (size_t i = 0; i < colon; ++i) {
    char c = url[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool later = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    // Digits, "+", "-" and "." count only after the first letter; one bad character before the
    // colon voids the whole scheme.
    if (!letter && !(i > 0 && later)) return {};
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    scheme += c;
  }
  return scheme;
}

bool IsOpenableExternalUrl(std::string_view url) {
  // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative and fall under the
  // blank.
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7F) return false;
  const std::string scheme = UrlScheme(url);
  // "mailto:" is itself 7 characters, so something must follow it.
  if (scheme == "mailto") return url.size() > 7;
  if (scheme != "http" && scheme != "https") return false;
  // A web address names a host: "http:" alone or "https:foo" is no address.
  const std::string_view rest = url.substr(scheme.size() + 1);
  return rest.size() > 2 && rest.substr(0, 2) == "//";
}

}  // namespace engine
