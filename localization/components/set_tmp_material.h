#pragma once

#include "engine/content/assets.h"
#include "engine/core/component.h"
#include "engine/ui/text_renderer.h"

namespace Tovrin::Localizables {

// Forces one shared font material on the object's interface text renderer every frame.
class SetTMPMaterial : public engine::Component {
 public:
  engine::Ref<engine::Material> textMaterial;

  template <class V>
  void VisitFields(V& v) {
    v("textMaterial", textMaterial);
  }

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  engine::Ref<engine::TextLabel> textComp_;
};

}  // namespace Tovrin::Localizables
