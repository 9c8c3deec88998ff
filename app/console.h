#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"

namespace porrel::app {

// The program's log on standard error in place of the engine's console: warnings and errors,
// every line when verbose. While it holds, lines wait, so that a failed start-up step can show
// as one line of its own instead of what led to it.
class Console {
 public:
  explicit Console(bool verbose);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void Hold();
  // Writes the lines held.
  void Release();
  // Forgets the lines held; gives the first error among them.
  std::optional<std::string> Drop();
  // "porrel: <text>" on standard error.
  static void Say(std::string_view text);

 private:
  void Write(const engine::LogEntry& entry);
  static void Print(const engine::LogEntry& entry);

  bool verbose_;
  uint64_t sink_;
  std::mutex mutex_;
  bool holding_ = false;
  std::vector<engine::LogEntry> held_;
};

}  // namespace porrel::app
