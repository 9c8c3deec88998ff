#pragma once

#include <optional>
#include <string>

#include "engine/content/assets.h"
#include "engine/ui/text_renderer.h"
#include "localization/components/font_loading.h"
#include "localization/components/localizing_component.h"

namespace Tovrin::Localizables {

// What the two text-renderer font components share: the object's renderers, and a font value
// applied as its font asset and then its material.
class TextFontLocalizer : public LocalizingComponent {
 public:
  ELoadSource Source = ELoadSource::FROM_RESOURCE;

  // Stays while persistent, or while retrying before a key was looked up.
  bool ShouldDestroy() const override;
  bool completed() const { return completed_; }

 protected:
  void TakeRenderers();
  bool HasRenderer() const { return worldText_.IsAlive() || interfaceText_.IsAlive(); }
  // The shown text: the world renderer's when there is one, else the interface renderer's.
  std::string ShownText() const;
  // False when a renderer that is there shows an empty text.
  bool RenderersShowText() const;

  // Loads the font asset and then the material that the value names and sets them on each
  // renderer; fallback stands in for a font that did not load. Completes the lookup.
  void ApplyFontValue(uint64_t lookup, const std::string& value, engine::FontAsset* fallback);

  std::optional<std::string> localizeKey_;
  std::optional<std::string> language_;
  bool completed_ = false;

 private:
  void SetFont(engine::FontAsset* font);
  void SetMaterial(engine::Material* material);

  engine::Ref<engine::WorldText> worldText_;
  engine::Ref<engine::TextLabel> interfaceText_;
};

}  // namespace Tovrin::Localizables
