/*
 * Parses a link into its decoded query pairs and raises the result to the registered handlers. The
 * handlers live in one static event, which a static reset empties.
 */
#include "engine/device/deep_links.h"

#include "engine/core/engine.h"

namespace engine::device {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A malformed escape stays as it stands.
std::string Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      // For %41 this is 4 * 16 + 1 = 65, the letter A; the two digits are then skipped.
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

Event<const DeepLink&>& Handlers() {
  static Event<const DeepLink&> handlers;
  return handlers;
}

ENGINE_STATIC_RESET([] { Handlers().Clear(); });

}  // namespace

DeepLink DeepLink::Parse(std::string_view uri) {
  DeepLink link;
  link.uri = std::string(uri);
  const size_t question = uri.find('?');
  if (question == std::string_view::npos) return link;
  std::string_view query = uri.substr(question + 1);
  query = query.substr(0, query.find('#'));
  link.rawQuery = std::string(query);
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    if (!piece.empty()) {
      const size_t eq = piece.find('=');
      // Pieces are split before decoding, so an escaped & or = stays inside its key or value:
      // a=1%262 gives a and 1&2. Only the first = divides, so a=b=c gives a and b=c.
      link.query.emplace_back(Decode(piece.substr(0, eq)), eq == std::string_view::npos
                                                               ? std::string()
                                                               : Decode(piece.substr(eq + 1)));
    }
    // The last piece has no & after it; npos + 1 would wrap to 0 and the loop would never advance.
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return link;
}

Event<const DeepLink&>& DeepLinks::linkActivated() { return Handlers(); }

void DeepLinks::Deliver(std::string_view uri) { Handlers().Raise(DeepLink::Parse(uri)); }

}  // namespace engine::device
