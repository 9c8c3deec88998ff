#pragma once

#include <optional>
#include <string>
#include <vector>

namespace engine {

// What the command line asks of the window: `--screenshot FILE` writes the window's picture
// as a PNG file after the last frame; `--frames N` runs N frames and quits (5 with a
// screenshot and no count, else until the window closes).
struct WindowOptions {
  std::optional<std::string> screenshot;
  int frames = 0;  // 0: until quit

  static constexpr int kScreenshotFrames = 5;
  // Unknown arguments are left to the program; a broken one is an error line and ignored.
  static WindowOptions FromArguments(const std::vector<std::string>& arguments);
};

}  // namespace engine
