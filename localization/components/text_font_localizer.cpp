/*
 * Applies a font value to the world and interface text renderers in two chained loads, first the
 * font asset and then its material. TakeRenderers has to run first, since the other steps reach
 * the renderers through the references it stores. Each load callback goes on only if the component
 * is alive and its lookup is still the current one.
 */
#include "localization/components/text_font_localizer.h"

#include "engine/core/game_object.h"

namespace Tovrin::Localizables {

bool TextFontLocalizer::ShouldDestroy() const {
  // With Retry set, a component that has not recorded a key stays; after that completed_ alone
  // decides.
  if (Persistent || (Retry && !localizeKey_)) return false;
  return completed_;
}

void TextFontLocalizer::TakeRenderers() {
  worldText_ = GetComponent<engine::WorldText>();
  interfaceText_ = GetComponent<engine::TextLabel>();
}

std::string TextFontLocalizer::ShownText() const {
  if (const engine::WorldText* world = worldText_.get()) return world->text();
  if (const engine::TextLabel* label = interfaceText_.get()) return label->text();
  return {};
}

bool TextFontLocalizer::RenderersShowText() const {
  if (const engine::WorldText* world = worldText_.get(); world && world->text().empty())
    return false;
  if (const engine::TextLabel* label = interfaceText_.get(); label && label->text().empty())
    return false;
  // Also reached when the object has neither renderer.
  return true;
}

void TextFontLocalizer::ApplyFontValue(uint64_t lookup, const std::string& value,
                                       engine::FontAsset* fallback) {
  const engine::Ref<engine::FontAsset> fallbackRef = fallback;
  const ELoadSource source = Source;
  LoadFont(source, FontAssetName(value),
           [self = engine::Ref<TextFontLocalizer>(this), lookup, value, fallbackRef,
            source](engine::FontAsset* font) {
             // If lookup 2 starts while the font of lookup 1 is loading, the first callback stops
             // here and never asks for its material.
             if (!self.IsAlive() || !self->IsCurrentLookup(lookup)) return;
             self->SetFont(font ? font : fallbackRef.get());
             LoadFontMaterial(source, value, [self, lookup](engine::Material* material) {
               // Checked again, because a newer lookup may have begun while the material was
               // loading.
               if (!self.IsAlive() || !self->IsCurrentLookup(lookup)) return;
               self->SetMaterial(material);
               self->completed_ = true;
             });
           });
}

void TextFontLocalizer::SetFont(engine::FontAsset* font) {
  if (engine::WorldText* world = worldText_.get()) world->SetFont(font);
  if (engine::TextLabel* label = interfaceText_.get()) label->SetFont(font);
}

void TextFontLocalizer::SetMaterial(engine::Material* material) {
  if (engine::WorldText* world = worldText_.get()) world->SetFontSharedMaterial(material);
  if (engine::TextLabel* label = interfaceText_.get()) label->SetFontSharedMaterial(material);
}

}  // namespace Tovrin::Localizables
