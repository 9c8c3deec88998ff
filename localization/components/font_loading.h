#pragma once

// How the font components load what a localized value names.

#include <functional>
#include <string>
#include <string_view>

#include "engine/content/assets.h"
#include "engine/core/reflection.h"

namespace Tovrin::Localizables {

enum class ELoadSource { FROM_RESOURCE = 0, FROM_ADDRESSABLE = 1 };

// A font value names the font asset by its part before the first "_" (all of it without one)
// and the font material by the whole value.
std::string FontAssetName(std::string_view fontValue);

// Calls done with the asset of that name, or with null when it cannot be had: built-in
// resources answer at once and silently, the content system later and with a warning on
// failure, any other source at once with null. The content handles are kept for the life of
// the process, as the fonts are.
void LoadFont(ELoadSource source, const std::string& name, std::function<void(engine::Font*)> done);
void LoadFont(ELoadSource source, const std::string& name,
              std::function<void(engine::FontAsset*)> done);
void LoadFontMaterial(ELoadSource source, const std::string& name,
                      std::function<void(engine::Material*)> done);

}  // namespace Tovrin::Localizables

template <>
struct engine::EnumNames<Tovrin::Localizables::ELoadSource> {
  static std::span<const engine::EnumEntry> Get();
};
