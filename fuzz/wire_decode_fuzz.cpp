// The wire decoder on arbitrary input: as wire string text, as zlib bytes and as JSON text, read
// into an untagged model, a tagged abstract family and a model with every kind of field.

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/core/log.h"
#include "foundation/codec/json_util.h"
#include "tests/support/wire_models.h"

namespace {
const bool kSetUp = [] {
  engine::Log::SetConsoleEnabled(false);  // failures log a line each
  Tovrin::CodecUtil::SetMaxDecompressedSize(1 << 20);
  return true;
}();

template <class F>
void Try(F&& f) {
  try {
    f();
  } catch (const engine::serial::ReadError&) {
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace porrel::testing;
  using Tovrin::JsonUtil;
  (void)kSetUp;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::span<const uint8_t> bytes(data, size);
  Try([&] {
    if (auto p = JsonUtil::DecompressJson<Packet>(text)) (void)JsonUtil::ToJson(*p);
  });
  Try([&] {
    if (auto r = JsonUtil::DecompressJson<Request>(text)) (void)JsonUtil::CompressJsonAsString(*r);
  });
  Try([&] {
    if (auto r = JsonUtil::DecompressJson<Reply>(bytes)) (void)JsonUtil::ToJson(*r);
  });
  Try([&] {
    if (auto r = JsonUtil::FromJson<Reply>(text)) (void)JsonUtil::ToJson(*r);
  });
  return 0;
}
