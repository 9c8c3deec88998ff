/*
 * Loads and advances the stored level, which is compared with the table's size as a number counted
 * from 1. With 5 levels, advancing from 4 stores 5; advancing from 5 only sets the cleared mark.
 */
#include "game/level/level_progress.h"

#include "engine/core/settings.h"

namespace Porrel {

void LevelProgress::Load() { CurrentLevel = engine::Settings::GetInt(kCurrentLevelKey, 1); }

bool LevelProgress::IsLastLevel(size_t levelCount) const {
  return static_cast<int64_t>(CurrentLevel) == static_cast<int64_t>(levelCount);
}

void LevelProgress::Advance(size_t levelCount) {
  const int64_t next = static_cast<int64_t>(CurrentLevel) + 1;
  if (next > static_cast<int64_t>(levelCount)) {
    engine::Settings::SetInt(kAllLevelClearedKey, 1);
    return;
  }
  CurrentLevel = static_cast<int32_t>(next);
  engine::Settings::SetInt(kCurrentLevelKey, CurrentLevel);
}

}  // namespace Porrel
