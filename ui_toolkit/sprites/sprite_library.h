#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/asset_reference.h"
#include "engine/content/data_asset.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace UIToolKit {

struct SpriteReferenceItem {
  std::string Key;  // the sprite name
  engine::AssetReference SpriteRef;

  template <class V>
  void VisitFields(V& v) {
    v("Key", Key);
    v("SpriteRef", SpriteRef);
  }
};

// Sprite names to loadable sprites. A library registers itself under its name while it is
// enabled (loaded or copied); a later library of the same name takes the place.
class SpriteLibrary : public engine::ScriptableObject {
 public:
  using Registry = std::map<std::string, engine::Ref<SpriteLibrary>, std::less<>>;
  static Registry& AllLibraries();

  // None for an empty name or one not registered.
  static SpriteLibrary* GetLibrary(std::string_view name);
  // The object's SetSpriteFromLibrary (added when missing) gets SetSprite; nothing without an
  // object.
  static void SetSpriteForGameObject(engine::GameObject* gameObject, std::string libraryName,
                                     std::string spriteName, std::function<void()> callback);
  static void SetMaterialForGameObject(engine::GameObject* gameObject, std::string libraryName,
                                       std::string spriteName, std::function<void()> callback);
  // Loads every library of the label and keeps a registered copy of each, whose sprites start
  // downloading. The completion runs whether the load succeeded or not. Warmup has no effect.
  static void RegisterSpriteLibraries(std::string_view label, std::function<void()> completion,
                                      bool warmup = false);
  static void RegisterSpriteLibraries(const engine::AssetLabelReference& label,
                                      std::function<void()> completion, bool warmup = false) {
    RegisterSpriteLibraries(label.RuntimeKey(), std::move(completion), warmup);
  }

  const std::string& LibraryName() const { return libraryName; }
  int GetSpriteCount() const { return static_cast<int>(spriteList.size()); }
  // The reference under the name, else the default sprite's.
  const engine::AssetReference& GetSpriteReference(std::string_view spriteName) const;
  const engine::AssetReference& operator[](std::string_view spriteName) const {
    return GetSpriteReference(spriteName);
  }
  // Starts a dependency download for every entry; nothing waits for them.
  void DownloadDependencies() const;
  // The keys in first-seen order, when isCacheNames is set.
  const std::vector<std::string>& SpriteNames() const { return spriteNames_; }

  void OnEnable() override;
  void OnDisable() override;

  std::string libraryName;
  bool verbose = false;
  engine::AssetReference defaultSprite;
  std::vector<SpriteReferenceItem> spriteList;
  bool isCacheNames = false;

  template <class V>
  void VisitFields(V& v) {
    v("libraryName", libraryName);
    v("verbose", verbose);
    v("defaultSprite", defaultSprite);
    v("spriteList", spriteList);
    v("isCacheNames", isCacheNames);
  }

 private:
  std::vector<std::string> spriteNames_;
  std::map<std::string, engine::AssetReference, std::less<>> sprites_;
};

}  // namespace UIToolKit
