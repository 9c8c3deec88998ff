#pragma once

#include <functional>
#include <string>

namespace Porrel::SoundHook {

// The game core posts its sound events here until the sound manager takes them; with no
// poster set a post does nothing, as a post without a sound manager does.
using Poster = std::function<void(const std::string& eventName, float probability)>;
void SetPoster(Poster poster);
void PostEvent(const std::string& eventName, float probability);

}  // namespace Porrel::SoundHook
