/*
 * Each loader turns an AssetSource, whose bytes and parsed JSON are already filled in, into one
 * finished object named after its file. Defects are raised as errors, from the header for binary
 * files and through a Reader for JSON ones. The registrations at the end run during static
 * initialization and are what makes the loaders reachable, since the functions themselves are
 * local to this file.
 */
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/assets.h"
#include "engine/audio/audio_clip.h"
#include "engine/content/asset_kinds.h"

// How the content system makes the asset types of engine/assets (and audio clips) from the
// files of a bundle.
namespace engine {
namespace {

// Binary files name their defects at the header.
[[noreturn]] void FailHeader(const AssetSource& source, const std::string& why) {
  throw ContentError(source.file, "header", why);
}

std::unique_ptr<Texture2D> ReadTexture(const AssetSource& source, const std::string& file,
                                       std::string_view bytes) {
  int width = 0, height = 0;
  std::string why;
  if (!ReadPngSize(bytes, width, height, why)) FailHeader(source, why);
  // The texture receives a copy of the whole file, and only the size is read from it here.
  return std::make_unique<Texture2D>(file, width, height, std::string(bytes));
}

// An image that a JSON file names by its path inside the same bundle.
std::unique_ptr<Texture2D> ReadNamedTexture(AssetSource::Reader& r, const AssetSource& source,
                                            const std::string& path) {
  std::string bytes, why;
  if (!source.bundle || !source.bundle->Read(path, bytes, why)) r.Fail(why);
  int width = 0, height = 0;
  if (!ReadPngSize(bytes, width, height, why)) r.Fail("'" + path + "': " + why);
  // Labels the texture with the image's own path, as source.file would name the JSON file that
  // refers to it.
  const std::string label = source.bundle->label() + ": " + path;
  return std::make_unique<Texture2D>(label, width, height, std::move(bytes));
}

std::unique_ptr<Object> LoadText(AssetSource& source) {
  // Moves the bytes out, so the source holds no usable content afterwards.
  auto asset = std::make_unique<TextAsset>(std::move(source.bytes));
  asset->SetName(source.DefaultName());
  return asset;
}

std::unique_ptr<Object> LoadSprite(AssetSource& source) {
  auto texture = ReadTexture(source, source.file, source.bytes);
  // The rectangle and the texture's name have to be set before the texture moves into the sprite
  // below.
  const Rect whole{0, 0, static_cast<float>(texture->width()),
                   static_cast<float>(texture->height())};
  texture->SetName(source.DefaultName());
  auto sprite = std::make_unique<Sprite>(std::move(texture), whole);
  sprite->SetName(source.DefaultName());
  return sprite;
}

// Reads the texture first, because each sprite's rectangle is checked against its size. One bad
// sprite fails the whole atlas.
std::unique_ptr<Object> LoadAtlas(AssetSource& source) {
  AssetSource::Reader r(source);
  const Json& doc = source.json;
  r.CheckKeys(doc, {"texture", "sprites"});
  std::unique_ptr<Texture2D> texture;
  {
    const std::string path = r.Name(doc, "texture");
    JsonReader::Step step(r, "texture");
    texture = ReadNamedTexture(r, source, path);
  }
  texture->SetName(source.DefaultName());
  // Taken now, since the texture pointer is empty after the move into the atlas.
  const float w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
  auto atlas = std::make_unique<Atlas>(std::move(texture));
  atlas->SetName(source.DefaultName());
  r.ForEach(doc, "sprites", true, [&](const Json& sprite, size_t) {
    r.CheckKeys(sprite, {"name", "rect", "border"});
    const std::string name = r.Name(sprite, "name");
    Rect rect;
    {
      const Json& given = r.Member(sprite, "rect");
      JsonReader::Step at(r, "rect");
      r.ReadValue(given, MakeFieldRef(rect));
      // A rectangle may touch the texture's edge but not cross it: in a texture 64 wide, a right
      // edge of 64 passes and 65 fails.
      if (rect.width <= 0 || rect.height <= 0 || rect.x < 0 || rect.y < 0 || rect.xMax() > w ||
          rect.yMax() > h)
        r.Fail("the rectangle of sprite '" + name + "' is empty or leaves the texture");
    }
    Vector4 border;
    if (const Json* given = r.Find(sprite, "border")) {
      JsonReader::Step at(r, "border");
      r.ReadValue(*given, MakeFieldRef(border));
      // x and z share the sprite's width, y and w its height. In a sprite 10 wide, x 6 with z 4
      // just fits, while x 6 with z 5 fails. A sprite without a border skips this check.
      if (border.x < 0 || border.y < 0 || border.z < 0 || border.w < 0 ||
          border.x + border.z > rect.width || border.y + border.w > rect.height)
        r.Fail("the border of sprite '" + name + "' is negative or wider than the sprite");
    }
    // AddSprite refusing the sprite is reported as a repeated name.
    if (!atlas->AddSprite(name, rect, border)) r.Fail("sprite '" + name + "' is named twice");
  });
  return atlas;
}

std::unique_ptr<Object> LoadFont(AssetSource& source) {
  // Checked while the bytes are still in the source; the next step moves them into the font.
  if (!IsFontFile(source.bytes)) FailHeader(source, "not a TrueType or OpenType font");
  auto font = std::make_unique<Font>(std::move(source.bytes));
  font->SetName(source.DefaultName());
  return font;
}

// The rich text renderer's font: {"font": {"asset": address}} names the font file it draws with,
// which is loaded first and held as long as the font asset.
std::unique_ptr<Object> LoadFontAsset(AssetSource& source) {
  AssetSource::Reader r(source);
  const Json& doc = source.json;
  r.CheckKeys(doc, {"font"});
  Ref<Font> file;
  {
    JsonReader::Step step(r, "font");
    // The reference is resolved by Reader::FindAsset, which fails the load when the font is not
    // available, so a missing font never gets as far as the new asset.
    r.ReadValue(r.Member(doc, "font"), MakeFieldRef(file));
  }
  auto asset = std::make_unique<FontAsset>();
  asset->SetName(source.DefaultName());
  asset->SetSourceFontFile(file.get());
  return asset;
}

// Every key is optional. An absent shader is set as an empty name, while an absent color, texture
// or float leaves the new material as it was constructed.
std::unique_ptr<Object> LoadMaterial(AssetSource& source) {
  AssetSource::Reader r(source);
  const Json& doc = source.json;
  r.CheckKeys(doc, {"shader", "color", "texture", "floats"});
  auto material = std::make_unique<Material>();
  material->SetName(source.DefaultName());
  material->SetShader(r.String(doc, "shader", ""));
  if (const Json* color = r.Find(doc, "color")) {
    JsonReader::Step step(r, "color");
    Color c;
    r.ReadValue(*color, MakeFieldRef(c));
    material->SetColor(c);
  }
  if (const Json* texture = r.Find(doc, "texture")) {
    JsonReader::Step step(r, "texture");
    auto made = ReadNamedTexture(r, source, r.String(*texture));
    // Uses the name given to the material above, so that step has to come first.
    made->SetName(material->name());
    material->SetOwnTexture(std::move(made));
  }
  if (const Json* floats = r.Find(doc, "floats")) {
    JsonReader::Step step(r, "floats");
    r.ExpectObject(*floats);
    for (auto& [key, value] : floats->items()) {
      JsonReader::Step at(r, key);
      // JSON numbers are narrowed to float here, and the key is passed on as written in the file.
      material->SetFloat(key, static_cast<float>(r.Number(value)));
    }
  }
  return material;
}

std::unique_ptr<Object> LoadAudioClip(AssetSource& source) {
  std::string why;
  // The string stores char, while the WAV reader takes a view of unsigned bytes.
  const auto* bytes = reinterpret_cast<const uint8_t*>(source.bytes.data());
  auto clip = AudioClip::FromWav({bytes, source.bytes.size()}, source.DefaultName(), &why);
  // A null clip is the failure signal, with the reason left in why.
  if (!clip) FailHeader(source, why);
  return clip;
}

// Register returns true, so the chain runs through to its end. The flag after the extensions says
// whether the file is parsed as JSON before loading; TextAsset passes false even though it lists
// ".json", so such a file arrives as raw text and is not searched for references. The last
// argument is the empty instance used for type matching.
[[maybe_unused]] const bool registered =
    AssetKinds::Register("TextAsset", {".txt", ".json", ".bytes", ".csv", ".xml"}, false, LoadText,
                         std::make_unique<TextAsset>()) &&
    AssetKinds::Register("Sprite", {".png"}, false, LoadSprite, std::make_unique<Sprite>()) &&
    AssetKinds::Register("Atlas", {".atlas.json"}, true, LoadAtlas, std::make_unique<Atlas>()) &&
    AssetKinds::Register("Font", {".ttf", ".otf", ".ttc"}, false, LoadFont,
                         std::make_unique<Font>()) &&
    AssetKinds::Register("FontAsset", {".fontasset.json"}, true, LoadFontAsset,
                         std::make_unique<FontAsset>()) &&
    AssetKinds::Register("Material", {".material.json"}, true, LoadMaterial,
                         std::make_unique<Material>()) &&
    AssetKinds::Register("AudioClip", {".wav"}, false, LoadAudioClip,
                         AudioClip::Create("", 0, 1, 44100));
}  // namespace

}  // namespace engine
