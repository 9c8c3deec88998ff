// The deep-link parser on arbitrary links: every pair it gives comes from the link's query.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/device/deep_links.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view uri(reinterpret_cast<const char*>(data), size);
  const auto link = engine::device::DeepLink::Parse(uri);
  if (link.uri != uri) std::abort();
  if (!link.rawQuery.empty() && uri.find(link.rawQuery) == std::string_view::npos) std::abort();
  // Decoding never makes a text longer, and every pair stands for one piece of the query.
  size_t decoded = 0;
  for (const auto& [key, value] : link.query) decoded += key.size() + value.size();
  if (decoded > link.rawQuery.size()) std::abort();
  return 0;
}
