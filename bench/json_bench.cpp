// The own JSON parser against nlohmann on the same texts, and the wire string form against raw
// zlib and Base64 of the same bytes.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/base/base64.h"
#include "foundation/codec/codec_util.h"
#include "foundation/codec/json_util.h"
#include "foundation/json/json.h"
#include "tests/support/wire_models.h"

namespace {
using namespace porrel::testing;

// zlib takes a few hundred kilobytes of state per stream; without this the allocator hands
// that memory back to the kernel after every iteration, and page faults swamp both sides of
// each comparison.
[[maybe_unused]] const bool kQuietAllocator = [] {
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  return true;
}();

// A flat localization file of about 20 KB, pretty-printed like the shipped ones.
std::string LocalizationText() {
  static const std::string text = [] {
    const char* samples[] = {
        "Play",
        "Level {0} cleared!",
        "Not enough \\\"coins\\\"\\n try again",
        "\xE6\x8C\x91\xE6\x88\x98\xE5\x85\xB3\xE5\x8D\xA1",
        "Caf\xC3\xA9 ouvert",
        "Your order of {1} dishes is ready to serve.",
    };
    std::string s = "{\n    \"_lang\": \"loc_en\",\n";
    for (int i = 0; s.size() < 20000; ++i) {
      s += "    \"screen.section" + std::to_string(i % 17) + ".key" + std::to_string(i) + "\": \"" +
           samples[i % 6] + "\",\n";
    }
    s += "    \"end\": \"\"\n}\n";
    return s;
  }();
  return text;
}

// A document of about 1 MB: records with numbers, strings, booleans and small arrays.
std::string DocumentText() {
  static const std::string text = [] {
    std::string s = "{\"LevelDesignObjects\":[";
    for (int i = 0; s.size() < 1000000; ++i) {
      if (i) s += ',';
      s += "{\"Level\":" + std::to_string(i) + ",\"Goal\":" + std::to_string(100 + i * 7) +
           ",\"Speed\":" + std::to_string(i % 10) + ".25,\"Name\":\"Kitchen " + std::to_string(i) +
           "\",\"Enabled\":" + (i % 3 ? "true" : "false") +
           ",\"Types\":[101,102,103,205,306],\"Patience\":-" + std::to_string(i % 5) +
           ".5e1,\"Note\":null}";
    }
    s += "]}";
    return s;
  }();
  return text;
}

const std::string& Input(int64_t which) {
  static const std::string loc = LocalizationText();
  static const std::string doc = DocumentText();
  return which == 0 ? loc : doc;
}

void Label(benchmark::State& state) {
  state.SetLabel(state.range(0) == 0 ? "localization 20 KB" : "document 1 MB");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Input(state.range(0)).size()));
}

void BM_TovrinJsonParse(benchmark::State& state) {
  const std::string& text = Input(state.range(0));
  for (auto _ : state)
    benchmark::DoNotOptimize(TovrinJSON::JSON::Parse<TovrinJSON::JSONNode>(text));
  Label(state);
}
BENCHMARK(BM_TovrinJsonParse)->Arg(0)->Arg(1);

void BM_NlohmannParse(benchmark::State& state) {
  const std::string& text = Input(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
  Label(state);
}
BENCHMARK(BM_NlohmannParse)->Arg(0)->Arg(1);

// With comment removal first, the untyped parse.
void BM_TovrinJsonParseStripComments(benchmark::State& state) {
  const std::string& text = Input(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(TovrinJSON::JSON::Parse(text));
  Label(state);
}
BENCHMARK(BM_TovrinJsonParseStripComments)->Arg(0)->Arg(1);

// Comment removal over 1 MB of comment openers without their end ("//" or "/* "): one pass,
// not one per opener.
void BM_TovrinJsonStripUnclosedComments(benchmark::State& state) {
  const std::string unit = state.range(0) == 0 ? "//" : "/* ";
  std::string text;
  while (text.size() < (1u << 20)) text += unit;
  for (auto _ : state) benchmark::DoNotOptimize(TovrinJSON::JSON::StripComments(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TovrinJsonStripUnclosedComments)->Arg(0)->Arg(1);

// A login request packet as the client sends it.
const Packet& LoginPacket() {
  static const Packet packet = [] {
    LoginData data;
    data.localTime = engine::DateTime(2024, 3, 5, 12, 0, 0, 250, engine::DateTimeKind::Local);
    data.clientVersion = "1.4.2";
    data.language = "loc_en";
    Login login;
    login.platform = "guest";
    login.userID = "5f7b2c1e-9a0d-4c3b-8e6f-1a2b3c4d5e6f";
    login.token = "a0b1c2d3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b9";
    login.loginData = *Tovrin::JsonUtil::CompressJsonAsString(data);
    Packet p;
    p.requestID = login.requestID;
    p.requestMessageData = *Tovrin::JsonUtil::CompressJsonAsString(login);
    p.requestSignature = Tovrin::CodecUtil::Sha1(*p.requestMessageData);
    return p;
  }();
  return packet;
}

void BM_WireEncode(benchmark::State& state) {
  const Packet& packet = LoginPacket();
  for (auto _ : state) benchmark::DoNotOptimize(Tovrin::JsonUtil::CompressJsonAsString(packet));
}
BENCHMARK(BM_WireEncode);

void BM_WireDecode(benchmark::State& state) {
  const std::string wire = *Tovrin::JsonUtil::CompressJsonAsString(LoginPacket());
  for (auto _ : state)
    benchmark::DoNotOptimize(Tovrin::JsonUtil::DecompressJson<Packet>(std::string_view(wire)));
}
BENCHMARK(BM_WireDecode);

// zlib and Base64 alone over the same JSON bytes.
void BM_RawZlibBase64Encode(benchmark::State& state) {
  const std::string json = Tovrin::JsonUtil::ToJson(LoginPacket());
  for (auto _ : state) {
    auto bytes = Tovrin::CodecUtil::Compress(json);
    benchmark::DoNotOptimize('"' + engine::Base64Encode(*bytes) + '"');
  }
}
BENCHMARK(BM_RawZlibBase64Encode);

void BM_RawZlibBase64Decode(benchmark::State& state) {
  const std::string wire = *Tovrin::JsonUtil::CompressJsonAsString(LoginPacket());
  const std::string_view inner(wire.data() + 1, wire.size() - 2);
  for (auto _ : state) {
    auto bytes = engine::Base64Decode(inner);
    benchmark::DoNotOptimize(Tovrin::CodecUtil::Decompress(*bytes));
  }
}
BENCHMARK(BM_RawZlibBase64Decode);

}  // namespace
