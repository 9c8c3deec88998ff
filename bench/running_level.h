#pragma once

// The game scene with a level running, for benchmarks: the board laid out, three pans in the
// lane, the customers waiting with patience that outlasts the run.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/content/assets.h"

namespace Porrel {
class GameController;
}

namespace porrel::bench {

class RunningLevel {
 public:
  // The level of the fixture level table; `error` says why when it does not come up.
  RunningLevel(int32_t level, std::string& error);
  ~RunningLevel();
  Porrel::GameController* game() const { return game_; }
  size_t tileCount() const;

 private:
  std::filesystem::path data_;
  std::unique_ptr<engine::TextAsset> table_;
  Porrel::GameController* game_ = nullptr;
};

}  // namespace porrel::bench
