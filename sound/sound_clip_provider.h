#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/content/asset_reference.h"
#include "engine/core/component.h"

namespace Tovrin {

// Where a sound group takes the clip it plays next.
class ISoundProvider : public engine::Component {
 public:
  // The reference of the next clip, or null for none. Read it at once: it points into the
  // provider's own fields.
  virtual const engine::AssetReference* GetClipRef() = 0;
};

enum class ESoundClipSelection { Sequential = 0, Randomize = 1 };

}  // namespace Tovrin

template <>
struct engine::EnumNames<Tovrin::ESoundClipSelection> {
  static std::span<const engine::EnumEntry> Get();
};

namespace Tovrin {

// One main clip, or a list of clips taken in order or at random without immediate repeats.
class SoundClipProvider : public ISoundProvider {
 public:
  // Draws of a random pick before a repeat of the last clip is accepted.
  static constexpr int kMaxDraws = 10;

  engine::AssetReference mainClipRef;
  std::vector<engine::AssetReference> clipsRef;
  ESoundClipSelection selection = ESoundClipSelection::Sequential;
  int32_t lastSelectedId = -1;

  const engine::AssetReference* GetClipRef() override;

  template <class V>
  void VisitFields(V& v) {
    v("mainClipRef", mainClipRef);
    v("clipsRef", clipsRef);
    v("selection", selection);
  }
};

}  // namespace Tovrin
