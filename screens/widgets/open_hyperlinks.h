#pragma once

// Makes the links of an interface text clickable: the link under the pointer is highlighted
// (its vertex colours saved and given back when the pointer leaves it) and a clicked link opens
// its identifier as an address, which must be http, https or mailto. Without a text on the
// object it does nothing.

#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text_renderer.h"

namespace Tovrin::Common::UI {

class OpenHyperlinks : public engine::Component, public engine::IPointerClickHandler {
 public:
  using VertexColors = std::vector<engine::Color32>;
  // The colour of vertex `vertex` (an index into the mesh) of the character at `position` in
  // the link, given its colour now.
  using ColorFunction =
      std::function<engine::Color32(int position, int vertex, engine::Color32 current)>;

  bool doesColorChangeOnHover = true;
  engine::Color hoverColor{60.0f / 255.0f, 120.0f / 255.0f, 1.0f, 1.0f};

  bool isLinkHighlighted() const { return _currentLink != -1; }
  int currentLink() const { return _currentLink; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;
  void OnPointerClick(engine::PointerEventData& data) override;

  // Colours the characters of a link and gives back, for each character, a copy of its mesh's
  // colours from before.
  std::vector<VertexColors> SetLinkToColor(int linkIndex, const ColorFunction& color);

  template <class V>
  void VisitFields(V& v) {
    v("doesColorChangeOnHover", doesColorChangeOnHover);
    v("hoverColor", hoverColor);
  }

 private:
  engine::TextLabel* text() const;
  // The link under a point (a screen point on a root canvas) inside the text's rectangle, or -1.
  int LinkAt(engine::Vector2 point) const;
  void RestoreCurrentLink();
  // A new geometry has fresh colours and maybe other links: what was saved no longer applies.
  void ForgetHighlight(engine::Object* changed);

  engine::Ref<engine::TextLabel> _textMeshProComponent;
  int _currentLink = -1;
  std::vector<VertexColors> _originalVertexColors;
};

}  // namespace Tovrin::Common::UI
