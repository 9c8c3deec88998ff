/*
 * Finds the object's text label in Awake and again in Start, then sets the material anew on each
 * update, overwriting one set elsewhere in between.
 */
#include "localization/components/set_tmp_material.h"

#include "engine/core/game_object.h"

namespace Tovrin::Localizables {

ENGINE_REGISTER_COMPONENT(SetTMPMaterial, "Tovrin.Localizables.SetTMPMaterial");

void SetTMPMaterial::Awake() { textComp_ = GetComponent<engine::TextLabel>(); }
void SetTMPMaterial::Start() { textComp_ = GetComponent<engine::TextLabel>(); }

void SetTMPMaterial::Update() {
  engine::Material* material = textMaterial.get();
  engine::TextLabel* text = textComp_.get();
  // Does nothing while the material or the label is absent.
  if (material && text) text->SetFontSharedMaterial(material);
}

}  // namespace Tovrin::Localizables
