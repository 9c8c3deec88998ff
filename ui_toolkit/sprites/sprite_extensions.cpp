/*
 * Chainable helpers that pass names on to the sprite setter components and return the object they
 * were given. The sprite appears later if its load is still running.
 */
#include "ui_toolkit/sprites/sprite_extensions.h"

#include "ui_toolkit/sprites/sprite_library.h"
#include "ui_toolkit/sprites/sprite_setters.h"

namespace Tovrin::GameObjectExtensions {

using engine::GameObject;

// A null object is ignored by SetSpriteForGameObject and comes back as null; the callback is then
// dropped without running.
GameObject* SetSpriteFromSpriteLibrary(GameObject* gameObject, std::string libraryName,
                                       std::string spriteName, std::function<void()> callback) {
  UIToolKit::SpriteLibrary::SetSpriteForGameObject(gameObject, std::move(libraryName),
                                                   std::move(spriteName), std::move(callback));
  return gameObject;
}

GameObject* SetImageFromSpriteLibrary(GameObject* gameObject, std::string libraryName,
                                      std::string spriteName) {
  return SetSpriteFromSpriteLibrary(gameObject, std::move(libraryName), std::move(spriteName),
                                    nullptr);
}

// Unlike the library variants, this one uses the object directly, so it must not be null.
GameObject* SetSpriteFromSpriteAtlas(GameObject* gameObject, std::string atlasName,
                                     std::string spriteName) {
  gameObject->GetOrAddComponent<UIToolKit::SetSpriteFromAtlas>()->SetSprite(std::move(atlasName),
                                                                            std::move(spriteName));
  return gameObject;
}

}  // namespace Tovrin::GameObjectExtensions
