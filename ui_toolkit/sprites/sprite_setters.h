#pragma once

// Components that show one sprite loaded by name. Each holds the load of the sprite it shows
// and of the one it is loading; a newer request releases a load still running, and a sprite
// replaces the one shown only once it has loaded. Both loads are released with the component.

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "engine/assets/assets.h"
#include "engine/content/handle.h"
#include "engine/core/component.h"
#include "engine/ui/graphic.h"

namespace UIToolKit {

class SpriteSetter : public engine::Component {
 public:
  using SpriteHandle = engine::AsyncOperationHandle<engine::Sprite>;

  const SpriteHandle& currentHandle() const { return currentHandle_; }
  const SpriteHandle& loadingHandle() const { return loadingHandle_; }

  // Finds the components to show in, then asks for the names held.
  void Start() override;
  void OnDestroy() override;

 protected:
  SpriteSetter() = default;

  // The names given are kept; a request for the names last asked for only shows the loaded
  // sprite again (the callback stays the earlier one).
  void Request(std::string first, std::string second, std::function<void()> callback);
  // Where the sprite of these names loads from; none to leave everything as it is.
  virtual std::optional<std::string> AddressFor(const std::string& first,
                                                const std::string& second) const = 0;
  // The renderer beside the image: a sprite renderer unless a setter says otherwise.
  virtual void FindRenderer();
  virtual void ShowOnRenderer(engine::Sprite* sprite);

  std::string first_;
  std::string second_;
  std::function<void()> onSpriteSet_;
  engine::Ref<engine::Image> imageComp_;

 private:
  void OnLoaded(const SpriteHandle& handle);
  void Apply();

  engine::Ref<engine::SpriteRenderer> spriteRenderer_;
  std::optional<std::pair<std::string, std::string>> previousNames_;
  SpriteHandle currentHandle_;
  SpriteHandle loadingHandle_;
};

// A setter whose sprites come from a sprite library, by library and sprite name.
class LibrarySpriteSetter : public SpriteSetter {
 public:
  const std::string& LibraryName() const { return first_; }
  const std::function<void()>& OnSpriteSet() const { return onSpriteSet_; }

 protected:
  LibrarySpriteSetter() = default;
  std::optional<std::string> AddressFor(const std::string& first,
                                        const std::string& second) const override;
};

// A sprite of a sprite library, into the interface image and the sprite renderer.
class SetSpriteFromLibrary : public LibrarySpriteSetter {
 public:
  void SetSprite(std::string libraryName, std::string spriteName,
                 std::function<void()> callback = nullptr) {
    Request(std::move(libraryName), std::move(spriteName), std::move(callback));
  }
  const std::string& SpriteName() const { return second_; }

  template <class V>
  void VisitFields(V& v) {
    v("LibraryName", first_);
    v("SpriteName", second_);
  }
};

// A sprite of an atlas ("atlas[sprite]"), into the interface image and the sprite renderer.
class SetSpriteFromAtlas : public SpriteSetter {
 public:
  void SetSprite(std::string atlasName, std::string spriteName) {
    Request(std::move(atlasName), std::move(spriteName), nullptr);
  }
  const std::string& atlasName() const { return first_; }
  const std::string& spriteName() const { return second_; }

  template <class V>
  void VisitFields(V& v) {
    v("atlasName", first_);
    v("spriteName", second_);
  }

 protected:
  std::optional<std::string> AddressFor(const std::string& first,
                                        const std::string& second) const override;
};

// A sprite of a sprite library, into the interface image and as the main texture of the mesh
// renderer's material.
class SetMaterialFromLibrary : public LibrarySpriteSetter {
 public:
  void SetMaterial(std::string libraryName, std::string materialName,
                   std::function<void()> callback = nullptr) {
    Request(std::move(libraryName), std::move(materialName), std::move(callback));
  }
  const std::string& MaterialName() const { return second_; }

  template <class V>
  void VisitFields(V& v) {
    v("LibraryName", first_);
    v("MaterialName", second_);
  }

 protected:
  void FindRenderer() override;
  void ShowOnRenderer(engine::Sprite* sprite) override;

 private:
  engine::Ref<engine::MeshRenderer> meshRenderer_;
};

}  // namespace UIToolKit
