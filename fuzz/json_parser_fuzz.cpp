// The own JSON parser on arbitrary text: both parse forms, then both writers.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "foundation/json/json.h"
#include "foundation/json/object_pool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace TovrinJSON;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool strip : {true, false}) {
    try {
      JSONNode node = strip ? JSON::Parse(text) : JSON::Parse<JSONNode>(text);
      (void)node.Serialize();
      (void)node.ToString();
      (void)node.AsInt();
      (void)node.AsFloat();
      (void)node.AsBool();
    } catch (const std::exception&) {
      // Parse errors are expected; crashes, leaks and undefined behaviour are not.
    }
    // Every parse, failed or not, gives its tokenizer back.
    if (Utilities::ObjectPool<Tokenizer>::IdleCount() == 0) std::abort();
  }
  return 0;
}
