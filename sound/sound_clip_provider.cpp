/*
 * Chooses which clip reference to hand out next, in turn or at random. Both modes share
 * lastSelectedId, so switching between them carries on from the last choice.
 */
#include "sound/sound_clip_provider.h"

#include "engine/core/random.h"

std::span<const engine::EnumEntry> engine::EnumNames<Tovrin::ESoundClipSelection>::Get() {
  static constexpr engine::EnumEntry kNames[] = {{0, "Sequential"}, {1, "Randomize"}};
  return kNames;
}

namespace Tovrin {

ENGINE_REGISTER_COMPONENT(SoundClipProvider, "Tovrin.SoundClipProvider");

const engine::AssetReference* SoundClipProvider::GetClipRef() {
  if (clipsRef.empty()) return &mainClipRef;
  const int count = static_cast<int>(clipsRef.size());
  switch (selection) {
    case ESoundClipSelection::Sequential: {
      // Any index outside the list (the list shrank, say) starts it over.
      int index = lastSelectedId + 1;
      // With three clips and 2 chosen last, 3 is out of range and becomes 0.
      if (index < 0 || index >= count) index = 0;
      lastSelectedId = index;
      return &clipsRef[index];
    }
    case ESoundClipSelection::Randomize: {
      int index = engine::Random::Range(0, count);
      // Redraws to avoid a repeat, but a bounded number of times: with a single clip each draw
      // repeats, and an open loop would never end.
      for (int draw = 1; draw < kMaxDraws && index == lastSelectedId; ++draw)
        index = engine::Random::Range(0, count);
      lastSelectedId = index;  // unchanged when the last draw repeats it
      return &clipsRef[index];
    }
  }
  return nullptr;
}

}  // namespace Tovrin
