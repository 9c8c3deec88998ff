/*
 * Feeds broken and sound content to the catalog parser, the asset loader and the PNG and WAV
 * header readers, and checks what each reports. Catalog texts are put together from small JSON
 * snippets and parsed directly, where a defect surfaces as a thrown ContentError. The ContentTest
 * cases instead write files under a content root, start a load, run a frame and read the failure
 * from the handle and from the captured log. In both routes the tests pin down the file, the place
 * inside it and part of the message, so rewording an error in the engine can fail a test here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/audio/audio_clip.h"
#include "engine/content/catalog.h"
#include "engine/content/content.h"
#include "engine/content/json_reader.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "tests/engine/content/content_support.h"

namespace porrel::testing {
namespace {
using namespace engine;

// One defect: `text` is the whole input, `place` must match exactly, and `message` needs only to
// occur within the reported message.
struct Malformed {
  std::string text;
  std::string place;
  std::string message;
};

// Joins the snippets unchecked and unescaped, so callers put the commas between entries themselves
// and can pass broken JSON on purpose. This function shares its name with the class, but lookup of
// a name before `::` ignores functions, so `Catalog::Parse` still reaches the class.
std::string Catalog(const std::string& bundles, const std::string& assets) {
  return "{\"bundles\": [" + bundles + "], \"assets\": [" + assets + "]}";
}
// The valid bundle `b` that Asset() refers to; a case that uses Asset() without it would fail on
// the unknown bundle instead of on its own defect.
const std::string kBundle = R"({"name": "b", "provider": "local", "path": "b"})";
// `members` lands straight after the path and before the closing brace, so it has to be empty or
// begin with a comma, as in `, "colour": "red"`.
std::string Asset(const std::string& members) {
  return R"({"address": "A", "type": "TextAsset", "bundle": "b", "path": "a.txt")" + members + "}";
}

// Two kinds of place are expected. Text that is not JSON is located by line and column, while JSON
// of the wrong shape is located by a path of member names and zero-based indexes, with "/" for the
// root.
TEST(CatalogFormat, EachDefectIsOneErrorNamingTheFileAndThePlace) {
  const Malformed cases[] = {
      {"{\n  \"bundles\": [,\n}", "line 2, column 15", "malformed JSON"},
      {"[]", "/", "expected an object"},
      {R"({"assets": []})", "/", "missing member 'bundles'"},
      {Catalog(R"({"name": "b", "provider": "local", "path": "../outside"})", ""),
       "/bundles/0/path", "'..' part"},
      {Catalog(R"({"name": "b", "provider": "local", "path": "/etc"})", ""), "/bundles/0/path",
       "absolute path"},
      {Catalog(kBundle + "," + kBundle, ""), "/bundles/1/name", "listed twice"},
      {Catalog(R"({"name": "b", "provider": "local", "path": "b", "dependencies": ["c"]})", ""),
       "/bundles/0/dependencies", "no bundle is named 'c'"},
      {Catalog(R"({"name": "b", "provider": "x", "path": "b", "options": {"crc": -1}})", ""),
       "/bundles/0/options/crc", "out of range"},
      {Catalog(R"({"name": "b", "provider": "x", "path": "b", "size": 1.5})", ""),
       "/bundles/0/size", "whole number"},
      {Catalog(R"({"name": "b", "provider": "x", "path": "b", "installed": true})", ""),
       "/bundles/0/installed", "only a local bundle can be installed"},
      {Catalog(R"({"name": "b", "provider": "local", "path": "../lib", "installed": true})", ""),
       "/bundles/0/path", "'..' part"},
      {Catalog(kBundle, Asset(R"(, "colour": "red")")), "/assets/0/colour",
       "unknown member 'colour'"},
      {Catalog(kBundle, Asset("") + "," + Asset("")), "/assets/1/address", "listed twice"},
      {Catalog(kBundle, R"({"address": "A", "type": "Bread", "bundle": "b", "path": "a"})"),
       "/assets/0/type", "'Bread' is neither an asset kind"},
      {Catalog(kBundle, R"({"address": "A", "type": "Sprite", "bundle": "z", "path": "a"})"),
       "/assets/0/bundle", "no bundle is named 'z'"},
      {Catalog(kBundle,
               R"({"address": "A", "type": "Sprite", "bundle": "b", "path": "a/../../x"})"),
       "/assets/0/path", "'..' part"},
      {Catalog(kBundle, R"({"address": "", "type": "Sprite", "bundle": "b", "path": "a"})"),
       "/assets/0/address", "is empty"},
      {Catalog(kBundle, Asset(R"(, "labels": ["ok", 3])")), "/assets/0/labels/1",
       "expected a string"},
      {Catalog(R"({"name": "b", "provider": "x", "path": "http://h:{port}/b.zip"})", ""),
       "/bundles/0/path", "the path names {port}, which is not set"},
      {Catalog(R"({"name": "b", "provider": "x", "path": "p", "source": "../up"})", ""),
       "/bundles/0/source", "'..' part"},
  };
  for (auto& c : cases) {
    try {
      // No variables are passed here, which is why the case with `{port}` in its path fails as not
      // set.
      Catalog::Parse(c.text, "content/catalog.json");
      // Reached only when Parse returns normally. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ContentError& e) {
      // File and place are compared whole and the message by substring, so the wording around the
      // key phrase may change freely.
      EXPECT_EQ(e.file(), "content/catalog.json");
      EXPECT_EQ(e.place(), c.place) << e.what();
      EXPECT_NE(e.message().find(c.message), std::string::npos) << e.what();
    }
  }
}

// The counterpart of the defects above: the optional members must come through with their values,
// not merely be tolerated.
TEST(CatalogFormat, ASoundCatalogKeepsEverythingItSays) {
  const auto catalog = Catalog::Parse(
      Catalog(R"({"name": "b", "provider": "remote", "path": "https://h/b.zip", "size": 12,
                  "options": {"hash": "ab", "crc": 4294967295, "timeout": 5, "redirectLimit": 2,
                              "retryCount": 3}})",
              Asset(R"(, "labels": ["x", "y"])")),
      "catalog.json");
  const CatalogBundle* b = catalog.FindBundle("b");
  // Fatal on purpose, because the lines below dereference both the bundle and its options.
  ASSERT_TRUE(b && b->options);
  EXPECT_EQ(b->size, 12);
  // 4294967295 is 2^32 - 1, the largest 32-bit unsigned value; reading the CRC through a signed
  // 32-bit integer would lose it.
  EXPECT_EQ(b->options->crc, 4294967295u);
  EXPECT_EQ(b->options->retryCount, 3);
  EXPECT_EQ(catalog.WithLabel("y").size(), 1u);
  EXPECT_EQ(catalog.FindAsset("A")->path, "a.txt");
}

// A bundle's path takes the variables it names; one that the content build makes from a folder
// is served from that folder while the catalog is read as it stands.
TEST(CatalogFormat, VariablesFillPathsAndASourceFolderStandsInForItsBuiltBundle) {
  const std::string remote =
      R"({"name": "r", "provider": "remote", "path": "http://cdn.localhost:{port}/{name}.zip",
          "options": {"crc": 7, "retryCount": 3}})";
  // `{missing}` is deliberately absent from the variables. Parsing succeeds all the same, because
  // `source` takes the place of this path, so the path must not be expanded before that choice is
  // made.
  const std::string built =
      R"({"name": "s", "provider": "remote", "path": "http://cdn.localhost:{missing}/s.zip",
          "size": 99, "options": {"crc": 7}, "source": "base/sprites"})";
  const auto catalog = Catalog::Parse(Catalog(remote + "," + built, ""), "catalog.json",
                                      {{"port", "8766"}, {"name", "sprites"}});
  EXPECT_EQ(catalog.FindBundle("r")->path, "http://cdn.localhost:8766/sprites.zip");
  const CatalogBundle* source = catalog.FindBundle("s");
  EXPECT_EQ(source->provider, "local");
  EXPECT_EQ(source->path, "base/sprites");
  EXPECT_FALSE(source->options) << "the folder has no CRC of its own";
}

// The refused values carry characters with a meaning of their own in a URL or a path template: `@`
// ends the user part, `/` starts the path, `:` introduces a port, and braces name another
// variable. An empty value is refused too.
TEST_F(ContentTest, AVariableTakesOnlyAValueThatCannotChangeWhatAnAddressNames) {
  LogCapture log;
  for (const char* bad : {"", "80@evil.example", "a/b", "x y", "{port}", "8766:1"})
    EXPECT_FALSE(Content::SetCatalogVariable("port", bad)) << bad;
  // Six refused values and six errors: each refusal is logged exactly once.
  EXPECT_EQ(log.Count(LogLevel::Error), 6u);
  // Letters, digits, hyphen, dot and underscore are accepted together, so a host label works as a
  // value as well as a number.
  EXPECT_TRUE(Content::SetCatalogVariable("port", "cdn-2.example_1"));
}

TEST_F(ContentTest, AMalformedCatalogIsOneErrorLineAndNoCatalog) {
  // Initialize is called by hand below with a changed catalog, so the engine is reset first.
  Engine::Reset();
  // This asset has an unknown type and also lacks its bundle and path. Only the type is reported,
  // since the first defect found ends the parse.
  Write("catalog.json", Catalog(kBundle, R"({"address": "A", "type": "Bread"})"));
  LogCapture log;
  EXPECT_FALSE(Content::Initialize(root()));
  EXPECT_FALSE(Content::IsInitialized());
  // Fatal if the count is wrong, because the next line takes the front of the entries.
  ASSERT_EQ(log.Count(LogLevel::Error), 1u);
  const std::string line = log.entries().front().message;
  EXPECT_NE(line.find("catalog.json: at /assets/0/type"), std::string::npos) << line;
}

TEST_F(ContentTest, AMalformedTemplateFailsItsLoadWithOneErrorNamingTheFileAndThePlace) {
  const Malformed cases[] = {
      {"{\n  \"name\": \"T\",\n  \"children\": [}\n}", "line 3, column 16", "malformed JSON"},
      {R"({"components": [{"type": "Tests.Nope"}]})", "/components/0/type",
       "'Tests.Nope' is not a registered component type"},
      {R"({"components": [{"type": "Tests.Holder", "fields": {"sped": 1}}]})",
       "/components/0/fields/sped", "'Tests.Holder' has no field 'sped'"},
      {R"({"components": [{"type": "Tests.Holder", "fields": {"speed": "fast"}}]})",
       "/components/0/fields/speed", "expected a number"},
      {R"({"components": [{"type": "Tests.Holder", "fields": {"target": {"ref": "Lid"}}}]})",
       "/components/0/fields/target/ref", "has no child 'Lid'"},
      {R"({"components": [{"type": "Tests.Holder", "fields": {"target": {"ref": ".."}}}]})",
       "/components/0/fields/target/ref", "leaves the template"},
      {R"({"components": [{"type": "Tests.Holder", "fields": {"peer": {"ref": "Child"}}}],
           "children": [{"name": "Child"}]})",
       "/components/0/fields/peer/ref", "object 'Child' has no porrel::testing::Holder"},
      {R"({"components": [{"type": "Tests.Holder", "fields": {"icon": {"asset": "Hello"}}}]})",
       "/components/0/fields/icon/asset", "asset 'Hello' is not a engine::Sprite"},
      {R"({"components": [{"type": "Tests.Holder", "fields": {"list": {"ref": "."}}}]})",
       "/components/0/fields/list", "expected an array"},
      {R"({"transform": {}, "rect": {}})", "/", "a 'transform' or a 'rect', not both"},
      {R"({"transform": {"position": [1, 2]}})", "/transform/position", "array of 3 numbers"},
      {R"({"children": [{"tag": "x"}]})", "/children/0", "missing member 'name'"},
      {R"({"active": "yes"})", "/active", "expected true or false"},
  };
  // Messages name the bundle first and then the entry inside it, so the leading `base/` of the
  // path written below does not appear in the entry.
  const std::string file = "bundle 'base' (base): broken/template.template.json";
  for (auto& c : cases) {
    // The same file is rewritten for each case and loaded under the same address. A failed load
    // must therefore leave no cached result, or a later case would see an earlier message.
    Write("base/broken/template.template.json", c.text);
    LogCapture log;
    auto load = Content::LoadAssetAsync<GameObject>("Broken");
    Frames(1);
    ASSERT_EQ(load.Status(), AsyncOperationStatus::Failed) << c.text;
    const std::string expected = file + ": at " + c.place + ": ";
    const std::string& message = *load.OperationException();
    // `rfind(expected, 0)` can match only at position 0, which makes this a "starts with" check
    // without searching the rest.
    EXPECT_EQ(message.rfind(expected, 0), 0u) << message;
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    ASSERT_EQ(log.Count(LogLevel::Error), 1u) << c.text;
    // The handle and the log must carry the same text, so that a reader of either sees the full
    // place.
    EXPECT_EQ(log.entries().front().message, message);
  }
}

TEST_F(ContentTest, MalformedFilesOfTheOtherKindsFailTheirLoadsTheSameWay) {
  // Here `expected` holds place and message in one substring, unlike Malformed, which keeps them
  // apart.
  struct Case {
    std::string address, path, text, expected;
  };
  // The numbers sit just past a limit: the rectangle at x 60 with width 8 ends at 68, outside the
  // texture, and border parts of 4 and 5 add up to 9 in a sprite 8 wide. The WAV text is built
  // with an explicit length of 12, because a plain literal would stop at its first NUL.
  const Case cases[] = {
      {"Counter B", "base/data/b.asset.json", R"({"type": "Tests.Holder"})",
       "data/b.asset.json: at /type: 'Tests.Holder' is not a registered data-asset type"},
      {"Counter B", "base/data/b.asset.json",
       R"({"type": "Tests.Counter", "fields": {"mode": "Up"}})",
       "at /fields/mode: 'Up' is not a member of porrel::testing::Mode (Off, On)"},
      {"Counter B", "base/data/b.asset.json",
       R"({"type": "Tests.Counter", "fields": {"value": 1e10}})",
       "at /fields/value: expected a whole number"},
      {"Icons", "base/atlases/icons.atlas.json",
       R"({"texture": "atlases/icons.png", "sprites": [{"name": "a", "rect": [60, 0, 8, 8]}]})",
       "at /sprites/0/rect: the rectangle of sprite 'a' is empty or leaves the texture"},
      {"Icons", "base/atlases/icons.atlas.json",
       R"({"texture": "atlases/icons.png",
           "sprites": [{"name": "a", "rect": [0, 0, 8, 8], "border": [4, 0, 5, 0]}]})",
       "at /sprites/0/border: the border of sprite 'a' is negative or wider than the sprite"},
      {"Icons", "base/atlases/icons.atlas.json", R"({"texture": "../icons.png", "sprites": []})",
       "at /texture: entry '../icons.png' is refused"},
      {"Glow", "base/materials/glow.material.json", R"({"color": "#12"})",
       "at /color: expected a colour"},
      {"Star", "base/sprites/star.png", "GIF89a", "sprites/star.png: at header: not a PNG image"},
      {"Beep", "base/audio/beep.wav", std::string("RIFF\x04\0\0\0WAVE", 12),
       "at header: WAV beep: there is no fmt chunk"},
      {"Tiny Font", "base/fonts/tiny.ttf", "wOFF", "at header: not a TrueType or OpenType font"},
  };
  for (auto& c : cases) {
    Write(c.path, c.text);
    LogCapture log;
    // Loading as Object, the common base, lets one loop serve data assets, atlases, materials,
    // images, sounds and fonts.
    auto load = Content::LoadAssetAsync<Object>(c.address);
    Frames(1);
    ASSERT_EQ(load.Status(), AsyncOperationStatus::Failed) << c.text;
    EXPECT_NE(load.OperationException()->find(c.expected), std::string::npos)
        << *load.OperationException();
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  }
}

TEST_F(ContentTest, AssetsThatNameEachOtherFailInsteadOfWaitingForever) {
  // The two files form a cycle, A to B to A. A loader that simply waited for each dependency would
  // never finish either one.
  Write("base/data/a.asset.json",
        R"({"type": "Tests.Counter", "fields": {"next": {"asset": "Counter B"}}})");
  Write("base/data/b.asset.json",
        R"({"type": "Tests.Counter", "fields": {"next": {"asset": "Counter A"}}})");
  auto a = Content::LoadAssetAsync<Counter>("Counter A");
  Frames(1);
  ASSERT_EQ(a.Status(), AsyncOperationStatus::Failed);
  EXPECT_NE(a.OperationException()->find("name each other"), std::string::npos)
      << *a.OperationException();
  EXPECT_TRUE(Counter::Notes().empty());

  // The shortest cycle, an asset that names itself, asked for directly rather than through another
  // asset.
  Write("base/data/b.asset.json",
        R"({"type": "Tests.Counter", "fields": {"next": {"asset": "Counter B"}}})");
  auto b = Content::LoadAssetAsync<Counter>("Counter B");
  Frames(1);
  EXPECT_EQ(b.Status(), AsyncOperationStatus::Failed) << "naming itself";

  // Nothing was left behind: a sound file loads afterwards.
  Write("base/data/b.asset.json", R"({"type": "Tests.Counter", "fields": {"value": 5}})");
  // Only B's file was repaired; A's still names B. Success here shows that neither failed load is
  // remembered, and the 5 read through `next` comes from the new B.
  auto again = Content::LoadAssetAsync<Counter>("Counter A");
  Frames(1);
  ASSERT_EQ(again.Status(), AsyncOperationStatus::Succeeded) << *again.OperationException();
  EXPECT_EQ(again.Result()->next->value, 5);
}

TEST(FileHeaders, PngAndWavHeadersAreReadWithinTheirBounds) {
  // 33 bytes are the least a PNG needs up to its image size: 8 of signature and 25 of IHDR chunk
  // (length 4, type 4, data 13, CRC 4). The checks below fail one after the other as more of these
  // bytes are filled in.
  std::string png(33, '\0');
  png.replace(0, 8, "\x89PNG\r\n\x1a\n", 8);
  int w = 0, h = 0;
  std::string why;
  EXPECT_FALSE(ReadPngSize(png.substr(0, 20), w, h, why));
  EXPECT_EQ(why, "the PNG image is truncated");
  EXPECT_FALSE(ReadPngSize(png, w, h, why));
  EXPECT_EQ(why, "the PNG image does not begin with its IHDR header");
  // Writes the chunk length 13 and the type IHDR. The count of 8 is needed because the literal
  // begins with NULs. The CRC bytes stay zero, so the next read gets past the type and fails on
  // the checksum.
  png.replace(8, 8, "\0\0\0\x0dIHDR", 8);
  EXPECT_FALSE(ReadPngSize(png, w, h, why));
  EXPECT_EQ(why, "the PNG header is damaged (CRC mismatch)");

  // The size the data chunk declares and the number of bytes that really follow are separate
  // arguments, so that a header can promise more than the file holds.
  auto wav = [](uint32_t dataSize, size_t bodySize, uint16_t encoding) {
    // Twenty bytes: RIFF, a size filled in below, WAVE, the `fmt ` tag and its length of 16. The
    // explicit count keeps the embedded NULs.
    std::string s("RIFF\0\0\0\0WAVEfmt \x10\0\0\0", 20);
    // Fields are little-endian: the encoding, 2 channels, the rate 0xAC44 = 44100, a byte rate
    // left at zero, 4 bytes per frame and 16 bits per sample.
    const unsigned char fmt[16] = {static_cast<unsigned char>(encoding),
                                   static_cast<unsigned char>(encoding >> 8),
                                   2,
                                   0,
                                   0x44,
                                   0xAC,
                                   0,
                                   0,
                                   0,
                                   0,
                                   0,
                                   0,
                                   4,
                                   0,
                                   16,
                                   0};
    s.append(reinterpret_cast<const char*>(fmt), 16);
    s += "data";
    // Written byte by byte, lowest first, so the result does not depend on the byte order of the
    // machine.
    for (int i = 0; i < 4; ++i) s += static_cast<char>((dataSize >> (8 * i)) & 0xFF);
    s.append(bodySize, '\0');
    // The RIFF size excludes its own tag and size field, hence the 8, and can be set only once the
    // body is in place. With an 8-byte body the file has 52 bytes and the field holds 44.
    const uint32_t riff = static_cast<uint32_t>(s.size() - 8);
    for (int i = 0; i < 4; ++i) s[4 + i] = static_cast<char>((riff >> (8 * i)) & 0xFF);
    return s;
  };
  auto read = [&](const std::string& bytes) {
    return AudioClip::FromWav({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()},
                              "clip", &why);
  };
  // 44100 * 4 bytes at 4 bytes per frame are 44100 frames, one second. `samples()` counts frames,
  // not the 88200 single values of the two channels.
  const auto clip = read(wav(44100 * 4, 44100 * 4, 1));
  ASSERT_TRUE(clip) << why;
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->frequency(), 44100);
  EXPECT_EQ(clip->samples(), 44100);
  // In the first case the declared size plus the 44 header bytes would wrap in 32 bits to 28 and
  // seem to fit the 52-byte file, so the bound has to be checked without that overflow. The others
  // have an encoding other than 1, a data chunk with no `fmt ` before it, and a `fmt ` length that
  // runs past the end.
  for (const std::string& bad :
       {wav(0xFFFFFFF0u, 8, 1), wav(8, 8, 2), std::string("RIFF\0\0\0\0WAVEdata\x08\0\0\0", 20),
        std::string("RIFF\0\0\0\0WAVEfmt \xff\xff\xff\xff", 20)}) {
    // Cleared so that a reason left by the previous read cannot satisfy the check below.
    why.clear();
    EXPECT_FALSE(read(bad));
    EXPECT_FALSE(why.empty());
  }
}

}  // namespace
}  // namespace porrel::testing
