/*
 * Turns a link that opened the application into a DeepLink and raises it to the registered
 * handlers. Handlers keeps the one event that registration and Deliver share, and the static reset
 * clears it.
 */
#include "engine/device/deep_links.h"

#include "engine/base/url.h"
#include "engine/core/engine.h"

namespace engine::device {
namespace {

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
  // Without a "#", find gives npos and the whole text stays.
  query = query.substr(0, query.find('#'));
  link.rawQuery = std::string(query);
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    if (!piece.empty()) {
      const size_t eq = piece.find('=');
      // Split before decoding, so an encoded separator stays in its value: "a=b%3Dc" gives the key
      // "a" and the value "b=c".
      link.query.emplace_back(UnescapeUrlComponent(piece.substr(0, eq), true),
                              eq == std::string_view::npos
                                  ? std::string()
                                  : UnescapeUrlComponent(piece.substr(eq + 1), true));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return link;
}

Event<const DeepLink&>& DeepLinks::linkActivated() { return Handlers(); }

void DeepLinks::Deliver(std::string_view uri) { Handlers().Raise(DeepLink::Parse(uri)); }

}  // namespace engine::device
