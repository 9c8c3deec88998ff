#pragma once

#include <cstddef>
#include <cstdint>

namespace Porrel {

// The player's place in the level table, kept in the settings: the level being played and
// whether every level has been cleared.
class LevelProgress {
 public:
  static constexpr const char* kCurrentLevelKey = "porrel.current.level";
  static constexpr const char* kAllLevelClearedKey = "porrel.allLevel.cleared";

  int32_t CurrentLevel = 1;

  // Reads the stored level (1 at a first start).
  void Load();
  bool IsLastLevel(size_t levelCount) const;
  // Moves the stored level one on, or marks every level cleared after the last. Counted in 64
  // bits, so a stored level at the top of the integer range only marks every level cleared.
  void Advance(size_t levelCount);
};

}  // namespace Porrel
