/*
 * Follows the pointer over a text's links, recolours the one beneath it and opens a link on a
 * click. LateUpdate compares the link under the pointer with _currentLink; a change first paints
 * the old link back from _originalVertexColors, then colours the new one and keeps the colours
 * SetLinkToColor returned. A text change drops both without painting, while a click does its own
 * hit test and needs neither.
 */
#include "screens/widgets/open_hyperlinks.h"

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"

namespace Tovrin::Common::UI {

ENGINE_REGISTER_COMPONENT(OpenHyperlinks, "Tovrin.Common.UI.OpenHyperlinks");

void OpenHyperlinks::Awake() {
  _textMeshProComponent = gameObject()->GetComponent<engine::TextLabel>();
}

void OpenHyperlinks::OnEnable() {
  engine::TextRenderer::textChanged().Add(this, &OpenHyperlinks::ForgetHighlight);
}

void OpenHyperlinks::OnDisable() {
  engine::TextRenderer::textChanged().Remove(this, &OpenHyperlinks::ForgetHighlight);
}

// Null when Awake found no label or the label has been destroyed since, so callers check it each
// time.
engine::TextLabel* OpenHyperlinks::text() const {
  return _textMeshProComponent.IsAlive() ? _textMeshProComponent.get() : nullptr;
}

int OpenHyperlinks::LinkAt(engine::Vector2 point) const {
  engine::TextLabel* label = text();
  const engine::RectTransform* rect = gameObject()->rectTransform();
  if (!label || !rect || !engine::RectContainsPoint(*rect, point)) return -1;
  return label->FindIntersectingLink({point.x, point.y, 0});
}

void OpenHyperlinks::LateUpdate() {
  if (!text()) return;
  const engine::Vector3 pointer = engine::Input::mousePosition();
  const int link = LinkAt({pointer.x, pointer.y});
  // The old link goes first: restoring reads _currentLink and the saved colours, which the new
  // link is about to overwrite.
  if (_currentLink != -1 && link != _currentLink) RestoreCurrentLink();
  if (link != -1 && link != _currentLink) {
    // Recorded even with recolouring off; the saved colours then stay empty and restoring only
    // resets the index.
    _currentLink = link;
    if (doesColorChangeOnHover) {
      const engine::Color32 hover = engine::Color32::From(hoverColor);
      _originalVertexColors =
          SetLinkToColor(link, [hover](int, int, engine::Color32) { return hover; });
    }
  }
}

void OpenHyperlinks::RestoreCurrentLink() {
  if (!_originalVertexColors.empty()) {
    const auto& saved = _originalVertexColors;
    SetLinkToColor(_currentLink, [&saved](int position, int vertex, engine::Color32 current) {
      const size_t p = static_cast<size_t>(position), v = static_cast<size_t>(vertex);
      return p < saved.size() && v < saved[p].size() ? saved[p][v] : current;
    });
  }
  _originalVertexColors.clear();
  _currentLink = -1;
}

void OpenHyperlinks::ForgetHighlight(engine::Object* changed) {
  // The event is shared between texts, so a change to another one must not drop this highlight.
  if (changed != _textMeshProComponent.get()) return;
  _originalVertexColors.clear();
  _currentLink = -1;
}

void OpenHyperlinks::OnPointerClick(engine::PointerEventData& data) {
  engine::TextLabel* label = text();
  const int link = LinkAt(data.position);
  if (!label || link == -1) return;
  engine::Application::OpenExternalURL(
      label->textInfo().linkInfo[static_cast<size_t>(link)].linkId);
}

std::vector<OpenHyperlinks::VertexColors> OpenHyperlinks::SetLinkToColor(
    int linkIndex, const ColorFunction& color) {
  std::vector<VertexColors> saved;
  engine::TextLabel* label = text();
  if (!label) return saved;
  engine::TextInfo& info = label->textInfo();
  if (linkIndex < 0 || static_cast<size_t>(linkIndex) >= info.linkInfo.size()) return saved;
  const engine::TextLinkInfo& link = info.linkInfo[static_cast<size_t>(linkIndex)];
  for (int i = 0; i < link.linkTextLength; ++i) {
    const size_t ci = static_cast<size_t>(link.linkTextfirstCharacterIndex + i);
    if (ci >= info.characterInfo.size()) break;
    const engine::TextCharacterInfo& character = info.characterInfo[ci];
    const size_t mesh = static_cast<size_t>(character.materialReferenceIndex);
    if (mesh >= info.meshInfo.size()) break;
    VertexColors& colors = info.meshInfo[mesh].colors32;
    // Saved before this character is coloured, and for invisible ones too, so that saved[i]
    // belongs to position i. Two letters on vertices 0-3 and 4-7 of one mesh give a saved[1] with
    // 0-3 already in the hover colour, but restoring reads only 4-7 from it.
    saved.push_back(colors);
    if (!character.isVisible) continue;
    for (int k = 0; k < 4; ++k) {
      const int vertex = character.vertexIndex + k;
      if (vertex < 0 || static_cast<size_t>(vertex) >= colors.size()) break;
      colors[static_cast<size_t>(vertex)] = color(i, vertex, colors[static_cast<size_t>(vertex)]);
    }
  }
  label->UpdateVertexData();
  return saved;
}

}  // namespace Tovrin::Common::UI
