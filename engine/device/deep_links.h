#pragma once

// The platform's deep-link service: links that open the application reach the handlers
// registered here. The back end (or a test) delivers them with Deliver.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/event.h"

namespace engine::device {

struct DeepLink {
  std::string uri;
  // The text after "?" up to any "#", as it stands in the link.
  std::string rawQuery;
  // The pairs of the query in their order, percent-decoded ("+" is a space); a piece without
  // "=" is a key with an empty value.
  std::vector<std::pair<std::string, std::string>> query;

  static DeepLink Parse(std::string_view uri);
};

class DeepLinks {
 public:
  static Event<const DeepLink&>& linkActivated();
  // Hands a link that opened the application to every registered handler (main thread).
  static void Deliver(std::string_view uri);
};

}  // namespace engine::device
