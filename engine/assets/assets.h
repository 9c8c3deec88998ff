#pragma once

// The asset types that content files become besides templates and data assets: plain values
// below the content system, which makes them (engine/content/asset_loaders.cpp), and the
// interface, which shows them. Audio clips are engine/audio's.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

// A text file of a bundle, as text and as bytes.
class TextAsset : public Object {
 public:
  TextAsset() = default;
  explicit TextAsset(std::string text) : text_(std::move(text)) {}
  const std::string& text() const { return text_; }
  const std::string& bytes() const { return text_; }

 private:
  std::string text_;
};

// An image file. Pixels stay encoded in the file's bytes until a renderer decodes them; the
// engine knows where the image is and how large it is.
class Texture2D : public Object {
 public:
  Texture2D() = default;
  Texture2D(std::string path, int width, int height, std::string encoded = {})
      : path_(std::move(path)), encoded_(std::move(encoded)), width_(width), height_(height) {}
  // Where the image comes from: the bundle and the entry inside it.
  const std::string& path() const { return path_; }
  // The PNG file's bytes; empty for a texture made in code.
  const std::string& encoded() const { return encoded_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  std::string path_;
  std::string encoded_;
  int width_ = 0, height_ = 0;
};

// A rectangle of a texture: a whole PNG file, or one sprite of an atlas.
class Sprite : public Object {
 public:
  Sprite() = default;
  // A sprite that owns its texture.
  Sprite(std::unique_ptr<Texture2D> texture, Rect rect);
  // A sprite of a texture owned elsewhere (its atlas).
  Sprite(Texture2D* texture, Rect rect) : texture_(texture), rect_(rect) {}

  Texture2D* texture() const { return texture_; }
  const std::string& texturePath() const;
  Rect rect() const { return rect_; }
  Vector2 size() const { return {rect_.width, rect_.height}; }
  // The edges that a sliced image keeps unstretched, in pixels: left, bottom, right, top.
  Vector4 border() const { return border_; }
  void SetBorder(Vector4 border) { border_ = border; }
  bool hasBorder() const { return border_ != Vector4{}; }

 private:
  std::unique_ptr<Texture2D> ownTexture_;
  Texture2D* texture_ = nullptr;
  Rect rect_;
  Vector4 border_;
};

// Sprites cut from one texture; "atlas[sprite]" addresses name them.
class Atlas : public Object {
 public:
  Atlas() = default;
  explicit Atlas(std::unique_ptr<Texture2D> texture) : texture_(std::move(texture)) {}
  Texture2D* texture() const { return texture_.get(); }
  Sprite* GetSprite(std::string_view name) const;
  size_t spriteCount() const { return sprites_.size(); }
  // False when the name is taken.
  bool AddSprite(std::string name, Rect rect, Vector4 border = {});

 private:
  std::unique_ptr<Texture2D> texture_;
  std::vector<std::unique_ptr<Sprite>> sprites_;
};

// A TrueType or OpenType font file.
class Font : public Object {
 public:
  Font() = default;
  explicit Font(std::string data) : data_(std::move(data)) {}
  // The file's bytes, for the text back end.
  const std::string& data() const { return data_; }
  size_t dataSize() const { return data_.size(); }

 private:
  std::string data_;
};

// The font of the rich text renderer: the font file it draws with. Without one, the text
// back end's own default fonts draw.
class FontAsset : public Object {
 public:
  Font* sourceFontFile() const { return sourceFontFile_.get(); }
  void SetSourceFontFile(Font* font) { sourceFontFile_ = font; }

 private:
  Ref<Font> sourceFontFile_;
};

// A shader name with its colour, main texture and float properties.
class Material : public Object {
 public:
  Material() = default;
  const std::string& shader() const { return shader_; }
  void SetShader(std::string shader) { shader_ = std::move(shader); }
  Color color() const { return color_; }
  void SetColor(Color color) { color_ = color; }
  Texture2D* mainTexture() const { return mainTexture_.get(); }
  void SetMainTexture(Texture2D* texture) { mainTexture_ = texture; }
  float GetFloat(std::string_view name) const;
  void SetFloat(std::string name, float value) { floats_[std::move(name)] = value; }
  bool HasProperty(std::string_view name) const { return floats_.find(name) != floats_.end(); }
  // The texture the material file names, which it owns.
  void SetOwnTexture(std::unique_ptr<Texture2D> texture);

 private:
  std::string shader_;
  Color color_ = Color::white();
  std::unique_ptr<Texture2D> ownTexture_;
  Ref<Texture2D> mainTexture_;
  std::map<std::string, float, std::less<>> floats_;
};

// Facts read from file headers; false with the reason when the header is not sound.
bool ReadPngSize(std::string_view bytes, int& width, int& height, std::string& why);
// TrueType, OpenType or a collection of them.
bool IsFontFile(std::string_view bytes);

}  // namespace engine
