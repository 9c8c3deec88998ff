#pragma once

// The game scene with a level running, for benchmarks: the board laid out, three pans in the
// lane, the customers waiting with patience that outlasts the run.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/assets/assets.h"

namespace Porrel {
class GameController;
}

namespace porrel::bench {

class RunningLevel {
 public:
  // The level of a fixture level table of tests/fixtures/game; `error` says why when it does
  // not come up.
  RunningLevel(int32_t level, std::string& error, const char* table = "levels.json");
  ~RunningLevel();
  Porrel::GameController* game() const { return game_; }
  size_t tileCount() const;

 private:
  std::filesystem::path data_;
  std::unique_ptr<engine::TextAsset> table_;
  Porrel::GameController* game_ = nullptr;
};

}  // namespace porrel::bench
