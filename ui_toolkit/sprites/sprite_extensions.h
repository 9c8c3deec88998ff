#pragma once

// The sprite-library operations of GameObjectExtensions (the others are in
// foundation/engine_utils/game_object_extensions.h).

#include <functional>
#include <string>

#include "engine/core/game_object.h"

namespace Tovrin::GameObjectExtensions {

// SpriteLibrary::SetSpriteForGameObject; the callback may be empty.
engine::GameObject* SetSpriteFromSpriteLibrary(engine::GameObject* gameObject,
                                               std::string libraryName, std::string spriteName,
                                               std::function<void()> callback);
engine::GameObject* SetImageFromSpriteLibrary(engine::GameObject* gameObject,
                                              std::string libraryName, std::string spriteName);
// Through the object's SetSpriteFromAtlas, added when missing.
engine::GameObject* SetSpriteFromSpriteAtlas(engine::GameObject* gameObject, std::string atlasName,
                                             std::string spriteName);

}  // namespace Tovrin::GameObjectExtensions
